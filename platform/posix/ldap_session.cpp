#include "ldap_session.h"

#include <sasl/sasl.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace platform::ldapcore {
namespace {

// Kerberos needs no prompts; any the mechanism asks for get their defaults.
int AnswerPrompts(LDAP*, unsigned, void*, void* prompts)
{
    for (auto* p = static_cast<sasl_interact_t*>(prompts); p && p->id != SASL_CB_LIST_END; ++p) {
        const char* value = p->defresult ? p->defresult : "";
        p->result = value;
        p->len = static_cast<unsigned>(std::strlen(value));
    }
    return LDAP_SUCCESS;
}

bool WorthAnotherMechanism(int rc)
{
    return rc != LDAP_SERVER_DOWN && rc != LDAP_CONNECT_ERROR && rc != LDAP_TIMEOUT
           && rc != LDAP_SUCCESS;
}

const char* SecurityProperties(const LdapSession* session)
{
    if (session->encrypt)
        return "minssf=56";
    if (session->sign)
        return "minssf=1,maxssf=1";
    return "maxssf=0";
}

} // namespace

ResultCode MapCode(int rc)
{
    if (rc >= 0)
        return static_cast<ResultCode>(rc);
    if (rc >= -17)
        return static_cast<ResultCode>(0x50 - rc);
    if (rc == -18) // still connecting
        return ldap::kConnectError;
    return ldap::kLocalError;
}

LdapSession* Open(const std::string& host, std::uint16_t port)
{
    std::ostringstream urls;
    std::istringstream hosts(host);
    std::string one;
    bool any = false;
    while (hosts >> one) {
        if (any)
            urls << ' ';
        // A bare IPv6 address needs its brackets in a URL.
        const bool ipv6 = std::count(one.begin(), one.end(), ':') >= 2 && one.front() != '[';
        const bool hasPort = one.find("]:") != std::string::npos
                             || (!ipv6 && one.front() != '[' && one.find(':') != std::string::npos);
        urls << "ldap://" << (ipv6 ? "[" + one + "]" : one);
        if (!hasPort)
            urls << ':' << port;
        any = true;
    }
    if (!any)
        return nullptr;
    LDAP* ld = nullptr;
    if (ldap_initialize(&ld, urls.str().c_str()) != LDAP_SUCCESS || !ld)
        return nullptr;
    const int version = LDAP_VERSION3;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    // Continuation references of a domain search point at other partitions:
    // they are not followed.
    ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    ldap_set_option(ld, LDAP_OPT_RESTART, LDAP_OPT_ON);
    timeval timeout {kNetworkTimeoutSeconds, 0};
    ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    auto* session = new LdapSession;
    session->ld = ld;
    return session;
}

ResultCode BindNegotiate(LdapSession* session)
{
    if (!session || !session->ld)
        return ldap::kParamError;
    const int secprops = ldap_set_option(session->ld, LDAP_OPT_X_SASL_SECPROPS,
                                         SecurityProperties(session));
    if (secprops != LDAP_OPT_SUCCESS)
        return ldap::kLocalError;
    int rc = LDAP_AUTH_UNKNOWN;
    for (const char* mechanism : {"GSS-SPNEGO", "GSSAPI"}) {
        // GSS-SPNEGO always seals whatever the properties ask; a session that
        // asked for less than sealing gets what it asked for through GSSAPI.
        if (!session->encrypt && std::strcmp(mechanism, "GSS-SPNEGO") == 0)
            continue;
        rc = ldap_sasl_interactive_bind_s(session->ld, nullptr, mechanism, nullptr, nullptr,
                                          LDAP_SASL_QUIET, AnswerPrompts, nullptr);
        if (!WorthAnotherMechanism(rc))
            break;
    }
    return MapCode(rc);
}

void Close(LdapSession* session)
{
    if (!session)
        return;
    if (session->ld)
        ldap_unbind_ext_s(session->ld, nullptr, nullptr);
    delete session;
}

ResultCode Search(LdapSession* session, const std::string& base, int scope,
                  const std::string& filter, const std::vector<std::string>& attributes,
                  bool attributesOnly, LDAPMessage** result)
{
    *result = nullptr;
    if (!session || !session->ld)
        return ldap::kParamError;
    std::vector<char*> names;
    for (const std::string& a : attributes)
        names.push_back(const_cast<char*>(a.c_str()));
    names.push_back(nullptr);
    const int rc = ldap_search_ext_s(session->ld, base.c_str(), scope,
                                     filter.empty() ? nullptr : filter.c_str(),
                                     attributes.empty() ? nullptr : names.data(),
                                     attributesOnly ? 1 : 0, nullptr, nullptr, nullptr, 0, result);
    return MapCode(rc);
}

std::string DiagnosticMessage(LdapSession* session)
{
    if (!session || !session->ld)
        return {};
    char* message = nullptr;
    ldap_get_option(session->ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &message);
    std::string text = message ? message : "";
    ldap_memfree(message);
    return text;
}

std::string EscapeFilterValue(const std::string& value)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : value) {
        if (c == '*' || c == '(' || c == ')' || c == '\\' || c == 0) {
            out += '\\';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace platform::ldapcore
