// The Windows-shaped LDAP client. Its 8-bit texts are UTF-8, as on the wire.

#include "platform/ldap_client.h"

#include "ldap_session.h"
#include "platform/network_management.h"

#include <vector>

namespace platform {

// State of a paged search between calls. cookie is this object's copy of the server's last cookie,
// replaced by TakeCookie and freed by LdapSearchAbandonPage; done is set once no further page can
// be asked for.
struct LdapPage {
    std::string base;
    int scope = kLdapScopeSubtree;
    std::string filter;
    std::vector<std::string> attributes;
    bool attributesOnly = false;
    int pageSize = 1000;
    berval* cookie = nullptr;
    bool done = false;
};

namespace {

// LdapMessage is only another name for libldap's message; both casts keep the pointer unchanged.
LDAPMessage* Native(LdapMessage* m) { return reinterpret_cast<LDAPMessage*>(m); }
LdapMessage* Ours(LDAPMessage* m) { return reinterpret_cast<LdapMessage*>(m); }

// A null text becomes empty; texts go to the wire unchanged, being UTF-8 already.
std::string Wire(const char* text)
{
    return text ? std::string(text) : std::string();
}

// Reads up to the first null entry; a null list gives an empty list.
std::vector<std::string> WireList(const char* const* attributes)
{
    std::vector<std::string> list;
    for (; attributes && *attributes; ++attributes)
        list.push_back(Wire(*attributes));
    return list;
}

// Takes the server's cookie for the next page; true when one came.
bool TakeCookie(LDAP* ld, LDAPMessage* result, berval*& cookie)
{
    LDAPControl** controls = nullptr;
    int err = 0;
    // The last argument 0 leaves result with the caller, who still owns and frees it.
    if (ldap_parse_result(ld, result, &err, nullptr, nullptr, nullptr, &controls, 0)
        != LDAP_SUCCESS)
        return false;
    bool more = false;
    if (LDAPControl* c = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, controls, nullptr)) {
        ber_int_t estimate = 0;
        berval next {0, nullptr};
        if (ldap_parse_pageresponse_control(ld, c, &estimate, &next) == LDAP_SUCCESS) {
            // An empty cookie marks the last page: the old one is freed and cookie stays null, so
            // the function returns false.
            if (cookie)
                ber_bvfree(cookie);
            cookie = nullptr;
            if (next.bv_len > 0) {
                cookie = ber_bvdup(&next);
                more = true;
            }
            // ber_bvdup made its own copy, so the parsed bytes are released here.
            ber_memfree(next.bv_val);
        }
    }
    ldap_controls_free(controls);
    return more;
}

ResultCode SearchPage(LdapSession* session, LdapPage* page, int pageSize, LDAPMessage** result)
{
    *result = nullptr;
    LDAPControl* control = nullptr;
    // The first page sends a null cookie; later pages send the one kept from the previous answer.
    int rc = ldap_create_page_control(session->ld, pageSize, page->cookie, 0, &control);
    if (rc != LDAP_SUCCESS)
        return ldapcore::MapCode(rc);
    LDAPControl* controls[] = {control, nullptr};
    const ResultCode code = ldapcore::Search(session, page->base, page->scope, page->filter,
                                             page->attributes, page->attributesOnly, result,
                                             controls);
    ldap_control_free(control);
    return code;
}

} // namespace

LdapSession* LdapInitA(const char* host, std::uint16_t port)
{
    std::string wireHost = Wire(host);
    // A null, empty or all-space host means locating the domain's primary controller first;
    // failing to locate it gives null.
    if (wireHost.find_first_not_of(' ') == std::string::npos) {
        // No host: our own domain's controller, as the locator finds it.
        if (LocatePrimaryDc({}, wireHost) != 0)
            return nullptr;
    }
    return ldapcore::Open(wireHost, port);
}

ResultCode LdapSetOption(LdapSession* session, int option, const void* value)
{
    if (!session || !value)
        return ldap::kParamError;
    // Every option's value is read as an int.
    const int v = *static_cast<const int*>(value);
    switch (option) {
    case kLdapOptProtocolVersion:
        return ldap_set_option(session->ld, LDAP_OPT_PROTOCOL_VERSION, &v) == LDAP_OPT_SUCCESS
                   ? ldap::kSuccess
                   : ldap::kParamError;
    case kLdapOptSign:
        // Signing and sealing are only recorded here; they take effect at the next bind, through
        // the security properties it sets.
        session->sign = v != 0;
        return ldap::kSuccess;
    case kLdapOptEncrypt:
        session->encrypt = v != 0;
        return ldap::kSuccess;
    default:
        return ldap::kParamError;
    }
}

ResultCode LdapGetOption(LdapSession* session, int option, void* value)
{
    if (!session || !value)
        return ldap::kParamError;
    int* out = static_cast<int*>(value);
    switch (option) {
    case kLdapOptProtocolVersion:
        return ldap_get_option(session->ld, LDAP_OPT_PROTOCOL_VERSION, out) == LDAP_OPT_SUCCESS
                   ? ldap::kSuccess
                   : ldap::kParamError;
    case kLdapOptSign:
        *out = session->sign ? 1 : 0;
        return ldap::kSuccess;
    case kLdapOptEncrypt:
        *out = session->encrypt ? 1 : 0;
        return ldap::kSuccess;
    default:
        return ldap::kParamError;
    }
}

ResultCode LdapBindSA(LdapSession* session, const char* dn, const char* credentials,
                      std::uint32_t method)
{
    if (!session)
        return ldap::kParamError;
    // Both accepted methods lead to the same Kerberos SASL bind.
    if (method != kLdapAuthNtlm && method != kLdapAuthNegotiate)
        return ldap::kAuthUnknown;
    // Only the running user's own identity binds: no name, no password.
    if ((dn && *dn) || credentials)
        return ldap::kParamError;
    return ldapcore::BindNegotiate(session);
}

ResultCode LdapUnbind(LdapSession* session)
{
    if (!session)
        return ldap::kParamError;
    // The session is freed, so the pointer must not be used afterwards.
    ldapcore::Close(session);
    return ldap::kSuccess;
}

bool LdapIsConfidential(LdapSession* session)
{
    if (!session || !session->ld)
        return false;
    if (ldap_tls_inplace(session->ld))
        return true;
    ber_len_t ssf = 0;
    if (ldap_get_option(session->ld, LDAP_OPT_X_SASL_SSF, &ssf) != LDAP_OPT_SUCCESS)
        return false;
    // A SASL security strength of 56 or more counts as sealed; signing alone asks for a strength
    // of 1, which gives false.
    return ssf >= 56;
}

ResultCode LdapSearchSA(LdapSession* session, const char* base, int scope, const char* filter,
                        const char* const* attributes, int attributesOnly, LdapMessage** result)
{
    if (!result)
        return ldap::kParamError;
    LDAPMessage* answer = nullptr;
    // A null session makes Search return kParamError. An answer can come back together with an
    // error code, so the caller frees *result whatever the code.
    const ResultCode rc = ldapcore::Search(session, Wire(base), scope, Wire(filter),
                                           WireList(attributes), attributesOnly != 0, &answer);
    *result = Ours(answer);
    return rc;
}

LdapPage* LdapSearchInitPageA(LdapSession* session, const char* base, int scope,
                              const char* filter, const char* const* attributes,
                              int attributesOnly, std::uint32_t pageSize)
{
    if (!session || !session->ld)
        return nullptr;
    // No request is sent yet; the first LdapGetNextPageS sends it. The caller owns the page until
    // LdapSearchAbandonPage.
    auto* page = new LdapPage;
    page->base = Wire(base);
    page->scope = scope;
    page->filter = Wire(filter);
    page->attributes = WireList(attributes);
    page->attributesOnly = attributesOnly != 0;
    // A page size of 0 falls back to 1000.
    page->pageSize = pageSize == 0 ? 1000 : static_cast<int>(pageSize);
    return page;
}

ResultCode LdapGetNextPageS(LdapSession* session, LdapPage* page, LdapMessage** result)
{
    if (!result)
        return ldap::kParamError;
    *result = nullptr;
    if (!session || !session->ld || !page)
        return ldap::kParamError;
    // Once done, further calls send nothing.
    if (page->done)
        return ldap::kNoResultsReturned;
    LDAPMessage* answer = nullptr;
    const ResultCode rc = SearchPage(session, page, page->pageSize, &answer);
    *result = Ours(answer);
    // A server that ignores paging sends everything at once, without a cookie.
    if (rc != ldap::kSuccess || !answer || !TakeCookie(session->ld, answer, page->cookie))
        page->done = true;
    // The last page is still returned with success; only the following call reports
    // kNoResultsReturned.
    return rc;
}

ResultCode LdapSearchAbandonPage(LdapSession* session, LdapPage* page)
{
    if (!page)
        return ldap::kParamError;
    // Only a search the server still holds, one with a cookie and not done, is abandoned over the
    // wire.
    if (!page->done && page->cookie && session && session->ld) {
        // A page size of 0 tells the server to drop the search.
        LDAPMessage* answer = nullptr;
        SearchPage(session, page, 0, &answer);
        ldap_msgfree(answer);
    }
    if (page->cookie)
        ber_bvfree(page->cookie);
    // The page is deleted in every case, so it must not be used afterwards.
    delete page;
    return ldap::kSuccess;
}

LdapMessage* LdapFirstEntry(LdapSession* session, LdapMessage* result)
{
    if (!session || !result)
        return nullptr;
    // Entries live inside the result message and are freed with it, not one by one.
    return Ours(ldap_first_entry(session->ld, Native(result)));
}

LdapMessage* LdapNextEntry(LdapSession* session, LdapMessage* entry)
{
    if (!session || !entry)
        return nullptr;
    return Ours(ldap_next_entry(session->ld, Native(entry)));
}

std::string LdapGetDnA(LdapSession* session, LdapMessage* entry)
{
    if (!session || !entry)
        return {};
    char* dn = ldap_get_dn(session->ld, Native(entry));
    std::string text = dn ? std::string(dn) : std::string();
    // The library's string is copied into text before being freed.
    ldap_memfree(dn);
    return text;
}

ResultCode LdapMsgFree(LdapMessage* result)
{
    // Null is accepted, and the result is always kSuccess.
    if (result)
        ldap_msgfree(Native(result));
    return ldap::kSuccess;
}

} // namespace platform
