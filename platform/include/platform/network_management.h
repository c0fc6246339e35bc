#pragma once

// Stand-ins for the network management entry points of "netapi32.dll": the
// domain locator and the primary-domain enumeration. Buffers they return are
// released with NetApiBufferFree.

#include "platform/result_codes.h"

#include <cstdint>

namespace platform {

// Two backslashes and the primary domain controller's host name. The domain
// is domainName, else the Kerberos default realm in lower case, else the
// resolver's search domain, else the host name's domain; the controller is the
// target of its SRV record _ldap._tcp.pdc._msdcs.<domain>. kNoSuchDomain when
// no domain is known, kDcNotFound when no controller answers to the name.
// serverName must be absent or empty: the lookup is always local.
ResultCode NetGetDCName(const char16_t* serverName, const char16_t* domainName,
                        char16_t** buffer);

ResultCode NetApiBufferFree(void* buffer);

constexpr std::uint32_t kDsDomainInForest = 0x0001;
constexpr std::uint32_t kDsDomainTreeRoot = 0x0004;
constexpr std::uint32_t kDsDomainPrimary = 0x0008;
constexpr std::uint32_t kDsDomainNativeMode = 0x0010;
constexpr std::uint32_t kTrustTypeUplevel = 2;

struct DsDomainTrusts {
    char16_t* netbiosDomainName = nullptr;
    char16_t* dnsDomainName = nullptr;
    std::uint32_t flags = 0;
    std::uint32_t parentIndex = 0;
    std::uint32_t trustType = 0;
    std::uint32_t trustAttributes = 0;
};

// The primary domain of serverName (empty or absent: our own controller),
// asked over LDAP with the caller's Kerberos identity: the rootDSE's naming
// context gives the DNS name, its crossRef the NetBIOS name. Only
// kDsDomainPrimary is answered; other flags give no records.
ResultCode DsEnumerateDomainTrusts(const char16_t* serverName, std::uint32_t flags,
                                   DsDomainTrusts** domains, std::uint32_t* domainCount);

// Entry-point types, as the run-time binder hands them out.
using NetGetDCNameFn = ResultCode (*)(const char16_t*, const char16_t*, char16_t**);
using NetApiBufferFreeFn = ResultCode (*)(void*);
using DsEnumerateDomainTrustsFn = ResultCode (*)(const char16_t*, std::uint32_t,
                                                 DsDomainTrusts**, std::uint32_t*);

} // namespace platform
