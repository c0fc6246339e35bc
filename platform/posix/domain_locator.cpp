// Finding the primary domain controller: the domain's name, then its SRV record.

#include "ldap_session.h"
#include "platform/ascii_case.h"
#include "kerberos_identity.h"

#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace platform {
namespace {

// The first search-list entry when it is set and non-empty, otherwise the resolver's default
// domain name.
std::string ResolverSearchDomain(res_state state)
{
    if (state->dnsrch[0] && *state->dnsrch[0])
        return state->dnsrch[0];
    return state->defdname;
}

// The part of the host name after its first dot: "build7.corp.example" gives "corp.example", and a
// name without a dot gives empty.
std::string HostDomain()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    const char* dot = std::strchr(name, '.');
    return dot ? std::string(dot + 1) : std::string();
}

// The target of the best SRV record (lowest priority, then highest weight).
bool SrvTarget(res_state state, const std::string& name, std::string& target)
{
    unsigned char answer[NS_PACKETSZ * 4];
    const int length = res_nquery(state, name.c_str(), ns_c_in, ns_t_srv, answer, sizeof answer);
    if (length <= 0)
        return false;
    ns_msg message;
    if (ns_initparse(answer, length, &message) != 0)
        return false;
    int bestPriority = INT_MAX;
    int bestWeight = -1;
    for (int i = 0; i < ns_msg_count(message, ns_s_an); ++i) {
        ns_rr rr;
        // At least seven bytes: priority, weight and port take six, and the target name needs one
        // more.
        if (ns_parserr(&message, ns_s_an, i, &rr) != 0 || ns_rr_type(rr) != ns_t_srv
            || ns_rr_rdlen(rr) < 7)
            continue;
        const unsigned char* rdata = ns_rr_rdata(rr);
        const int priority = ns_get16(rdata);
        const int weight = ns_get16(rdata + 2);
        char host[NS_MAXDNAME] = {};
        // The target name starts after the six bytes of priority, weight and port.
        if (dn_expand(ns_msg_base(message), ns_msg_end(message), rdata + 6, host, sizeof host) < 0)
            continue;
        if (!*host || std::strcmp(host, ".") == 0)
            continue; // "service not offered here"
        // Records (10,5,a), (0,1,b) and (0,9,c) pick c: priority 0 beats 10, then weight 9 beats
        // 1; a tie in both keeps the first seen.
        if (priority < bestPriority || (priority == bestPriority && weight > bestWeight)) {
            bestPriority = priority;
            bestWeight = weight;
            target = host;
        }
    }
    if (!target.empty() && target.back() == '.')
        target.pop_back();
    return !target.empty();
}

} // namespace

ResultCode LocatePrimaryDc(const std::string& domainUtf8, std::string& hostUtf8)
{
    struct __res_state state;
    std::memset(&state, 0, sizeof state);
    if (res_ninit(&state) != 0)
        return win32::kNoSuchDomain;
    // Fallbacks in order: the argument, the lowercased Kerberos default realm, the resolver's
    // search domain, then the host's own domain.
    std::string domain = domainUtf8;
    if (domain.empty())
        domain = AsciiLower(kerberos::DefaultRealm());
    if (domain.empty())
        domain = ResolverSearchDomain(&state);
    if (domain.empty())
        domain = HostDomain();
    // Trailing dots are stripped and one is added back below, so the query is an absolute name:
    // "corp.example." queries "_ldap._tcp.pdc._msdcs.corp.example.".
    while (!domain.empty() && domain.back() == '.')
        domain.pop_back();
    // No domain from any source gives kNoSuchDomain; a domain without a usable SRV answer gives
    // kDcNotFound, and hostUtf8 is written only on success.
    ResultCode rc = win32::kNoSuchDomain;
    if (!domain.empty()) {
        std::string target;
        rc = SrvTarget(&state, "_ldap._tcp.pdc._msdcs." + domain + ".", target)
                 ? win32::kSuccess
                 : win32::kDcNotFound;
        if (rc == win32::kSuccess)
            hostUtf8 = target;
    }
    res_nclose(&state);
    return rc;
}

} // namespace platform
