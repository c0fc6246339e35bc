#pragma once

// The LDAP session behind the Windows-shaped client, with UTF-8 entry points
// for the layers of this platform that speak UTF-8 themselves.

#include "platform/ldap_client.h"

#include <ldap.h>

#include <string>
#include <vector>

namespace platform {

struct LdapSession {
    LDAP* ld = nullptr;
    bool encrypt = true;
    bool sign = true;
    // The last bind failed because the user has no valid Kerberos ticket.
    bool noCredentials = false;
};

namespace ldapcore {

// The time limits of every directory operation: connecting to a server, and
// the whole answer to each request (bind step, search page, read, modify).
constexpr int kNetworkTimeoutSeconds = 10;
constexpr int kOperationTimeoutSeconds = 30;

// OpenLDAP's codes in the Windows client's numbering.
ResultCode MapCode(int openldapCode);

// host may list several hosts separated by blanks. Null when the host cannot
// form a URL.
LdapSession* Open(const std::string& hostUtf8, std::uint16_t port);
// SASL bind with the caller's Kerberos identity: GSS-SPNEGO, else GSSAPI.
ResultCode BindNegotiate(LdapSession* session);
void Close(LdapSession* session);

// Waits for the whole answer to msgid. kTimeout once the operation time
// limit has passed, kUserCancelled as soon as this thread's cancel flag is
// set (platform/cancellation.h); the request is then abandoned, unless told
// not to (a bind cannot be abandoned: its connection is closed instead).
// kSuccess when *result holds the answer, whose own code is still to parse.
ResultCode WaitForAnswer(LdapSession* session, int msgid, LDAPMessage** result,
                         bool abandonOnFailure = true);

// The code of an answer (LDAP_RES_SEARCH_RESULT or the like), mapped.
ResultCode AnswerCode(LdapSession* session, LDAPMessage* answer);

// attributes empty: all of them. The answer may hold entries also on failure.
// controls: request controls, or null.
ResultCode Search(LdapSession* session, const std::string& base, int scope,
                  const std::string& filter, const std::vector<std::string>& attributes,
                  bool attributesOnly, LDAPMessage** result, LDAPControl** controls = nullptr);

// One modify of dn, waited for within the limits.
ResultCode Modify(LdapSession* session, const std::string& dn, LDAPMod** mods);

// The server's diagnostic message of the last operation.
std::string DiagnosticMessage(LdapSession* session);


} // namespace ldapcore

// The domain locator behind NetGetDCName: the controller's host name, UTF-8.
ResultCode LocatePrimaryDc(const std::string& domainUtf8, std::string& hostUtf8);

} // namespace platform
