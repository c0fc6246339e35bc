#pragma once

// The password tool's configuration file VeskPasswords.cfg: four settings,
// read once at start and never written.

#include "shared/ConfigText.h"

#include <QString>

namespace PasswordTool {

inline constexpr char kConfigFileName[] = "VeskPasswords.cfg";
// People only: computer accounts are of class user too.
inline constexpr char kDefaultFilter[] =
    "(&(objectClass=user)(objectCategory=person)(|(sAMAccountName=%s)(givenName=%s)(sn=%s)))";
inline constexpr char kDomainPlaceholder[] = "%LDAP_DOMAIN%";

struct ConfigSettings {
    QString LdapPath;
    QString LdapFilter = QString::fromLatin1(kDefaultFilter);
    bool MustChangePassword = true;
    bool HideMustChange = false;
};

// Removes every character of code 32 or less from both ends.
QString TrimControlChars(const QString& text);

// The text after the first "=", empty when the line is shorter than two
// characters or has no "=". Also takes the value out of a DN component.
QString ConfigValue(const QString& line);

// A number (zero is false) or True/False in any letter case. Anything else
// leaves flag as it was and returns false.
bool ParseConfigBoolean(const QString& value, bool& flag);

// Applies one trimmed line to the settings; unknown lines change nothing.
void ApplyConfigLine(const QString& trimmedLine, ConfigSettings& settings);

// The configuration file is read up to this size.
inline constexpr qint64 kConfigFileMaxBytes = ConfigText::kMaxBytes;

// The file's text: UTF-8 when its bytes are valid UTF-8 (a leading byte-order
// mark dropped), else the ANSI code page.
QString DecodeConfigText(QByteArray bytes);

// Reads the file at path into settings; an absent or unreadable file leaves
// them as they are, silently. True when the file is larger than the limit and
// its later lines were left out, which the caller says.
bool ReadConfigFile(const QString& path, ConfigSettings& settings);

// Replaces the first "%LDAP_DOMAIN%", in any letter case, by domainDn.
QString ReplaceDomainPlaceholder(const QString& ldapPath, const QString& domainDn);

} // namespace PasswordTool
