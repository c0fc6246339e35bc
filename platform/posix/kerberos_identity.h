#pragma once

// What the Kerberos configuration and the user's credential cache tell about
// the running user's domain identity.

#include <string>

namespace platform::kerberos {

// The configured default realm, or empty.
std::string DefaultRealm();

// The default principal of the credential cache (KRB5CCNAME or the default
// cache) split into its name and realm; false when there is none.
bool DefaultPrincipal(std::string& name, std::string& realm);

// True when the credential cache holds a ticket that has not expired yet.
bool HasValidCredentials();

} // namespace platform::kerberos
