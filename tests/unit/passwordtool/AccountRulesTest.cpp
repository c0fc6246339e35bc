// The domain's password rules as text, the state of an account, and the
// passwords generated to meet the rules.

#include "passwordtool/AccountState.h"
#include "passwordtool/PasswordGenerator.h"
#include "passwordtool/PasswordPolicy.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace PasswordTool;

namespace {

// Durations use 100-nanosecond ticks: 60 seconds is 600,000,000 of them, and a day of 1440 minutes
// is 864,000,000,000, the same number read from the domain values below.
constexpr std::int64_t kMinute = 600'000'000LL;
constexpr std::int64_t kDay = 1440 * kMinute;
// A fixed current time in the same ticks, so the ages that ClassifyAccount computes do not depend
// on the clock.
constexpr std::int64_t kNow = 134'416'000'000'000'000LL; // December 2026
// The smallest int64, used as a lockout duration that never runs out.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::min();

// Builds a known policy. The 42-day maximum age and the 30-minute lockout are stored negative, and
// minAge is passed in the same negative form.
PasswordPolicy Policy(int minLength, bool complexity, int history, std::int64_t minAge)
{
    PasswordPolicy policy;
    policy.known = true;
    policy.minLength = minLength;
    policy.complexity = complexity;
    policy.historyLength = history;
    policy.minAge = minAge;
    policy.maxAge = -42 * kDay;
    policy.lockoutDuration = -30 * kMinute;
    return policy;
}

} // namespace

TEST(PasswordPolicy, TextInBothLanguages)
{
    struct Case {
        PasswordPolicy policy;
        const char* french;
        const char* english;
    };
    // Each case checks both languages. Rules at zero are left out, and a count of 1 takes the
    // singular forms. A minimum age of a day or more is shown in days, a shorter one in hours, so
    // 90 minutes shows as 2 hours. A known policy with no rules gives a fixed sentence, and an
    // unknown policy gives an empty one.
    const Case cases[] = {
        {Policy(7, true, 24, 0), "Au moins 7 caractères, complexité exigée, différent des 24 derniers",
         "At least 7 characters, complexity required, different from the last 24"},
        {Policy(7, true, 24, -kDay),
         "Au moins 7 caractères, complexité exigée, différent des 24 derniers, "
         "1 jour au moins entre deux changements",
         "At least 7 characters, complexity required, different from the last 24, "
         "1 day at least between two changes"},
        {Policy(1, false, 1, -2 * kDay), "Au moins 1 caractère, différent du dernier, 2 jours au moins entre deux changements",
         "At least 1 character, different from the last one, 2 days at least between two changes"},
        {Policy(0, true, 0, -90 * kMinute), "Complexité exigée, 2 heures au moins entre deux changements",
         "Complexity required, 2 hours at least between two changes"},
        {Policy(0, false, 0, 0), "Aucune règle de mot de passe", "No password rules"},
        {PasswordPolicy {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(PolicyText(c.policy, true), QString::fromUtf8(c.french));
        EXPECT_EQ(PolicyText(c.policy, false), QString::fromUtf8(c.english));
    }
}

TEST(PasswordPolicy, FromTheDomainObjectsValues)
{
    // As the checks show, the first four values are minimum length, password properties, history
    // length and minimum age, and the sixth is the lockout duration, all as text; the fifth, 42
    // days, is not checked here.
    const PasswordPolicy policy = PolicyFromValues(
        {"7", "17", "24", "-864000000000", "-36288000000000", "-18000000000"});
    EXPECT_TRUE(policy.known);
    EXPECT_EQ(policy.minLength, 7);
    EXPECT_TRUE(policy.complexity); // bit 0 of 17
    EXPECT_EQ(policy.historyLength, 24);
    EXPECT_EQ(policy.minAge, -kDay);
    EXPECT_EQ(policy.lockoutDuration, -30 * kMinute);
    // Values that could not be read leave their rule off.
    const PasswordPolicy sparse = PolicyFromValues({"", "16", "x"});
    EXPECT_EQ(sparse.minLength, 0);
    EXPECT_FALSE(sparse.complexity);
    EXPECT_EQ(sparse.historyLength, 0);
    EXPECT_EQ(PolicyText(sparse, false), QStringLiteral("No password rules"));

    // Only some error codes count as the domain refusing the password for its rules; the third is
    // not among them.
    EXPECT_TRUE(IsPolicyRefusal(0x8007052D));
    EXPECT_TRUE(IsPolicyRefusal(0x800708C5));
    EXPECT_FALSE(IsPolicyRefusal(0x80070005));
}

TEST(AccountState, ClassifiedFromTheAccountsAttributes)
{
    const PasswordPolicy policy = Policy(7, true, 24, -kDay);
    // Ten minutes ago lies inside the 30-minute lockout, forty minutes ago outside it.
    const QString recent = QString::number(kNow - 10 * kMinute);
    const QString old = QString::number(kNow - 40 * kMinute);
    struct Case {
        const char* name;
        AccountFacts facts;
        QString logon;
        PasswordPolicy policy;
        StateMark mark;
        const char* tip;
    };
    // Facts are given by position: the first value decides disabled and never-expires, the second
    // is the lockout time and the third the password-set time, with "0" meaning none. A lockout
    // counts only while inside the policy's duration, unless the duration is kNever or the policy
    // is unknown. A password set 43 days ago is past the 42-day maximum.
    const Case cases[] = {
        {"active", {"512", "0", recent, "", ""}, "u", policy, StateMark::Active, "State : active"},
        {"disabled", {"514", "", recent, "", ""}, "u", policy, StateMark::Disabled, "State : disabled"},
        {"locked within the duration", {"512", recent, recent, "", ""}, "u", policy, StateMark::LockedOut,
         "State : locked out"},
        {"lockout run out", {"512", old, recent, "", ""}, "u", policy, StateMark::Active, "State : active"},
        {"lockout forever", {"512", old, recent, "", ""}, "u",
         [&] { PasswordPolicy p = policy; p.lockoutDuration = kNever; return p; }(), StateMark::LockedOut,
         "State : locked out"},
        {"lockout with unknown policy", {"512", old, recent, "", ""}, "u", PasswordPolicy {},
         StateMark::LockedOut, "State : locked out"},
        {"must change", {"512", "0", "0", "", ""}, "u", policy, StateMark::MustChange,
         "State : must change password"},
        {"expired", {"512", "0", QString::number(kNow - 43 * kDay), "", ""}, "u", policy, StateMark::Expired,
         "State : password expired"},
        {"never expires", {"66048", "0", "0", "", ""}, "u", policy, StateMark::NeverExpires,
         "State : password never expires"},
        {"disabled and locked", {"514", recent, "0", "", ""}, "u", policy, StateMark::Disabled,
         "State : disabled, locked out, must change password"},
        {"unread flags", {"", "", "", "", ""}, "u", policy, StateMark::Unknown, "State : unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AccountState state = ClassifyAccount(c.facts, c.logon, c.policy, kNow);
        // When several states hold, the mark shows one, with disabled ahead of locked out and must
        // change, while the tip line lists them all.
        EXPECT_EQ(MarkOf(state), c.mark);
        EXPECT_EQ(StateTipLine(state, false), QString::fromUtf8(c.tip));
        // None of these accounts, all named u with empty fourth and fifth values, is protected.
        EXPECT_FALSE(state.protectedAccount);
    }
    AccountState both;
    both.known = both.disabled = both.lockedOut = true;
    EXPECT_EQ(StateTipLine(both, true), QStringLiteral("État : désactivé, verrouillé"));
}

TEST(AccountState, BuiltInAndProtectedAccounts)
{
    const PasswordPolicy policy = Policy(7, true, 24, 0);
    // The name krbtgt in any letter case makes an account protected (second case), as does a
    // fourth value of 1 (third case); "0" and "FALSE" in the last case do not.
    EXPECT_TRUE(ClassifyAccount({"514", "", "", "1", "TRUE"}, "krbtgt", policy, kNow).protectedAccount);
    EXPECT_TRUE(ClassifyAccount({"512", "", "", "", ""}, "KRBTGT", policy, kNow).protectedAccount);
    EXPECT_TRUE(ClassifyAccount({"512", "", "", "1", ""}, "admin2", policy, kNow).protectedAccount);
    EXPECT_TRUE(ClassifyAccount({"66082", "", "", "", "TRUE"}, "Guest", policy, kNow).protectedAccount);
    EXPECT_FALSE(ClassifyAccount({"512", "", "", "0", "FALSE"}, "jdupont", policy, kNow).protectedAccount);
}

TEST(PasswordGenerator, MeetsTheRulesAndNeverRepeats)
{
    QSet<QString> seen;
    // A minimum length of 0, or any below kGeneratedMinLength, gets the generator's own length.
    // seen spans all four lengths, so no password may repeat among the 800 generated.
    for (const int minLength : {0, 7, 12, 31}) {
        SCOPED_TRACE(minLength);
        const PasswordPolicy policy = Policy(minLength, true, 24, 0);
        for (int i = 0; i < 200; ++i) {
            // The second list gives name parts; the check below only covers the given name Anne,
            // in any letter case.
            const QString password = GeneratePassword(policy, {QStringLiteral("Anne"), QStringLiteral("amartin")});
            EXPECT_EQ(password.size(), std::max(minLength, kGeneratedMinLength));
            bool capital = false, small = false, digit = false, sign = false;
            for (const QChar ch : password) {
                capital |= ch.isUpper();
                small |= ch.isLower();
                digit |= ch.isDigit();
                // Any character that is neither a letter nor a digit counts as a sign, so all four
                // kinds must show up in every password.
                sign |= !ch.isLetterOrNumber();
                // Nothing to mistake when read aloud.
                EXPECT_FALSE(QStringLiteral("IOl01").contains(ch)) << qPrintable(password);
            }
            EXPECT_TRUE(capital && small && digit && sign) << qPrintable(password);
            EXPECT_FALSE(password.contains(QStringLiteral("anne"), Qt::CaseInsensitive));
            EXPECT_FALSE(seen.contains(password));
            seen.insert(password);
        }
    }
    // NameParts splits at commas, blanks, hyphens and underscores and drops the # before Cour; the
    // two-letter pieces Li, de and la are left out.
    EXPECT_EQ(NameParts(QStringLiteral("Martin, Anne-Li de_la #Cour")),
              (QStringList {QStringLiteral("Martin"), QStringLiteral("Anne"), QStringLiteral("Cour")}));
}
