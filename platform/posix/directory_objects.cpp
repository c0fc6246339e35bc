// Directory objects over LDAP, shaped like the Windows directory object layer.

#include "platform/directory_objects.h"
#include "platform/ascii_case.h"

#include "ldap_session.h"
#include "platform/ldap_filter.h"
#include "text_codecs.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace platform {

const Guid kIidIUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const Guid kIidIADs = {0xFD8256D0, 0xFD15, 0x11CE, {0xAB, 0xC4, 0x02, 0x60, 0x8C, 0x9E, 0x75, 0x53}};
const Guid kIidIADsUser = {0x3E37E320, 0x17E2, 0x11CF,
                           {0xAB, 0xC4, 0x02, 0x60, 0x8C, 0x9E, 0x75, 0x53}};

namespace {

constexpr ResultCode kConfidentialityRefused =
    HResultFromWin32(win32::kDsConfidentialityRequired);

// A secret's bytes, wiped when dropped.
class SecretBytes {
public:
    SecretBytes() = default;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes() { Clear(); }
    void Clear()
    {
        if (!bytes_.empty())
            explicit_bzero(bytes_.data(), bytes_.size());
        bytes_.clear();
        bytes_.shrink_to_fit();
    }
    std::string& Bytes() { return bytes_; }
    bool Empty() const { return bytes_.empty(); }

private:
    std::string bytes_;
};

// The HRESULT of a failed directory call: the Windows error that the
// directory names at the head of its diagnostic message ("0000052D: …"),
// else the one the LDAP code stands for. A missing object always reads as
// "no such object", whatever detail the server adds.
ResultCode HResultOf(ResultCode ldapCode, const std::string& diagnostic)
{
    if (ldapCode == ldap::kSuccess)
        return hresult::kOk;
    if (ldapCode != ldap::kNoSuchObject && diagnostic.size() >= 9 && diagnostic[8] == ':'
        && std::all_of(diagnostic.begin(), diagnostic.begin() + 8,
                       [](unsigned char c) { return std::isxdigit(c); })) {
        const ResultCode win32Error =
            static_cast<ResultCode>(std::stoul(diagnostic.substr(0, 8), nullptr, 16));
        if (win32Error != 0)
            return HResultFromWin32(win32Error);
    }
    return HResultFromWin32(LdapCodeToWin32(ldapCode));
}

struct CachedProperty {
    std::vector<std::string> values;
};
using Properties = std::map<std::string, CachedProperty>; // by lower-case name

void ReadEntry(LDAP* ld, LDAPMessage* entry, Properties& properties)
{
    properties.clear();
    BerElement* ber = nullptr;
    for (char* name = ldap_first_attribute(ld, entry, &ber); name;
         name = ldap_next_attribute(ld, entry, ber)) {
        CachedProperty& property = properties[AsciiLower(name)];
        if (berval** values = ldap_get_values_len(ld, entry, name)) {
            for (berval** v = values; *v; ++v)
                property.values.emplace_back((*v)->bv_val, (*v)->bv_len);
            ldap_value_free_len(values);
        }
        ldap_memfree(name);
    }
    ber_free(ber, 0);
}

// An entry's values kept for a read to come, in one string: per attribute its
// name's length and name, its value count, then each value's length and bytes.
// A whole search's worth of entries stays close to the size of the answer.
using PackedEntry = std::string;

void PutLength(PackedEntry& packed, std::size_t n)
{
    const auto n32 = static_cast<std::uint32_t>(n);
    packed.append(reinterpret_cast<const char*>(&n32), sizeof n32);
}

std::size_t TakeLength(const PackedEntry& packed, std::size_t& at)
{
    std::uint32_t n = 0;
    std::memcpy(&n, packed.data() + at, sizeof n);
    at += sizeof n;
    return n;
}

PackedEntry PackEntry(LDAP* ld, LDAPMessage* entry)
{
    PackedEntry packed;
    BerElement* ber = nullptr;
    for (char* name = ldap_first_attribute(ld, entry, &ber); name;
         name = ldap_next_attribute(ld, entry, ber)) {
        const std::string lower = AsciiLower(name);
        PutLength(packed, lower.size());
        packed += lower;
        berval** values = ldap_get_values_len(ld, entry, name);
        PutLength(packed, values ? static_cast<std::size_t>(ldap_count_values_len(values)) : 0);
        for (berval** v = values; v && *v; ++v) {
            PutLength(packed, (*v)->bv_len);
            packed.append((*v)->bv_val, (*v)->bv_len);
        }
        ldap_value_free_len(values);
        ldap_memfree(name);
    }
    ber_free(ber, 0);
    packed.shrink_to_fit();
    return packed;
}

Properties UnpackEntry(const PackedEntry& packed)
{
    Properties properties;
    std::size_t at = 0;
    while (at < packed.size()) {
        const std::size_t nameLength = TakeLength(packed, at);
        CachedProperty& property = properties[packed.substr(at, nameLength)];
        at += nameLength;
        for (std::size_t count = TakeLength(packed, at); count > 0; --count) {
            const std::size_t length = TakeLength(packed, at);
            property.values.push_back(packed.substr(at, length));
            at += length;
        }
    }
    return properties;
}

enum class Security { Sealed, Signed, Plain };

Security SecurityOf(std::uint32_t flags)
{
    if (flags & kAdsUseSealing)
        return Security::Sealed;
    if (flags & kAdsUseSigning)
        return Security::Signed;
    return Security::Plain;
}

class ServerConnection {
public:
    ServerConnection(std::string host, std::uint16_t port, Security security)
        : host_(std::move(host)), port_(port), security_(security)
    {
    }
    ~ServerConnection() { Drop(); }

    // Connects and binds when not done yet; an HRESULT.
    ResultCode Ensure()
    {
        bool created = true;
        bool noCredentials = false;
        std::string diagnostic;
        const ResultCode rc = Connect(created, noCredentials, diagnostic);
        if (rc == ldap::kSuccess)
            return hresult::kOk;
        if (!created)
            return hresult::kAdsBadPathname;
        if (noCredentials)
            return hresult::kNoCredentials;
        return HResultOf(rc, diagnostic);
    }

    // The same in the LDAP client's terms: 0, the bind's LDAP code, or 1 when
    // no session could be made (created false).
    ResultCode Connect(bool& created, bool& noCredentials, std::string& diagnostic)
    {
        created = true;
        noCredentials = false;
        if (session_)
            return ldap::kSuccess;
        LdapSession* session = ldapcore::Open(host_, port_);
        if (!session) {
            created = false;
            return 1;
        }
        session->encrypt = security_ == Security::Sealed;
        session->sign = security_ != Security::Plain;
        const ResultCode rc = ldapcore::BindNegotiate(session);
        if (rc != ldap::kSuccess) {
            noCredentials = session->noCredentials;
            diagnostic = ldapcore::DiagnosticMessage(session);
            ldapcore::Close(session);
            return rc;
        }
        session_ = session;
        confidential_ = LdapIsConfidential(session_);
        return ldap::kSuccess;
    }

    // Every entry below base that matches filter, paged, on this connection:
    // the DNs in the server's order. Returns the connection's LDAP code (as
    // Connect); searchCode gets the search's own (0 when every page came).
    // With readAttributes, the search also brings each entry's values of them,
    // kept as announced reads (ExpectReads) that are already answered: the
    // walk over what was found then costs no request more.
    // pageArrived, when given, is called after each page with the lock held
    // by lock released, so that the entries of that page can be obtained
    // (their reads are answered) while the next pages are still to come.
    // The page is then forgotten, its names and its answers: a search of tens
    // of thousands of entries holds one page at a time, and dns ends empty.
    ResultCode SearchDns(const std::string& base, const std::string& filter,
                         std::vector<std::string>& dns, ResultCode& searchCode,
                         const std::vector<std::string>& readAttributes = {},
                         std::unique_lock<std::mutex>* lock = nullptr,
                         const AdsPageArrived& pageArrived = {})
    {
        searchCode = ldap::kSuccess;
        bool created = true, noCredentials = false;
        std::string diagnostic;
        if (const ResultCode rc = Connect(created, noCredentials, diagnostic); rc != ldap::kSuccess)
            return noCredentials ? ldap::kLocalError : rc;
        const bool withReads = !readAttributes.empty();
        if (withReads) {
            plan_ = Plan {};
            plan_.attributes = readAttributes;
        }
        std::vector<const char*> requested;
        for (const std::string& a : readAttributes)
            requested.push_back(a.c_str());
        if (requested.empty())
            requested.push_back("1.1");
        requested.push_back(nullptr);
        LdapPage* page = LdapSearchInitPageA(session_, base.c_str(), kLdapScopeSubtree,
                                             filter.c_str(), requested.data(), 0, kPageSize);
        ResultCode rc = page ? ldap::kSuccess : ldap::kNoMemory;
        LdapSession* const searching = session_;
        while (rc == ldap::kSuccess) {
            LdapMessage* answer = nullptr;
            rc = LdapGetNextPageS(session_, page, &answer);
            const std::size_t pageStart = dns.size();
            for (LdapMessage* entry = LdapFirstEntry(session_, answer); entry;
                 entry = LdapNextEntry(session_, entry)) {
                dns.push_back(LdapGetDnA(session_, entry));
                if (withReads)
                    KeepAnsweredRead(dns.back(), reinterpret_cast<LDAPMessage*>(entry));
            }
            LdapMsgFree(answer);
            if (withReads)
                plan_.fetchedUntil = plan_.dns.size();
            if (pageArrived && lock && dns.size() > pageStart) {
                lock->unlock();
                pageArrived(dns, pageStart);
                lock->lock();
                dns.clear();
                dns.shrink_to_fit();
                if (withReads && session_ == searching) {
                    std::vector<std::string> attributes = std::move(plan_.attributes);
                    plan_ = Plan {};
                    plan_.attributes = std::move(attributes);
                }
                // What ran meanwhile may have lost the connection and closed
                // it: the search cannot go on without it.
                if (session_ != searching) {
                    LdapSearchAbandonPage(nullptr, page);
                    page = nullptr;
                    if (rc == ldap::kSuccess)
                        rc = ldap::kServerDown;
                }
            }
        }
        if (withReads)
            plan_.fetchedUntil = plan_.dns.size();
        if (page)
            LdapSearchAbandonPage(session_, page);
        searchCode = rc == ldap::kNoResultsReturned ? ldap::kSuccess : rc;
        // What the pages before the loss brought is kept for the walk.
        if (Lost(searchCode))
            CloseSession();
        return ldap::kSuccess;
    }

    // Reads of objects the caller announced: they are read a batch at a time,
    // one search for a window of entries, and each object obtained takes its
    // entry's answer once. Objects the batch did not answer are read alone.
    void ExpectReads(std::vector<std::string> dns, std::vector<std::string> attributes)
    {
        plan_ = Plan {};
        plan_.attributes = std::move(attributes);
        for (std::string& dn : dns) {
            plan_.index.emplace(AsciiLower(dn), plan_.dns.size());
            plan_.dns.push_back(std::move(dn));
        }
    }

    void ForgetReads() { plan_ = Plan {}; }

    // The announced read of dn, if it is one: its properties and the names
    // that were asked for, or the failure (hr) of connecting or of the batch
    // that held it. Called with the mutex held.
    bool TakeRead(const std::string& dn, Properties& properties, std::vector<std::string>& loaded,
                  ResultCode& hr)
    {
        const auto at = plan_.index.find(AsciiLower(dn));
        if (at == plan_.index.end())
            return false;
        const std::size_t position = at->second;
        if (position >= plan_.fetchedUntil) {
            // Only a read still to fetch needs the server.
            if ((hr = Ensure()) != hresult::kOk)
                return true;
            // A server that stopped answering fails the whole batch at once
            // rather than each of its objects after its own wait.
            if (const ResultCode rc = FetchBatch(position); Lost(rc)) {
                hr = Failure(rc);
                return true;
            }
        }
        const auto answer = plan_.answers.find(position);
        if (answer == plan_.answers.end())
            return false;
        properties = UnpackEntry(answer->second);
        plan_.answers.erase(answer);
        loaded = plan_.attributes;
        return true;
    }

    // After the server went away: the next use connects again.
    void Drop()
    {
        plan_ = Plan {};
        CloseSession();
    }

    void CloseSession()
    {
        ldapcore::Close(session_);
        session_ = nullptr;
        confidential_ = false;
    }

    // A connection that went away or stopped answering is made anew at its
    // next use; a cancelled request was abandoned and leaves it usable.
    static bool Lost(ResultCode ldapCode)
    {
        return ldapCode == ldap::kServerDown || ldapCode == ldap::kConnectError
               || ldapCode == ldap::kTimeout || ldapCode == ldap::kUserCancelled;
    }

    ResultCode Failure(ResultCode ldapCode)
    {
        const ResultCode hr = HResultOf(ldapCode, ldapcore::DiagnosticMessage(session_));
        if (ldapCode != ldap::kUserCancelled && Lost(ldapCode))
            Drop();
        return hr;
    }

    LdapSession* Session() const { return session_; }
    bool Confidential() const { return session_ && confidential_; }
    std::mutex& Mutex() { return mutex_; }

private:
    static constexpr std::size_t kBatch = 100;
    static constexpr std::uint32_t kPageSize = 1000;

    struct Plan {
        std::vector<std::string> dns;
        std::vector<std::string> attributes;
        std::map<std::string, std::size_t> index; // lower-case DN -> position
        std::size_t fetchedUntil = 0;
        std::map<std::size_t, PackedEntry> answers;
    };

    // The deepest container that holds every name of the batch, or empty.
    static std::string CommonContainer(const std::vector<std::string>& dns, std::size_t from,
                                       std::size_t until)
    {
        std::string suffix = AsciiLower(dns[from]);
        for (std::size_t i = from + 1; i < until && !suffix.empty(); ++i) {
            const std::string other = AsciiLower(dns[i]);
            std::size_t n = 0;
            while (n < suffix.size() && n < other.size()
                   && suffix[suffix.size() - 1 - n] == other[other.size() - 1 - n])
                ++n;
            suffix = suffix.substr(suffix.size() - n);
        }
        // The container starts after the first separating comma (not an escaped
        // one) at or just before where the common part begins.
        const std::string& first = dns[from];
        const std::size_t start = first.size() - suffix.size();
        for (std::size_t i = 0; i < first.size(); ++i) {
            if (first[i] == '\\') {
                ++i;
                continue;
            }
            if (first[i] == ',' && i + 1 >= start)
                return first.substr(i + 1);
        }
        return {};
    }

    // An entry a search brought with its values: announced and answered at once.
    void KeepAnsweredRead(const std::string& dn, LDAPMessage* entry)
    {
        const std::size_t position = plan_.dns.size();
        if (!plan_.index.emplace(AsciiLower(dn), position).second)
            return;
        plan_.dns.push_back(dn);
        plan_.answers.emplace(position, PackEntry(session_->ld, entry));
    }

    // The batch's search code; 0 also when there was no common container.
    ResultCode FetchBatch(std::size_t position)
    {
        const std::size_t until = std::min(plan_.dns.size(), position + kBatch);
        plan_.fetchedUntil = until;
        const std::string base = CommonContainer(plan_.dns, position, until);
        if (base.empty())
            return ldap::kSuccess;
        std::string filter = "(|";
        for (std::size_t i = position; i < until; ++i)
            filter += "(distinguishedName=" + platform::EscapeFilterValue(plan_.dns[i]) + ")";
        filter += ")";
        LDAPMessage* answer = nullptr;
        const ResultCode rc = ldapcore::Search(session_, base, kLdapScopeSubtree, filter,
                                               plan_.attributes, false, &answer);
        std::unique_ptr<LDAPMessage, int (*)(LDAPMessage*)> holder(answer, ldap_msgfree);
        if (rc != ldap::kSuccess)
            return rc; // each object is then read alone and reports its own failure
        for (LDAPMessage* entry = ldap_first_entry(session_->ld, answer); entry;
             entry = ldap_next_entry(session_->ld, entry)) {
            char* dn = ldap_get_dn(session_->ld, entry);
            const auto at = plan_.index.find(AsciiLower(dn ? dn : ""));
            ldap_memfree(dn);
            if (at == plan_.index.end() || at->second < position || at->second >= until)
                continue;
            plan_.answers[at->second] = PackEntry(session_->ld, entry);
        }
        return ldap::kSuccess;
    }

    const std::string host_;
    const std::uint16_t port_;
    const Security security_;
    Plan plan_;
    LdapSession* session_ = nullptr;
    bool confidential_ = false;
    std::mutex mutex_;
};

// One connection per server and security setting, alive while used.
std::shared_ptr<ServerConnection> ConnectionFor(const std::string& host, std::uint16_t port,
                                                Security security)
{
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<ServerConnection>> connections;
    const std::string key = AsciiLower(host) + ":" + std::to_string(port) + "/"
                            + std::to_string(static_cast<int>(security));
    std::lock_guard lock(mutex);
    if (auto existing = connections[key].lock())
        return existing;
    for (auto it = connections.begin(); it != connections.end();)
        it = it->second.expired() ? connections.erase(it) : std::next(it);
    auto created = std::make_shared<ServerConnection>(host, port, security);
    connections[key] = created;
    return created;
}

struct ParsedPath {
    std::string host; // empty: our own domain's controller
    std::uint16_t port = 389;
    std::string dn;
};

bool SplitServer(const std::string& server, ParsedPath& out)
{
    const auto colon = server.rfind(':');
    if (colon != std::string::npos && server.find(':') == colon) {
        const std::string digits = server.substr(colon + 1);
        if (digits.empty() || digits.size() > 5
            || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
            return false;
        const unsigned long port = std::stoul(digits);
        if (port == 0 || port > 65535)
            return false;
        out.port = static_cast<std::uint16_t>(port);
        out.host = server.substr(0, colon);
    } else {
        out.host = server;
    }
    return !out.host.empty();
}

// LDAP://server[:port]/DN, LDAP://server, or LDAP://DN (our own domain's
// controller). A '/' inside a name is written "\/" in a path.
bool ParsePath(const std::u16string& path, ParsedPath& out)
{
    std::string text = codecs::Utf16ToUtf8(path);
    static const std::string scheme = "ldap://";
    if (AsciiLower(text.substr(0, scheme.size())) != scheme)
        return false;
    text.erase(0, scheme.size());
    if (text.empty())
        return false;
    const auto slash = text.find('/');
    const std::string head = text.substr(0, slash);
    if (head.find('=') != std::string::npos) {
        out.dn = text; // no server named
    } else {
        if (!SplitServer(head, out))
            return false;
        if (slash != std::string::npos)
            out.dn = text.substr(slash + 1);
    }
    for (std::size_t i = out.dn.find("\\/"); i != std::string::npos; i = out.dn.find("\\/", i))
        out.dn.erase(i, 1), ++i;
    return true;
}

ResultCode ServerOf(const ParsedPath& path, std::string& host)
{
    host = path.host;
    if (!host.empty())
        return hresult::kOk;
    const ResultCode rc = LocatePrimaryDc({}, host);
    return rc == win32::kSuccess ? hresult::kOk : HResultFromWin32(rc);
}

class DirectoryObject final : public IADsUser {
public:
    DirectoryObject(std::shared_ptr<ServerConnection> connection, std::string dn)
        : connection_(std::move(connection)), dn_(std::move(dn))
    {
    }

    std::uint32_t AddRef() override { return ++references_; }
    std::uint32_t Release() override
    {
        const std::uint32_t left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    ResultCode GetInfo() override
    {
        std::lock_guard lock(connection_->Mutex());
        if (const ResultCode hr = ReadObject({}, cache_); hr != hresult::kOk)
            return hr;
        complete_ = true;
        return hresult::kOk;
    }

    ResultCode GetInfoEx(const std::vector<std::u16string>& names) override
    {
        std::vector<std::string> wanted;
        for (const std::u16string& name : names)
            if (!name.empty())
                wanted.push_back(codecs::Utf16ToUtf8(name));
        if (wanted.empty())
            return hresult::kOk;
        std::lock_guard lock(connection_->Mutex());
        Properties read;
        if (const ResultCode hr = ReadObject(wanted, read); hr != hresult::kOk)
            return hr;
        for (const std::string& name : wanted) {
            const std::string key = AsciiLower(name);
            const auto it = read.find(key);
            if (it != read.end())
                cache_[key] = it->second;
            else
                cache_.erase(key);
            if (std::find(loaded_.begin(), loaded_.end(), key) == loaded_.end())
                loaded_.push_back(key);
        }
        return hresult::kOk;
    }

    // Takes an announced read of this object when there is one.
    bool TakeAnnouncedRead(ResultCode& hr)
    {
        std::lock_guard lock(connection_->Mutex());
        hr = hresult::kOk;
        std::vector<std::string> loaded;
        if (!connection_->TakeRead(dn_, cache_, loaded, hr))
            return false;
        if (hr != hresult::kOk)
            return true;
        complete_ = false;
        for (const std::string& name : loaded)
            loaded_.push_back(AsciiLower(name));
        return true;
    }

    ResultCode Get(const char16_t* name, Variant& value) override
    {
        value = Variant {};
        if (!name)
            return hresult::kPointer;
        const std::string key = AsciiLower(codecs::Utf16ToUtf8(name));
        // A cache filled for some names only reads the whole object for others.
        if (!complete_ && std::find(loaded_.begin(), loaded_.end(), key) == loaded_.end())
            if (const ResultCode hr = GetInfo(); hr != hresult::kOk)
                return hr;
        const auto it = cache_.find(key);
        if (it == cache_.end() || it->second.values.empty())
            return hresult::kAdsPropertyNotFound;
        const std::vector<std::string>& values = it->second.values;
        if (values.size() == 1) {
            bool valid = false;
            std::u16string text = codecs::Utf8ToUtf16(values.front(), &valid);
            if (valid) {
                value.type = Variant::Type::Text;
                value.text = std::move(text);
            } else {
                value.type = Variant::Type::Bytes;
                value.bytes.assign(values.front().begin(), values.front().end());
            }
            return hresult::kOk;
        }
        value.type = Variant::Type::TextArray;
        for (const std::string& v : values) {
            bool valid = false;
            value.textArray.push_back(codecs::Utf8ToUtf16(v, &valid));
            if (!valid)
                value.type = Variant::Type::BytesArray;
        }
        if (value.type == Variant::Type::BytesArray) {
            value.textArray.clear();
            for (const std::string& v : values)
                value.bytesArray.emplace_back(v.begin(), v.end());
        }
        return hresult::kOk;
    }

    ResultCode Put(const char16_t* name, const Variant& value) override
    {
        if (!name || !*name)
            return hresult::kAdsBadParameter;
        std::vector<std::string> values;
        switch (value.type) {
        case Variant::Type::Text: values.push_back(codecs::Utf16ToUtf8(value.text)); break;
        case Variant::Type::Int32: values.push_back(std::to_string(value.int32)); break;
        case Variant::Type::Bytes: values.emplace_back(value.bytes.begin(), value.bytes.end()); break;
        case Variant::Type::TextArray:
            for (const std::u16string& v : value.textArray)
                values.push_back(codecs::Utf16ToUtf8(v));
            break;
        case Variant::Type::BytesArray:
            for (const std::vector<std::uint8_t>& v : value.bytesArray)
                values.emplace_back(v.begin(), v.end());
            break;
        case Variant::Type::Empty: return hresult::kAdsBadParameter;
        }
        const std::string attribute = codecs::Utf16ToUtf8(name);
        auto same = [&](const auto& p) { return AsciiLower(p.first) == AsciiLower(attribute); };
        pending_.erase(std::remove_if(pending_.begin(), pending_.end(), same), pending_.end());
        pending_.emplace_back(attribute, std::move(values));
        return hresult::kOk;
    }

    ResultCode SetPassword(const char16_t* newPassword) override
    {
        if (!newPassword)
            return hresult::kPointer;
        std::lock_guard lock(connection_->Mutex());
        if (const ResultCode hr = connection_->Ensure(); hr != hresult::kOk)
            return hr;
        if (!connection_->Confidential())
            return kConfidentialityRefused;
        // unicodePwd: the password in double quotes, UTF-16LE.
        password_.Clear();
        std::string& bytes = password_.Bytes();
        const std::size_t length = std::char_traits<char16_t>::length(newPassword);
        bytes.reserve((length + 2) * 2);
        auto put = [&bytes](char16_t c) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        };
        put(u'"');
        for (std::size_t i = 0; i < length; ++i)
            put(newPassword[i]);
        put(u'"');
        return hresult::kOk;
    }

    ResultCode SetInfo() override
    {
        if (pending_.empty() && password_.Empty())
            return hresult::kOk;
        std::lock_guard lock(connection_->Mutex());
        const ResultCode hr = Commit();
        password_.Clear();
        pending_.clear();
        return hr;
    }

private:
    // One base read of the object: the attributes named, or every one when none
    // is. The caller holds the connection's mutex.
    ResultCode ReadObject(const std::vector<std::string>& attributes, Properties& into)
    {
        if (const ResultCode hr = connection_->Ensure(); hr != hresult::kOk)
            return hr;
        LDAPMessage* answer = nullptr;
        const ResultCode rc = ldapcore::Search(connection_->Session(), dn_, kLdapScopeBase,
                                               "(objectClass=*)", attributes, false, &answer);
        std::unique_ptr<LDAPMessage, int (*)(LDAPMessage*)> holder(answer, ldap_msgfree);
        if (rc != ldap::kSuccess)
            return connection_->Failure(rc);
        LDAP* ld = connection_->Session()->ld;
        LDAPMessage* entry = ldap_first_entry(ld, answer);
        if (!entry)
            return HResultFromWin32(win32::kDsNoSuchObject);
        ReadEntry(ld, entry, into);
        return hresult::kOk;
    }

    ~DirectoryObject() override = default;

    ResultCode Commit()
    {
        if (const ResultCode hr = connection_->Ensure(); hr != hresult::kOk)
            return hr;
        // Checked again here: the connection may have been made anew since.
        if (!password_.Empty() && !connection_->Confidential())
            return kConfidentialityRefused;

        std::vector<std::vector<berval>> valueStore;
        std::vector<std::vector<berval*>> valuePointers;
        std::vector<LDAPMod> mods;
        std::string passwordAttribute = "unicodePwd";
        auto add = [&](std::string& attribute, std::vector<berval> values) {
            valueStore.push_back(std::move(values));
            LDAPMod mod {};
            mod.mod_op = LDAP_MOD_REPLACE | LDAP_MOD_BVALUES;
            mod.mod_type = attribute.data();
            mods.push_back(mod);
        };
        if (!password_.Empty())
            add(passwordAttribute, {berval {password_.Bytes().size(), password_.Bytes().data()}});
        for (auto& [attribute, values] : pending_) {
            std::vector<berval> b;
            for (std::string& v : values)
                b.push_back(berval {v.size(), v.data()});
            add(attribute, std::move(b));
        }
        valuePointers.resize(valueStore.size());
        for (std::size_t i = 0; i < valueStore.size(); ++i) {
            for (berval& b : valueStore[i])
                valuePointers[i].push_back(&b);
            valuePointers[i].push_back(nullptr);
            mods[i].mod_vals.modv_bvals = valuePointers[i].data();
        }
        std::vector<LDAPMod*> modList;
        for (LDAPMod& m : mods)
            modList.push_back(&m);
        modList.push_back(nullptr);

        const ResultCode rc = ldapcore::Modify(connection_->Session(), dn_, modList.data());
        if (rc != ldap::kSuccess)
            return connection_->Failure(rc);
        for (auto& [attribute, values] : pending_)
            cache_[AsciiLower(attribute)].values = values;
        return hresult::kOk;
    }

    std::atomic<std::uint32_t> references_ {1};
    std::shared_ptr<ServerConnection> connection_;
    const std::string dn_;
    Properties cache_;
    bool complete_ = false;           // every attribute was read
    std::vector<std::string> loaded_; // else: the names that were asked for
    std::vector<std::pair<std::string, std::vector<std::string>>> pending_;
    SecretBytes password_;
};

bool KnownInterface(const Guid& iid)
{
    return iid == kIidIADsUser || iid == kIidIADs || iid == kIidIUnknown;
}

} // namespace

struct AdsServerHold {
    std::shared_ptr<ServerConnection> connection;
};

ResultCode ADsOpenObject(const char16_t* path, std::uint32_t flags, const Guid& iid,
                         void** object)
{
    if (!object)
        return hresult::kPointer;
    *object = nullptr;
    if (!KnownInterface(iid))
        return hresult::kNoInterface;
    ParsedPath parsed;
    if (!path || !ParsePath(path, parsed))
        return hresult::kAdsBadPathname;
    std::string host;
    if (const ResultCode hr = ServerOf(parsed, host); hr != hresult::kOk)
        return hr;
    auto* created = new DirectoryObject(ConnectionFor(host, parsed.port, SecurityOf(flags)),
                                        parsed.dn);
    // One read fills the property cache and proves that the object exists.
    ResultCode hr = hresult::kOk;
    if (!created->TakeAnnouncedRead(hr))
        hr = created->GetInfo();
    if (hr != hresult::kOk) {
        created->Release();
        return hr;
    }
    *object = static_cast<IADsUser*>(created);
    return hresult::kOk;
}

ResultCode ADsGetObject(const char16_t* path, const Guid& iid, void** object)
{
    return ADsOpenObject(path, kAdsSecureAuthentication | kAdsUseSealing, iid, object);
}

AdsServerHold* AdsHoldServer(const char16_t* server, std::uint32_t flags)
{
    ParsedPath parsed;
    if (!server || !SplitServer(codecs::Utf16ToUtf8(server), parsed))
        return nullptr;
    return new AdsServerHold {ConnectionFor(parsed.host, parsed.port, SecurityOf(flags))};
}

void AdsExpectReads(AdsServerHold* hold, const std::vector<std::u16string>& dns,
                    const std::vector<std::u16string>& attributes)
{
    if (!hold)
        return;
    std::vector<std::string> wireDns, wireAttributes;
    for (const std::u16string& dn : dns)
        wireDns.push_back(codecs::Utf16ToUtf8(dn));
    for (const std::u16string& a : attributes)
        if (!a.empty())
            wireAttributes.push_back(codecs::Utf16ToUtf8(a));
    if (wireAttributes.empty())
        wireAttributes.push_back("1.1");
    std::lock_guard lock(hold->connection->Mutex());
    hold->connection->ExpectReads(std::move(wireDns), std::move(wireAttributes));
}

ResultCode AdsSearchDns(AdsServerHold* hold, const std::string& base, const std::string& filter,
                        std::vector<std::string>& dns, ResultCode& searchCode,
                        const std::vector<std::u16string>& readAttributes,
                        const AdsPageArrived& pageArrived)
{
    dns.clear();
    searchCode = ldap::kSuccess;
    if (!hold)
        return 1;
    std::vector<std::string> wireAttributes;
    for (const std::u16string& a : readAttributes)
        if (!a.empty())
            wireAttributes.push_back(codecs::Utf16ToUtf8(a));
    std::unique_lock lock(hold->connection->Mutex());
    return hold->connection->SearchDns(base, filter, dns, searchCode, wireAttributes, &lock,
                                       pageArrived);
}

void AdsReleaseServer(AdsServerHold* hold)
{
    if (!hold)
        return;
    {
        std::lock_guard lock(hold->connection->Mutex());
        hold->connection->ForgetReads();
    }
    delete hold;
}

} // namespace platform
