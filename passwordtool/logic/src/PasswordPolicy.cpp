/*
 * Turns the domain's password attributes into a PasswordPolicy and into readable text.
 * ReadDomainPolicy reads the attributes named by kPolicyAttributes from the domain object and
 * passes the value list to PolicyFromValues, which reads it by position: length, properties,
 * history, minimum age, maximum age, lockout duration. PolicyText renders the known rules as one
 * sentence for the password dialog. IsPolicyRefusal tells whether a failed write was refused by
 * these rules. Times are counted in 100-nanosecond ticks.
 */
#include "passwordtool/PasswordPolicy.h"

#include "passwordtool/ToolTexts.h"

#include "shared/Utils.h"

#include <algorithm>
#include <limits>

namespace PasswordTool {

namespace {

// 3,600 seconds × 10,000,000 ticks per second.
constexpr std::int64_t kTicksPerHour = 36'000'000'000LL;
constexpr std::int64_t kTicksPerDay = 24 * kTicksPerHour;
// ERROR_PASSWORD_RESTRICTION and NERR_PasswordTooShort as HRESULTs.
constexpr std::uint32_t kPasswordRestriction = 0x8007052D;
constexpr std::uint32_t kPasswordTooShort = 0x800708C5;

std::int64_t Number(const QStringList& values, qsizetype i)
{
    bool ok = false;
    // A missing position or unparsable text gives 0, so a short list yields empty rules rather
    // than a failure.
    const std::int64_t value = i < values.size() ? values.at(i).trimmed().toLongLong(&ok) : 0;
    return ok ? value : 0;
}

QString Plural(const TextPair& one, const TextPair& many, std::int64_t n, bool french)
{
    return Pick(n == 1 ? one : many, french).arg(n);
}

// A minimum age as days when it is a whole number of them, else as hours
// (rounded up, so that the rule is never shown as looser than it is).
QString AgeText(std::int64_t ticks, bool french)
{
    // Two whole days, 1,728,000,000,000 ticks, read as 2 days.
    if (ticks % kTicksPerDay == 0)
        return Plural(Texts::PolicyMinAgeDay, Texts::PolicyMinAgeDays, ticks / kTicksPerDay, french);
    // 90 minutes is 54,000,000,000 ticks: (54e9 + 36e9 − 1) / 36e9 = 2 hours.
    const std::int64_t hours = (ticks + kTicksPerHour - 1) / kTicksPerHour;
    return Plural(Texts::PolicyMinAgeHour, Texts::PolicyMinAgeHours, hours, french);
}

} // namespace

PasswordPolicy PolicyFromValues(const QStringList& values)
{
    PasswordPolicy policy;
    policy.known = true;
    // The clamp keeps the int cast in range: a negative value becomes 0, a value above 1024
    // becomes 1024.
    policy.minLength = static_cast<int>(std::clamp<std::int64_t>(Number(values, 0), 0, 1024));
    // Only the lowest bit of the properties number means complexity.
    policy.complexity = (Number(values, 1) & 1) != 0;
    policy.historyLength = static_cast<int>(std::clamp<std::int64_t>(Number(values, 2), 0, 1024));
    policy.minAge = Number(values, 3);
    policy.maxAge = Number(values, 4);
    policy.lockoutDuration = Number(values, 5);
    return policy;
}

std::uint32_t ReadDomainPolicy(const QString& server, const QString& domainDn, PasswordPolicy& policy)
{
    // The policy is reset first, so a failed read leaves no values from an earlier call.
    policy = PasswordPolicy {};
    // No domain known: the rootDSE would answer, without any rule.
    constexpr std::uint32_t kInvalidArgument = 0x80070057;
    // Returns without touching the directory.
    if (domainDn.isEmpty())
        return kInvalidArgument;
    QString values;
    QStringList valueList;
    const Utils::ResultCode rc = Utils::ReadDirectoryAttributes(
        Utils::DirectoryPath(server, domainDn), QString::fromLatin1(kPolicyAttributes), values,
        valueList);
    // On failure the reset policy stays, and the code still goes back to the caller.
    if (rc == 0)
        policy = PolicyFromValues(valueList);
    return rc;
}

QString PolicyText(const PasswordPolicy& policy, bool french)
{
    // An unread policy gives empty text, unlike a read policy with no rules, which gives
    // PolicyNone.
    if (!policy.known)
        return {};
    QStringList rules;
    if (policy.minLength > 0)
        rules << Plural(Texts::PolicyMinLengthOne, Texts::PolicyMinLength, policy.minLength, french);
    if (policy.complexity)
        rules << Pick(Texts::PolicyComplexity, french);
    if (policy.historyLength > 0)
        rules << Plural(Texts::PolicyHistoryOne, Texts::PolicyHistory, policy.historyLength, french);
    // Stored negative; the most negative value would overflow its negation.
    if (policy.minAge < 0 && policy.minAge != std::numeric_limits<std::int64_t>::min())
        rules << AgeText(-policy.minAge, french);
    if (rules.isEmpty())
        return Pick(Texts::PolicyNone, french);
    QString text = rules.join(QStringLiteral(", "));
    // rules is not empty here, so text[0] exists; only the sentence's first letter is raised.
    text[0] = text.at(0).toUpper();
    return text;
}

bool IsPolicyRefusal(std::uint32_t code)
{
    return code == kPasswordRestriction || code == kPasswordTooShort;
}

} // namespace PasswordTool
