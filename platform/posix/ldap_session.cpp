#include "ldap_session.h"

#include "kerberos_identity.h"
#include "platform/cancellation.h"

#include <sasl/sasl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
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

// How often a wait looks at the cancel flag.
constexpr long kCancelPollMicroseconds = 100'000;

// A sealed answer is unwrapped a whole packet at a time, and the library reads
// the rest of a packet it has begun without a limit of its own: a server that
// stops in the middle of one would hold the read, and the thread, for good.
// Each read gives up after a slice instead; the library then waits on, and the
// waits here keep their deadline and their cancel.
int BoundEachRead(LDAP*, Sockbuf* sb, LDAPURLDesc*, sockaddr*, ldap_conncb*)
{
    ber_socket_t fd = -1;
    if (ber_sockbuf_ctrl(sb, LBER_SB_OPT_GET_FD, &fd) == 1 && fd >= 0) {
        timeval slice {0, kCancelPollMicroseconds};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice);
    }
    return LDAP_SUCCESS;
}

void NothingToUndo(LDAP*, Sockbuf*, ldap_conncb*) {}

ldap_conncb kBoundReads {BoundEachRead, NothingToUndo, nullptr};

bool WorthAnotherMechanism(ResultCode rc)
{
    return rc != ldap::kServerDown && rc != ldap::kConnectError && rc != ldap::kTimeout
           && rc != ldap::kUserCancelled && rc != ldap::kSuccess;
}

// One SASL bind with mechanism, each step's answer waited for within the limits.
ResultCode SaslBind(LdapSession* session, const char* mechanism)
{
    LDAPMessage* answer = nullptr;
    const char* chosen = nullptr;
    int msgid = -1;
    for (;;) {
        const int rc = ldap_sasl_interactive_bind(session->ld, nullptr, mechanism, nullptr,
                                                  nullptr, LDAP_SASL_QUIET, AnswerPrompts,
                                                  nullptr, answer, &chosen, &msgid);
        ldap_msgfree(answer);
        answer = nullptr;
        if (rc != LDAP_SASL_BIND_IN_PROGRESS)
            return MapCode(rc);
        if (const ResultCode waited = WaitForAnswer(session, msgid, &answer, false);
            waited != ldap::kSuccess)
            return waited;
    }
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
    // Whatever still waits synchronously inside the library gives up too.
    timeval operation {kOperationTimeoutSeconds, 0};
    ldap_set_option(ld, LDAP_OPT_TIMEOUT, &operation);
    ldap_set_option(ld, LDAP_OPT_CONNECT_CB, &kBoundReads);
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
    session->noCredentials = false;
    ResultCode rc = ldap::kAuthUnknown;
    for (const char* mechanism : {"GSS-SPNEGO", "GSSAPI"}) {
        // GSS-SPNEGO always seals whatever the properties ask; a session that
        // asked for less than sealing gets what it asked for through GSSAPI.
        if (!session->encrypt && std::strcmp(mechanism, "GSS-SPNEGO") == 0)
            continue;
        rc = SaslBind(session, mechanism);
        if (!WorthAnotherMechanism(rc))
            break;
    }
    // The mechanisms fail alike without a ticket; say which failure it was.
    if (WorthAnotherMechanism(rc) && !kerberos::HasValidCredentials())
        session->noCredentials = true;
    return rc;
}

ResultCode WaitForAnswer(LdapSession* session, int msgid, LDAPMessage** result,
                         bool abandonOnFailure)
{
    *result = nullptr;
    if (msgid < 0)
        return MapCode(LDAP_PARAM_ERROR);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(kOperationTimeoutSeconds);
    ResultCode rc = ldap::kSuccess;
    for (;;) {
        if (CancelRequested()) {
            rc = ldap::kUserCancelled;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            rc = ldap::kTimeout;
            break;
        }
        const long slice = std::min<long>(kCancelPollMicroseconds, static_cast<long>(left.count()));
        timeval wait {slice / 1'000'000, slice % 1'000'000};
        const int got = ldap_result(session->ld, msgid, LDAP_MSG_ALL, &wait, result);
        if (got > 0)
            return ldap::kSuccess;
        if (got < 0) {
            int err = LDAP_SERVER_DOWN;
            ldap_get_option(session->ld, LDAP_OPT_RESULT_CODE, &err);
            ldap_msgfree(*result);
            *result = nullptr;
            return MapCode(err == LDAP_SUCCESS ? LDAP_SERVER_DOWN : err);
        }
    }
    if (abandonOnFailure)
        ldap_abandon_ext(session->ld, msgid, nullptr, nullptr);
    return rc;
}

ResultCode AnswerCode(LdapSession* session, LDAPMessage* answer)
{
    int err = LDAP_SUCCESS;
    const int rc = ldap_parse_result(session->ld, answer, &err, nullptr, nullptr, nullptr,
                                     nullptr, 0);
    return MapCode(rc == LDAP_SUCCESS ? err : rc);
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
                  bool attributesOnly, LDAPMessage** result, LDAPControl** controls)
{
    *result = nullptr;
    if (!session || !session->ld)
        return ldap::kParamError;
    std::vector<char*> names;
    for (const std::string& a : attributes)
        names.push_back(const_cast<char*>(a.c_str()));
    names.push_back(nullptr);
    // The server is asked to keep to the same limit.
    timeval limit {kOperationTimeoutSeconds, 0};
    int msgid = -1;
    const int sent = ldap_search_ext(session->ld, base.c_str(), scope,
                                     filter.empty() ? nullptr : filter.c_str(),
                                     attributes.empty() ? nullptr : names.data(),
                                     attributesOnly ? 1 : 0, controls, nullptr, &limit, 0, &msgid);
    if (sent != LDAP_SUCCESS)
        return MapCode(sent);
    if (const ResultCode rc = WaitForAnswer(session, msgid, result); rc != ldap::kSuccess)
        return rc;
    return AnswerCode(session, *result);
}

ResultCode Modify(LdapSession* session, const std::string& dn, LDAPMod** mods)
{
    if (!session || !session->ld)
        return ldap::kParamError;
    int msgid = -1;
    const int sent = ldap_modify_ext(session->ld, dn.c_str(), mods, nullptr, nullptr, &msgid);
    if (sent != LDAP_SUCCESS)
        return MapCode(sent);
    LDAPMessage* answer = nullptr;
    const ResultCode rc = WaitForAnswer(session, msgid, &answer);
    const ResultCode code = rc == ldap::kSuccess ? AnswerCode(session, answer) : rc;
    ldap_msgfree(answer);
    return code;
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

} // namespace platform::ldapcore
