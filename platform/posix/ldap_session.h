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
};

namespace ldapcore {

constexpr int kNetworkTimeoutSeconds = 10;

// OpenLDAP's codes in the Windows client's numbering.
ResultCode MapCode(int openldapCode);

// host may list several hosts separated by blanks. Null when the host cannot
// form a URL.
LdapSession* Open(const std::string& hostUtf8, std::uint16_t port);
// SASL bind with the caller's Kerberos identity: GSS-SPNEGO, else GSSAPI.
ResultCode BindNegotiate(LdapSession* session);
void Close(LdapSession* session);

// attributes empty: all of them. The answer may hold entries also on failure.
ResultCode Search(LdapSession* session, const std::string& base, int scope,
                  const std::string& filter, const std::vector<std::string>& attributes,
                  bool attributesOnly, LDAPMessage** result);

// The server's diagnostic message of the last operation.
std::string DiagnosticMessage(LdapSession* session);

// RFC 4515 escaping of an assertion value.
std::string EscapeFilterValue(const std::string& value);

} // namespace ldapcore

// The domain locator behind NetGetDCName: the controller's host name, UTF-8.
ResultCode LocatePrimaryDc(const std::string& domainUtf8, std::string& hostUtf8);

} // namespace platform
