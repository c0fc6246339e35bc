/*
 * Reads and writes directory data two ways: through plain LDAP sessions (LdapConnect,
 * LdapSearchDns, LdapClose) and through directory objects opened by path (DirectoryObject behind
 * ReadDirectoryAttributes, SetUserPassword and ReadSids). Each object-based operation opens its
 * object, works on the object's attribute cache and releases the object on return. SetUserPassword
 * stages all its changes and commits them with one SetInfo. DirectoryConnectionHold keeps a server
 * hold for its lifetime, and its searches and announced reads go through that hold. The remaining
 * functions are text helpers: UTF-8 conversion for LDAP, SID rendering, DN splitting and LDAP path
 * handling.
 */
#include "shared/Utils.h"

#include "platform/distinguished_names.h"

#include "bound_entry_points.h"
#include "platform/directory_objects.h"
#include "platform/ldap_client.h"

namespace Utils {

struct LdapConnection {
    // Owned by the connection; LdapClose unbinds it before deleting the connection.
    platform::LdapSession* session = nullptr;
};

namespace {

// Standard unencrypted LDAP port, used by LdapSearchDns.
constexpr int kLdapPort = 389;
constexpr std::int32_t kLdapVersion3 = 3;
// Servers cap unpaged answers (1,000 entries on a Windows controller): every
// search is paged.
constexpr std::uint32_t kPageSize = 1000;

const char16_t* Utf16(const QString& text)
{
    // The pointer is valid only while text lives unchanged, so callers pass it straight into a
    // single call.
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// One directory object, released when the operation returns.
class DirectoryObject {
public:
    DirectoryObject() = default;
    DirectoryObject(const DirectoryObject&) = delete;
    DirectoryObject& operator=(const DirectoryObject&) = delete;
    ~DirectoryObject()
    {
        if (user_)
            user_->Release();
    }
    // The pointer is kept even when the call fails, so the destructor releases whatever the call
    // handed back.
    ResultCode Obtain(const QString& path)
    {
        const platform::ADsGetObjectFn getObject = detail::BoundADsGetObject();
        void* object = nullptr;
        const ResultCode hr = getObject(Utf16(path), platform::kIidIADsUser, &object);
        user_ = static_cast<platform::IADsUser*>(object);
        return hr;
    }
    platform::IADsUser* operator->() const { return user_; }

private:
    platform::IADsUser* user_ = nullptr;
};

// Renders a single text or 32-bit integer value; for example, Int32 512 becomes "512".
QString TextOf(const platform::Variant& value)
{
    switch (value.type) {
    case platform::Variant::Type::Text:
        return QString::fromStdU16String(value.text);
    case platform::Variant::Type::Int32:
        return QString::number(value.int32);
    default:
        return QString(); // several values or binary data make no one text
    }
}

// The names of a ';'-separated attribute list; none for an empty list.
std::vector<std::u16string> AttributeList(const QString& attributeNames)
{
    std::vector<std::u16string> attributes;
    for (int i = 1; i <= FieldCount(attributeNames); ++i)
        attributes.push_back(FieldAt(attributeNames, i).toStdU16String());
    return attributes;
}

} // namespace

// Accepts null, so callers may close after a failed connect without checking first.
void LdapClose(LdapConnection* connection)
{
    if (!connection)
        return;
    platform::LdapUnbind(connection->session);
    delete connection;
}

ResultCode LdapConnect(LdapConnection*& connection, const QByteArray& host, std::uint16_t port,
                       std::int32_t version)
{
    connection = nullptr;
    platform::LdapSession* session = platform::LdapInitA(host.constData(), port);
    if (!session)
        return 1;
    // The connection is handed out before the option and bind steps, so the caller receives it
    // even when those steps fail and must still pass it to LdapClose, as LdapSearchDns does.
    connection = new LdapConnection {session};
    const int value = version;
    if (const ResultCode rc =
            platform::LdapSetOption(session, platform::kLdapOptProtocolVersion, &value);
        rc != 0)
        return rc;
    // Binds with a null name and null credentials under the NTLM method.
    return platform::LdapBindSA(session, nullptr, nullptr, platform::kLdapAuthNtlm);
}

// Collects the DN of each entry under base that matches filter, page by page. list is engaged only
// when at least one entry arrives, and names are appended to what it already holds. Only the
// connect result is returned.
ResultCode LdapSearchDns(const QByteArray& host, const QByteArray& base, const QByteArray& filter,
                         std::optional<QStringList>& list)
{
    LdapConnection* connection = nullptr;
    const ResultCode rc = LdapConnect(connection, host, kLdapPort, kLdapVersion3);
    if (rc == 0) {
        platform::LdapSession* session = connection->session;
        // Only the names are wanted: "1.1" asks for no attribute at all.
        const char* const noAttributes[] = {"1.1", nullptr};
        platform::LdapPage* page =
            platform::LdapSearchInitPageA(session, base.constData(), platform::kLdapScopeSubtree,
                                          filter.constData(), noAttributes, 0, kPageSize);
        // The search's own code is not reported: the entries that came are used.
        for (ResultCode pageRc = page ? 0 : 1; pageRc == 0;) {
            platform::LdapMessage* answer = nullptr;
            pageRc = platform::LdapGetNextPageS(session, page, &answer);
            for (platform::LdapMessage* entry = platform::LdapFirstEntry(session, answer); entry;
                 entry = platform::LdapNextEntry(session, entry)) {
                if (!list)
                    list.emplace();
                list->append(FromLdapText(QByteArray::fromStdString(platform::LdapGetDnA(session, entry))));
            }
            // Each page's answer is freed after its DNs have been copied into list.
            platform::LdapMsgFree(answer);
        }
        // Releases the paged search however the loop ended.
        if (page)
            platform::LdapSearchAbandonPage(session, page);
    }
    LdapClose(connection);
    return rc;
}

// Reads each ';'-separated attribute, in order, from the object at path. An attribute that is
// missing, or is neither text nor an integer, yields an empty slot, so valueList has one entry per
// name and values joins them with ';'. For example, "cn;mail" with mail unset gives values "Anne;"
// and valueList {"Anne", ""}. Only a failure to open the object is returned.
ResultCode ReadDirectoryAttributes(const QString& path, const QString& attributeNames,
                                   QString& values, QStringList& valueList)
{
    values.clear();
    valueList.clear();
    DirectoryObject object;
    if (const ResultCode hr = object.Obtain(path); hr != 0)
        return hr;
    const int count = FieldCount(attributeNames);
    for (int i = 1; i <= count; ++i) {
        const QString name = FieldAt(attributeNames, i);
        platform::Variant value;
        const QString text = object->Get(Utf16(name), value) == 0 ? TextOf(value) : QString();
        valueList.append(text);
        values += text + QLatin1Char(';');
    }
    // Drops the trailing ';'; with no names, values is empty and chop does nothing.
    values.chop(1);
    return 0;
}

ResultCode ReadDirectoryAttributes(const QString& path, const QString& attributeNames,
                                   QString& values)
{
    QStringList valueList;
    return ReadDirectoryAttributes(path, attributeNames, values, valueList);
}

ResultCode SetUserPassword(const QString& path, const QString& password, bool mustChange)
{
    PasswordWrite write;
    write.mustChange = mustChange;
    return SetUserPassword(path, password, write);
}

// Stages the new password and each requested side change on the object, then commits them with one
// SetInfo. Any staging failure returns before anything is committed. When outcome is given, it is
// reset first, records pwdLastSet and uSNChanged from the object's cache, and is marked sent just
// before the commit.
ResultCode SetUserPassword(const QString& path, const QString& password, const PasswordWrite& write,
                           PasswordWriteOutcome* outcome)
{
    if (outcome)
        *outcome = PasswordWriteOutcome {};
    DirectoryObject object;
    if (const ResultCode hr = object.Obtain(path); hr != 0)
        return hr;
    // The password and what goes with it leave in one modify, so that a
    // refused password leaves pwdLastSet, lockoutTime and the flags as they were.
    if (const ResultCode hr = object->SetPassword(Utf16(password)); hr != 0)
        return hr;
    // A pwdLastSet of 0 makes the account require a new password at the next logon.
    if (write.mustChange) {
        if (const ResultCode hr =
                object->Put(u"pwdLastSet", platform::Variant::FromInt32(0));
            hr != 0)
            return hr;
    }
    // A lockoutTime of 0 clears an account lockout.
    if (write.unlock) {
        if (const ResultCode hr = object->Put(u"lockoutTime", platform::Variant::FromInt32(0));
            hr != 0)
            return hr;
    }
    // The flags as the object was just read; only the disabled bit changes.
    constexpr std::int64_t kAccountDisable = 0x2;
    platform::Variant flagsValue;
    bool flagsRead = false;
    const std::int64_t flags =
        object->Get(u"userAccountControl", flagsValue) == 0 ? TextOf(flagsValue).toLongLong(&flagsRead) : 0;
    // A flags value that cannot be read or parsed counts as not disabled, so enable then writes
    // nothing. For example, 514 (0x202) is disabled, and enabling it writes 514 & ~2 = 512.
    const bool disabled = flagsRead && (flags & kAccountDisable) != 0;
    if (write.enable && disabled) {
        if (const ResultCode hr = object->Put(
                u"userAccountControl",
                platform::Variant::FromInt32(static_cast<std::int32_t>(flags & ~kAccountDisable)));
            hr != 0)
            return hr;
    }
    // Read from the cache before SetInfo, so these values are the ones the object had before this
    // write.
    if (outcome) {
        platform::Variant mark;
        if (object->Get(u"pwdLastSet", mark) == 0)
            outcome->pwdLastSetBefore = TextOf(mark);
        if (object->Get(u"uSNChanged", mark) == 0)
            outcome->usnChangedBefore = TextOf(mark);
        outcome->sent = true;
    }
    const ResultCode hr = object->SetInfo();
    // stillDisabled is set only on a successful commit: it is true when the account was disabled
    // and enabling was not asked for.
    if (hr == 0 && outcome)
        outcome->stillDisabled = disabled && !write.enable;
    return hr;
}

// Turns a binary SID into "S-1-authority-sub-..." text. It returns empty when the revision is not
// 1 or the length is not 8 plus 4 per sub-authority. For example, the 12 bytes 01 01 00 00 00 00
// 00 05 15 00 00 00 give authority 5 and one sub-authority 21, so the result is "S-1-5-21".
QString SidText(const QByteArray& sid)
{
    // Revision, count of sub-authorities, a 48-bit authority (big-endian),
    // then the sub-authorities (32-bit, little-endian).
    const auto byte = [&sid](qsizetype i) { return static_cast<std::uint8_t>(sid.at(i)); };
    if (sid.size() < 8 || byte(0) != 1 || sid.size() != 8 + 4 * qsizetype(byte(1)))
        return {};
    std::uint64_t authority = 0;
    for (qsizetype i = 2; i < 8; ++i)
        authority = (authority << 8) | byte(i);
    QString text = QStringLiteral("S-1-%1").arg(authority);
    for (qsizetype at = 8; at < sid.size(); at += 4) {
        const std::uint32_t sub = std::uint32_t(byte(at)) | std::uint32_t(byte(at + 1)) << 8
                                  | std::uint32_t(byte(at + 2)) << 16 | std::uint32_t(byte(at + 3)) << 24;
        text += QStringLiteral("-%1").arg(sub);
    }
    return text;
}

// Loads the one attribute into the cache explicitly before reading it. A missing attribute returns
// success with an empty list, and values that do not parse as SIDs are skipped.
ResultCode ReadSids(const QString& path, const QString& attribute, QStringList& sids)
{
    sids.clear();
    DirectoryObject object;
    if (const ResultCode hr = object.Obtain(path); hr != 0)
        return hr;
    if (const ResultCode hr = object->GetInfoEx({attribute.toStdU16String()}); hr != 0)
        return hr;
    platform::Variant value;
    if (const ResultCode hr = object->Get(Utf16(attribute), value); hr != 0)
        return hr == platform::hresult::kAdsPropertyNotFound ? 0 : hr;
    // SIDs whose bytes happen to be valid UTF-8 come back as text.
    std::vector<QByteArray> raw;
    switch (value.type) {
    case platform::Variant::Type::Bytes:
        raw.emplace_back(reinterpret_cast<const char*>(value.bytes.data()), qsizetype(value.bytes.size()));
        break;
    case platform::Variant::Type::Text:
        raw.push_back(QString::fromStdU16String(value.text).toUtf8());
        break;
    case platform::Variant::Type::TextArray:
        for (const std::u16string& v : value.textArray)
            raw.push_back(QString::fromStdU16String(v).toUtf8());
        break;
    case platform::Variant::Type::BytesArray:
        for (const auto& v : value.bytesArray)
            raw.emplace_back(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
        break;
    default:
        break;
    }
    for (const QByteArray& sid : raw)
        if (const QString text = SidText(sid); !text.isEmpty())
            sids << text;
    return 0;
}

// Sorts a result code into those, listed below, that end an answer before it is complete; all
// other codes give false.
bool LdapAnswerCutShort(ResultCode code)
{
    switch (code) {
    case 0x03: // time limit
    case 0x04: // size limit
    case 0x0B: // administrative limit
    case 0x33: // busy
    case 0x34: // unavailable
    case 0x51: // server down
    case 0x52: // local error
    case 0x55: // timeout
    case 0x5B: // connect error
        return true;
    default:
        return false;
    }
}

QByteArray ToLdapText(const QString& text)
{
    return text.toUtf8();
}

QString FromLdapText(const QByteArray& text)
{
    return QString::fromUtf8(text);
}

QString DirectoryPath(const QString& server, const QString& dn)
{
    return QStringLiteral("LDAP://%1/%2").arg(server, dn);
}

QString LdapPathToDn(const QString& path)
{
    QString rest = path;
    const qsizetype scheme = rest.indexOf(QStringLiteral("ldap://"), 0, Qt::CaseInsensitive);
    if (scheme >= 0)
        rest.remove(scheme, 7);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    return slash < 0 ? rest : rest.mid(slash + 1);
}

// Drops the first n RDNs, so "CN=Anne,OU=Staff,DC=corp" with n 1 gives "OU=Staff,DC=corp". An n of
// 0 or less returns dn unchanged; a DN that does not parse, or has no more than n RDNs, gives
// empty.
QString SkipDnComponents(const QString& dn, int n)
{
    if (n <= 0 || dn.isEmpty())
        return dn;
    // The library knows the escapes: the comma of "CN=Martin\\, Anne" separates nothing.
    std::vector<platform::dn::Rdn> rdns;
    if (!platform::dn::Split(dn.toStdString(), rdns))
        return {};
    if (static_cast<std::size_t>(n) >= rdns.size())
        return {};
    rdns.erase(rdns.begin(), rdns.begin() + n);
    return QString::fromStdString(platform::dn::Join(rdns));
}

// Returns the value of the n-th RDN, counting from 1; for a multi-valued RDN, only its first part.
// "CN=Anne,OU=Staff" with n 2 gives "Staff". An out-of-range n or a DN that does not parse gives
// empty.
QString RdnValue(const QString& dn, int n)
{
    std::vector<platform::dn::Rdn> rdns;
    if (n <= 0 || !platform::dn::Split(dn.toStdString(), rdns) || static_cast<std::size_t>(n) > rdns.size())
        return {};
    return QString::fromStdString(rdns[static_cast<std::size_t>(n - 1)].front().value);
}

// Holds the server with secure authentication and sealing until the destructor releases the hold.
DirectoryConnectionHold::DirectoryConnectionHold(const QString& server)
    : hold_(platform::AdsHoldServer(Utf16(server), platform::kAdsSecureAuthentication
                                                       | platform::kAdsUseSealing))
{
}

// Passes the DNs as UTF-16 and the ';'-separated attribute names as a list to the hold; an empty
// name list passes no attributes.
void DirectoryConnectionHold::ExpectReads(const QStringList& dns, const QString& attributeNames)
{
    std::vector<std::u16string> names;
    names.reserve(static_cast<std::size_t>(dns.size()));
    for (const QString& dn : dns)
        names.push_back(dn.toStdU16String());
    platform::AdsExpectReads(static_cast<platform::AdsServerHold*>(hold_), names,
                             AttributeList(attributeNames));
}

// A search that names no attributes to read and has no page callback.
ResultCode DirectoryConnectionHold::SearchDns(const QString& base, const QString& filter,
                                              QStringList& dns, ResultCode& searchCode)
{
    return SearchDnsForReads(base, filter, {}, dns, searchCode);
}

// searchCode receives the search's own result, separate from rc. With pageArrived set, DNs reach
// the callback as pages arrive and dns ends empty. Without it, dns receives every DN found once
// the search returns.
ResultCode DirectoryConnectionHold::SearchDnsForReads(const QString& base, const QString& filter,
                                                      const QString& attributeNames,
                                                      QStringList& dns, ResultCode& searchCode,
                                                      const PageArrived& pageArrived)
{
    std::vector<std::string> found;
    platform::AdsPageArrived onPage;
    if (pageArrived)
        onPage = [&pageArrived](const std::vector<std::string>& so_far, std::size_t from) {
            QStringList page;
            page.reserve(static_cast<qsizetype>(so_far.size() - from));
            for (std::size_t i = from; i < so_far.size(); ++i)
                page.append(QString::fromStdString(so_far[i]));
            pageArrived(page);
        };
    const ResultCode rc = platform::AdsSearchDns(static_cast<platform::AdsServerHold*>(hold_),
                                                 base.toStdString(), filter.toStdString(), found,
                                                 searchCode, AttributeList(attributeNames), onPage);
    // dns is cleared even when the callback has taken the results.
    dns.clear();
    if (pageArrived)
        return rc;
    dns.reserve(static_cast<qsizetype>(found.size()));
    for (const std::string& dn : found)
        dns.append(QString::fromStdString(dn));
    return rc;
}

DirectoryConnectionHold::~DirectoryConnectionHold()
{
    platform::AdsReleaseServer(static_cast<platform::AdsServerHold*>(hold_));
}

} // namespace Utils
