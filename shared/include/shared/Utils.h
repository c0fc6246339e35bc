#pragma once

// Unit Utils: the helpers both programs share.
//   text_helpers.cpp      value lists, file names, result-code formatting
//   host_info.cpp         operating system, computer, user and locale
//   domain_names.cpp      the domain's names, the password tool's controller lookup
//   directory_access.cpp  LDAP search, attribute reads, password writes, DN helpers
//   ldap_filter.cpp       escaping values for LDAP filters
//   ansi_codepage.cpp     conversions to and from the ANSI and OEM code pages
//   desktop_shortcut.cpp  the desktop folder and the launcher file

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Utils {

// Windows, LDAP and HRESULT codes alike; 0 is success.
using ResultCode = std::uint32_t;

// "0x" and eight capital hexadecimal digits: the one way a code is printed.
QString FormatResultCode(ResultCode code);

// ---- Text helpers -------------------------------------------------------

// The first line of the message table's text for a Windows error or an
// HRESULT, in the user's language, or in French or English as asked.
QString SystemErrorText(ResultCode code);
QString SystemErrorText(ResultCode code, bool french);
// The same for an LDAP result code (LdapConnect, LdapSearchDns): the text of
// the LDAP code, never that of the Windows error of the same number.
QString LdapErrorText(ResultCode code, bool french);
int CountChar(const QString& text, QChar ch);
int FieldCount(const QString& text);
QString ExtractField(const QString& text, QChar sep, int n);
QString FieldAt(const QString& text, int n);
QString RemoveExtension(const QString& fileName);

// Letter case of the ASCII letters only, whatever the locale says of other letters.
char16_t AsciiUpper(char16_t unit);
char16_t AsciiLower(char16_t unit);
QString AsciiUpper(QString text);
QString AsciiLower(QString text);

// The first "%1" of pattern replaced by value. Plain replacement: a value that holds
// "%1" or "%2" itself (a path, a name) stays as it is, unlike QString::arg on a
// pattern filled twice.
QString FillFirst(QString pattern, const QString& value);

// Direct children of a tree node (grandchildren are not counted). Works for any
// node type with childCount(), such as QTreeWidgetItem.
template <class TreeNode>
int CountChildNodes(const TreeNode* node)
{
    return node ? node->childCount() : 0;
}

// ---- Host facts -----------------------------------------------------------

enum class VersionNameFormat {
    Console,      // "Windows 7 / V6.1"
    PasswordTool, // "Windows 7 V6.1 Build 7601"
};

struct OsVersionRecord {
    std::uint32_t platformId = 0;
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t buildNumber = 0;
    std::uint8_t productType = 0; // 1: workstation
    std::string systemName;       // the host system's own name when it is not of the NT family
};

constexpr std::uint32_t kPlatformWin32Nt = 2;

// The name for a version record; no record means both version queries failed.
QString WindowsVersionNameOf(const std::optional<OsVersionRecord>& record, bool serverR2,
                             VersionNameFormat format);
QString WindowsVersionName(VersionNameFormat format);

constexpr int kNameSamCompatible = 2; // DOMAIN\user
ResultCode CurrentUserName(int format, QString& name);
QString LocalComputerName();

constexpr int kLocaleAbbreviatedLanguageName = 3;
QString LocaleText(int infoType);
// True when the abbreviated language name starts with "FR" (case-sensitive).
bool IsFrenchLocale(const QString& abbreviatedLanguageName);

// ---- Domain discovery -------------------------------------------------------

// The password tool's lookup: a failed lookup leaves Name as passed; a failed
// binding raises Vesk::Error.
void PrimaryDomainController(const QString& domainName, QString& name);

// The same lookup, with the locator's result code (0 when name was set).
ResultCode LookUpPrimaryDomainController(QString& name);

// Clears the three outputs, asks ServerName for its primary domain.
ResultCode DomainNames(const QString& serverName, QString& netbiosName, QString& dnsName,
                       QString& domainDn);

// DC=a,DC=b from a.b, at most 255 characters.
QString DomainDnFromDnsName(const QString& dnsName);

// ---- Directory access ------------------------------------------------------

// The 8-bit texts of the LDAP client (host, base, filter, the DNs it returns)
// are UTF-8 on this platform: what the directory speaks, so no name is lost.
QByteArray ToLdapText(const QString& text);
QString FromLdapText(const QByteArray& text);

// The ANSI code page (windows-1252), for what files hold. A character the code
// page lacks becomes '?', as the system's conversion does; exact, when given,
// tells whether that happened.
QByteArray ToAnsi(const QString& text, bool* exact = nullptr);
QString FromAnsi(const QByteArray& text);
// Entry names inside ZIP archives use the OEM code page (850).
QByteArray ToOem(const QString& text, bool* exact = nullptr);

struct LdapConnection; // opaque, owned through LdapClose
void LdapClose(LdapConnection* connection);

ResultCode LdapConnect(LdapConnection*& connection, const QByteArray& host, std::uint16_t port,
                       std::int32_t version);

// Every matching entry's DN, paged, in the server's order. With no list passed
// (std::nullopt) one is created at the first entry found.
ResultCode LdapSearchDns(const QByteArray& host, const QByteArray& base, const QByteArray& filter,
                         std::optional<QStringList>& list);

// Values joined with ';' as the value list; valueList gets one element per
// attribute from the same read, so that a value holding ';' shifts nothing.
ResultCode ReadDirectoryAttributes(const QString& path, const QString& attributeNames,
                                   QString& values);
ResultCode ReadDirectoryAttributes(const QString& path, const QString& attributeNames,
                                   QString& values, QStringList& valueList);

// The password and, when mustChange, pwdLastSet 0 in one modify. Refused
// without a confidential connection.
ResultCode SetUserPassword(const QString& path, const QString& password, bool mustChange);

// What goes with a new password, in the same single modify: all of it takes
// effect or none.
struct PasswordWrite {
    bool mustChange = false; // pwdLastSet 0
    bool unlock = false;     // lockoutTime 0
    bool enable = false;     // the disabled bit of userAccountControl cleared
};
struct PasswordWriteOutcome {
    // The account is disabled after the write (it was, and enable was not asked).
    bool stillDisabled = false;
    // The modify went to the server: a failure after this (a write given up,
    // a lost answer) may still have changed the account.
    bool sent = false;
    // The account's pwdLastSet and uSNChanged as read just before the modify.
    QString pwdLastSetBefore;
    QString usnChangedBefore;
};
ResultCode SetUserPassword(const QString& path, const QString& password, const PasswordWrite& write,
                           PasswordWriteOutcome* outcome = nullptr);

// A binary SID as text: S-1-5-21-…; empty when the bytes are not a SID.
QString SidText(const QByteArray& sid);
// The SIDs held by attribute of the object at path (objectSid, or tokenGroups,
// which the directory makes only when asked by name); none when it has none.
ResultCode ReadSids(const QString& path, const QString& attribute, QStringList& sids);

// "LDAP://server/dn": the address of one directory object.
QString DirectoryPath(const QString& server, const QString& dn);
QString LdapPathToDn(const QString& path);
// The DN of the n-th container above dn's entry (n = 1: its parent), taken apart by the
// directory library so that escaped commas separate nothing; empty when dn has no such
// container or is not a distinguished name.
QString SkipDnComponents(const QString& dn, int n);
// The value of dn's n-th relative name, the entry's own first (n = 1), its escapes undone
// ("Martin, Anne" for CN=Martin\, Anne); empty when there is none.
QString RdnValue(const QString& dn, int n);

// Keeps the directory-object layer's connection to a server open for as long
// as it lives, so that a walk over many entries binds once.
// True for the LDAP codes of a server that went away or stopped answering,
// or of a limit that cut an answer short: what came before them, if
// anything, is not the whole answer.
bool LdapAnswerCutShort(ResultCode ldapCode);

class DirectoryConnectionHold {
public:
    explicit DirectoryConnectionHold(const QString& server);
    ~DirectoryConnectionHold();
    // Announces the walk: the entries dns (in the order they will be read)
    // and the attribute list they will be read for. Their reads are then sent
    // to the server ahead of time, a window at a time; each entry's values
    // still come from one read of it. Optional: without it every entry is
    // read when it is reached.
    void ExpectReads(const QStringList& dns, const QString& attributeNames);
    // LdapSearchDns on the held connection, so that the search and the reads
    // of what it found bind once. Returns the LDAP code of connecting and
    // binding (1 when no connection could be made); searchCode gets the
    // search's own LDAP code, 0 when every page came. The entries of the pages
    // before a failure stay in dns.
    ResultCode SearchDns(const QString& base, const QString& filter, QStringList& dns,
                         ResultCode& searchCode);
    // The same search, which also brings each entry's values of attributeNames
    // and announces the entries found for them (ExpectReads): the walk's reads
    // of those entries then come from the search's own answer, with no request
    // more and no second pass over the server.
    // pageArrived, when given, gets the entries of each page as it comes, on
    // the calling thread, with the connection free to read them; each page is
    // forgotten once handed over, so dns then stays empty.
    using PageArrived = std::function<void(const QStringList& pageDns)>;
    ResultCode SearchDnsForReads(const QString& base, const QString& filter,
                                 const QString& attributeNames, QStringList& dns,
                                 ResultCode& searchCode, const PageArrived& pageArrived = {});
    DirectoryConnectionHold(const DirectoryConnectionHold&) = delete;
    DirectoryConnectionHold& operator=(const DirectoryConnectionHold&) = delete;

private:
    void* hold_ = nullptr;
};

// RFC 4515 escaping of a value put into a filter: '*', '(', ')', '\' and NUL.
QString LdapFilterEscape(const QString& value);
// The same, keeping '*' as the wildcard.
QString LdapFilterEscapeKeepWildcard(const QString& value);

// ---- Desktop folder and launcher --------------------------------------------

// The user's desktop folder without a trailing separator; raises Vesk::Error.
QString DesktopFolder();
// arguments: what the launcher passes to target (a shell link's arguments); none by default.
ResultCode CreateShortcut(const QString& linkFile, const QString& target,
                          const QString& workingFolder, const QString& description,
                          const QString& iconFile, int iconIndex, std::uint16_t showCommand,
                          std::uint16_t attributes, const QStringList& arguments = {});

} // namespace Utils
