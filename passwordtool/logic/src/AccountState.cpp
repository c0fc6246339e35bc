#include "passwordtool/AccountState.h"

#include "passwordtool/ToolTexts.h"

#include <QDateTime>
#include <QStringList>

#include <limits>

namespace PasswordTool {

namespace {

constexpr std::int64_t kAccountDisable = 0x0002;     // ADS_UF_ACCOUNTDISABLE
constexpr std::int64_t kDontExpirePassword = 0x10000; // ADS_UF_DONT_EXPIRE_PASSWD
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::min();
// Milliseconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochOffsetMs = 11'644'473'600'000LL;

bool Number(const QString& text, std::int64_t& value)
{
    bool ok = false;
    value = text.trimmed().toLongLong(&ok);
    return ok;
}

// now < start + length, without overflow; length is positive.
bool Within(std::int64_t start, std::int64_t length, std::int64_t now)
{
    return start > std::numeric_limits<std::int64_t>::max() - length || now < start + length;
}

} // namespace

std::int64_t DirectoryTimeNow()
{
    return (QDateTime::currentMSecsSinceEpoch() + kEpochOffsetMs) * 10'000;
}

AccountState ClassifyAccount(const AccountFacts& facts, const QString& logonName,
                             const PasswordPolicy& policy, std::int64_t now)
{
    AccountState state;
    std::int64_t number = 0;
    state.protectedAccount = logonName.compare(QLatin1String("krbtgt"), Qt::CaseInsensitive) == 0
                             || (Number(facts.adminCount, number) && number == 1)
                             || facts.isCriticalSystemObject.compare(QLatin1String("TRUE"),
                                                                     Qt::CaseInsensitive)
                                    == 0;
    std::int64_t flags = 0;
    if (!Number(facts.userAccountControl, flags))
        return state;
    state.known = true;
    state.disabled = (flags & kAccountDisable) != 0;
    state.neverExpires = (flags & kDontExpirePassword) != 0;

    // lockoutTime stays set after the lockout has run out, until the next
    // logon: the account is locked only within the domain's lockout duration.
    // A duration of "never" (or none, or an unread policy) keeps it locked.
    std::int64_t lockedAt = 0;
    if (Number(facts.lockoutTime, lockedAt) && lockedAt > 0) {
        const std::int64_t duration = policy.lockoutDuration;
        state.lockedOut = !policy.known || duration == 0 || duration == kNever
                          || (duration < 0 && Within(lockedAt, -duration, now));
    }

    // A password that never expires is never due, not even with pwdLastSet 0.
    std::int64_t lastSet = 0;
    if (!state.neverExpires && Number(facts.pwdLastSet, lastSet)) {
        if (lastSet == 0)
            state.mustChange = true;
        else if (policy.known && policy.maxAge < 0 && policy.maxAge != kNever)
            state.expired = !Within(lastSet, -policy.maxAge, now);
    }
    return state;
}

StateMark MarkOf(const AccountState& state)
{
    if (!state.known)
        return StateMark::Unknown;
    if (state.disabled)
        return StateMark::Disabled;
    if (state.lockedOut)
        return StateMark::LockedOut;
    if (state.mustChange)
        return StateMark::MustChange;
    if (state.expired)
        return StateMark::Expired;
    if (state.neverExpires)
        return StateMark::NeverExpires;
    return StateMark::Active;
}

bool HoldsPrivilegedGroup(const QStringList& groupSids, const QString& domainSid)
{
    QStringList privileged = {QStringLiteral("S-1-5-32-544"), QStringLiteral("S-1-5-32-548"),
                              QStringLiteral("S-1-5-32-549"), QStringLiteral("S-1-5-32-550"),
                              QStringLiteral("S-1-5-32-551")};
    // Enterprise and Schema Admins belong to the forest's root domain: the
    // domain's own SID names them where this domain is the root.
    if (!domainSid.isEmpty())
        for (const char* rid : {"-512", "-518", "-519"})
            privileged << domainSid + QLatin1String(rid);
    for (const QString& sid : groupSids)
        if (privileged.contains(sid, Qt::CaseInsensitive))
            return true;
    return false;
}

QString StateTipLine(const AccountState& state, bool french)
{
    QStringList parts;
    if (!state.known) {
        parts << Pick(Texts::StateUnknown, french);
    } else {
        if (state.disabled)
            parts << Pick(Texts::StateDisabled, french);
        if (state.lockedOut)
            parts << Pick(Texts::StateLockedOut, french);
        if (state.mustChange)
            parts << Pick(Texts::StateMustChange, french);
        if (state.expired)
            parts << Pick(Texts::StateExpired, french);
        if (state.neverExpires)
            parts << Pick(Texts::StateNeverExpires, french);
        if (parts.isEmpty())
            parts << Pick(Texts::StateActive, french);
    }
    return Pick(Texts::TipState, french).arg(parts.join(QStringLiteral(", ")));
}

} // namespace PasswordTool
