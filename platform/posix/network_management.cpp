/*
 * Builds the Windows-shaped network management answers (domain controller name, primary domain
 * record) from the domain locator and an LDAP session on port 389. DsEnumerateDomainTrusts opens
 * and binds a session, reads the root DSE for the naming contexts, then the crossRef under
 * CN=Partitions for the NetBIOS name. Every buffer handed to the caller comes from malloc or
 * calloc and is released by NetApiBufferFree. Sessions and answers are held by unique_ptr
 * deleters, so each early return closes or frees them.
 */
#include "platform/network_management.h"

#include "known_domains.h"
#include "ldap_session.h"
#include "platform/distinguished_names.h"
#include "platform/ldap_filter.h"
#include "text_codecs.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {
namespace {

// Drops every leading backslash, so "\\\\dc1" becomes "dc1"; backslashes after the first other
// character are kept.
std::string StripBackslashes(std::string name)
{
    while (!name.empty() && name.front() == '\\')
        name.erase(0, 1);
    return name;
}

// One block for a record and its texts, as the network services hand them out.
DsDomainTrusts* NewPrimaryRecord(const std::u16string& netbios, const std::u16string& dns)
{
    // The texts are stored right after the struct, each with its terminator: for netbios "CORP" (4
    // units) and dns of 12 units, 5 + 13 = 18 char16_t follow it.
    const std::size_t bytes = sizeof(DsDomainTrusts)
                              + (netbios.size() + 1 + dns.size() + 1) * sizeof(char16_t);
    // calloc zeroes the fields that are not set below; a single free of the record also releases
    // both texts.
    auto* record = static_cast<DsDomainTrusts*>(std::calloc(1, bytes));
    if (!record)
        return nullptr;
    auto* texts = reinterpret_cast<char16_t*>(record + 1);
    record->netbiosDomainName = texts;
    std::memcpy(texts, netbios.c_str(), (netbios.size() + 1) * sizeof(char16_t));
    record->dnsDomainName = texts + netbios.size() + 1;
    std::memcpy(record->dnsDomainName, dns.c_str(), (dns.size() + 1) * sizeof(char16_t));
    record->flags = kDsDomainPrimary | kDsDomainInForest | kDsDomainNativeMode;
    record->trustType = kTrustTypeUplevel;
    return record;
}

// Only the first value of a multi-valued attribute is returned; an absent attribute or one with no
// values gives an empty string.
std::string FirstValue(LDAP* ld, LDAPMessage* entry, const char* attribute)
{
    berval** values = ldap_get_values_len(ld, entry, attribute);
    std::string value;
    if (values && values[0])
        value.assign(values[0]->bv_val, values[0]->bv_len);
    ldap_value_free_len(values);
    return value;
}

// A missing Kerberos ticket outranks the LDAP code. Otherwise only unreachable-server codes become
// kRpcServerUnavailable, and every other bind failure is kAccessDenied.
ResultCode BindFailure(const LdapSession& session, ResultCode ldapCode)
{
    if (session.noCredentials)
        return win32::kNoSuchLogonSession;
    switch (ldapCode) {
    case ldap::kServerDown:
    case ldap::kConnectError:
    case ldap::kTimeout:
        return win32::kRpcServerUnavailable;
    default:
        return win32::kAccessDenied;
    }
}

struct SessionCloser {
    void operator()(LdapSession* s) const { ldapcore::Close(s); }
};
struct MessageFreer {
    void operator()(LDAPMessage* m) const { ldap_msgfree(m); }
};
using Answer = std::unique_ptr<LDAPMessage, MessageFreer>;

} // namespace

// A non-empty serverName is refused, because only the local view of the domain is located. A null
// domainName reaches the locator as an empty string. On success *buffer holds "\\\\" plus the
// host, e.g. "\\\\dc1.corp.example", and must be released with NetApiBufferFree.
ResultCode NetGetDCName(const char16_t* serverName, const char16_t* domainName, char16_t** buffer)
{
    if (!buffer)
        return win32::kInvalidParameter;
    *buffer = nullptr;
    if (serverName && *serverName)
        return win32::kNotSupported;
    std::string host;
    const ResultCode rc = LocatePrimaryDc(codecs::Utf16ToUtf8(codecs::Copy16(domainName)), host);
    if (rc != win32::kSuccess)
        return rc;
    const std::u16string text = u"\\\\" + codecs::Utf8ToUtf16(host);
    auto* out = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
    if (!out)
        return win32::kNotEnoughMemory;
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    *buffer = out;
    return win32::kSuccess;
}

ResultCode NetApiBufferFree(void* buffer)
{
    std::free(buffer);
    return win32::kSuccess;
}

ResultCode DsEnumerateDomainTrusts(const char16_t* serverName, std::uint32_t flags,
                                   DsDomainTrusts** domains, std::uint32_t* domainCount)
{
    if (!domains || !domainCount)
        return win32::kInvalidParameter;
    *domains = nullptr;
    *domainCount = 0;
    std::string host = StripBackslashes(codecs::Utf16ToUtf8(codecs::Copy16(serverName)));
    // With no server named, the primary controller of the default domain (empty domain name) is
    // located instead.
    if (host.empty()) {
        if (const ResultCode rc = LocatePrimaryDc({}, host); rc != win32::kSuccess)
            return rc;
    }
    // The server is located before the flags are checked, so a locator failure is still reported
    // when no primary domain record was asked for.
    if (!(flags & kDsDomainPrimary))
        return win32::kSuccess; // we know of no trusts besides the primary domain

    std::unique_ptr<LdapSession, SessionCloser> session(ldapcore::Open(host, 389));
    if (!session)
        return win32::kRpcServerUnavailable;
    if (const ResultCode rc = ldapcore::BindNegotiate(session.get()); rc != ldap::kSuccess)
        return BindFailure(*session, rc);

    LDAPMessage* raw = nullptr;
    // A base search at the empty DN reads the root DSE, where the server announces its naming
    // contexts.
    ResultCode rc = ldapcore::Search(session.get(), "", kLdapScopeBase, "(objectClass=*)",
                                     {"defaultNamingContext", "configurationNamingContext"},
                                     false, &raw);
    Answer rootDse(raw);
    LDAPMessage* entry = rootDse ? ldap_first_entry(session->ld, rootDse.get()) : nullptr;
    // A search that succeeds without an entry is treated like a failed one. Only a down or
    // timed-out server is reported as unreachable; any other outcome reads as an unknown domain.
    if (rc != ldap::kSuccess || !entry)
        return rc == ldap::kServerDown || rc == ldap::kTimeout ? win32::kRpcServerUnavailable
                                                               : win32::kNoSuchDomain;
    const std::string nc = FirstValue(session->ld, entry, "defaultNamingContext");
    std::string configuration = FirstValue(session->ld, entry, "configurationNamingContext");
    if (nc.empty())
        return win32::kNoSuchDomain;
    // When the root DSE gives no configuration context, the usual place under the domain context
    // is assumed.
    if (configuration.empty())
        configuration = "CN=Configuration," + nc;

    // The crossRef whose nCName equals the domain context carries the NetBIOS name; nc is escaped
    // so that any filter metacharacters in the DN cannot change the filter.
    rc = ldapcore::Search(session.get(), "CN=Partitions," + configuration, kLdapScopeOneLevel,
                          "(&(objectClass=crossRef)(nCName=" + platform::EscapeFilterValue(nc)
                              + "))",
                          {"nETBIOSName"}, false, &raw);
    Answer partitions(raw);
    entry = partitions ? ldap_first_entry(session->ld, partitions.get()) : nullptr;
    const std::string netbios = entry ? FirstValue(session->ld, entry, "nETBIOSName") : "";
    // Unlike the root DSE step, a failed partition search keeps its own code split: an unreachable
    // server is checked before a missing name.
    if (rc == ldap::kServerDown || rc == ldap::kTimeout)
        return win32::kRpcServerUnavailable;
    if (rc != ldap::kSuccess || netbios.empty())
        return win32::kNoSuchDomain;

    const std::string dns = dn::DnsName(nc);
    // Remembers the DNS and NetBIOS names of the domain before the record is built, so the pair is
    // stored even if the allocation below fails.
    known_domains::Remember(dns, netbios);
    DsDomainTrusts* record = NewPrimaryRecord(codecs::Utf8ToUtf16(netbios), codecs::Utf8ToUtf16(dns));
    if (!record)
        return win32::kNotEnoughMemory;
    *domains = record;
    *domainCount = 1;
    return win32::kSuccess;
}

} // namespace platform
