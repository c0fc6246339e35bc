#pragma once

// Domains whose NetBIOS name this process has learnt from a controller, so
// that the down-level user name can use it.

#include <string>

namespace platform::known_domains {

void Remember(const std::string& dnsName, const std::string& netbiosName);
// The NetBIOS name of dnsName (any letter case), or empty.
std::string NetbiosNameOf(const std::string& dnsName);

} // namespace platform::known_domains
