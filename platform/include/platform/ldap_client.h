#pragma once

// The LDAP client, shaped like the Windows one, with result codes in the
// Windows client's numbering. Its 8-bit texts are UTF-8, what the directory
// itself speaks: a code page would lose every name outside it. Binds use the
// caller's Kerberos identity through SASL (GSS-SPNEGO, else GSSAPI) and
// require a sealed connection unless the session is told otherwise.
// Connecting gives up after 10 seconds, every answer (bind step, search page)
// after 30 seconds with kTimeout; an operation whose thread's cancel flag is
// set gives up at once with kUserCancelled (platform/cancellation.h).

#include "platform/result_codes.h"

#include <cstdint>
#include <string>

namespace platform {

struct LdapSession;  // one server, one connection
struct LdapMessage;  // an answer: entries and the result
struct LdapPage;     // a paged search in progress

constexpr int kLdapOptProtocolVersion = 0x11;
constexpr int kLdapOptSign = 0x95;    // value: int, non-zero to sign
constexpr int kLdapOptEncrypt = 0x96; // value: int, non-zero to seal (the default)

constexpr std::uint32_t kLdapAuthSimple = 0x80;
constexpr std::uint32_t kLdapAuthNegotiate = 0x486;
constexpr std::uint32_t kLdapAuthNtlm = 0x1086;

constexpr int kLdapScopeBase = 0;
constexpr int kLdapScopeOneLevel = 1;
constexpr int kLdapScopeSubtree = 2;

// Nothing is sent yet. An empty host means our own domain's controller.
// Null when no session could be created.
LdapSession* LdapInitA(const char* host, std::uint16_t port);
ResultCode LdapSetOption(LdapSession* session, int option, const void* value);
ResultCode LdapGetOption(LdapSession* session, int option, void* value);

// Negotiate and NTLM bind with the caller's own identity (dn and credentials
// must be absent); any other method gives kAuthUnknown. Without a valid
// Kerberos ticket the bind fails with kLocalError.
ResultCode LdapBindSA(LdapSession* session, const char* dn, const char* credentials,
                      std::uint32_t method);
ResultCode LdapUnbind(LdapSession* session);

// True when what goes over the session is encrypted: a SASL security layer of
// at least 56 bits, or TLS.
bool LdapIsConfidential(LdapSession* session);

// attributes: null-terminated list, null for all; {"1.1", null} for none.
ResultCode LdapSearchSA(LdapSession* session, const char* base, int scope, const char* filter,
                        const char* const* attributes, int attributesOnly, LdapMessage** result);

// Paged searches (simple paged results control). The next page's call returns
// kNoResultsReturned once every page has been read; any other non-zero code
// ends the search, with the entries of that page still in result.
LdapPage* LdapSearchInitPageA(LdapSession* session, const char* base, int scope,
                              const char* filter, const char* const* attributes,
                              int attributesOnly, std::uint32_t pageSize);
ResultCode LdapGetNextPageS(LdapSession* session, LdapPage* page, LdapMessage** result);
ResultCode LdapSearchAbandonPage(LdapSession* session, LdapPage* page);

LdapMessage* LdapFirstEntry(LdapSession* session, LdapMessage* result);
LdapMessage* LdapNextEntry(LdapSession* session, LdapMessage* entry);
// The entry's DN, UTF-8.
std::string LdapGetDnA(LdapSession* session, LdapMessage* entry);
ResultCode LdapMsgFree(LdapMessage* result);

} // namespace platform
