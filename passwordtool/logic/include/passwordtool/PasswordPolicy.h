#pragma once

// The domain's password rules as its domain object holds them, and the text
// that tells an administrator what a refused password broke.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace PasswordTool {

// Read from the domain object, in this order.
inline constexpr char kPolicyAttributes[] =
    "minPwdLength;pwdProperties;pwdHistoryLength;minPwdAge;maxPwdAge;lockoutDuration";

// Intervals are the directory's: negative counts of 100 ns.
struct PasswordPolicy {
    bool known = false; // the domain object could be read
    int minLength = 0;
    bool complexity = false; // pwdProperties bit 0 (DOMAIN_PASSWORD_COMPLEX)
    int historyLength = 0;
    std::int64_t minAge = 0;
    std::int64_t maxAge = 0;
    std::int64_t lockoutDuration = 0;
};

// The policy from the values of kPolicyAttributes; an empty or unreadable
// value leaves its rule off.
PasswordPolicy PolicyFromValues(const QStringList& values);

// Reads the policy from the domain object domainDn on server. A failure
// leaves the policy unknown and returns the directory's code.
std::uint32_t ReadDomainPolicy(const QString& server, const QString& domainDn, PasswordPolicy& policy);

// "Au moins 7 caractères, complexité exigée, différent des 24 derniers" or its
// English form; empty when the policy is unknown.
QString PolicyText(const PasswordPolicy& policy, bool french);

// True for the codes with which the directory refuses a password for its rules.
bool IsPolicyRefusal(std::uint32_t code);

} // namespace PasswordTool
