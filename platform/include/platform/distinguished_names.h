#pragma once

// Distinguished names (RFC 4514), taken apart and put together by libldap, which knows
// every escape ("CN=Martin\, Anne", "\C3\A9", '+' between values). Texts are UTF-8.

#include <string>
#include <string_view>
#include <vector>

namespace platform::dn {

// One attribute of a relative name, its value unescaped.
struct Attribute {
    std::string type;
    std::string value;
};
// A relative name: usually one attribute, several when joined by '+'.
using Rdn = std::vector<Attribute>;

// The relative names of dn, the entry's own first. False when dn is not a distinguished name
// (an empty dn is one, with no relative names).
bool Split(std::string_view dn, std::vector<Rdn>& rdns);
// The relative names put back together, escaped where needed; UTF-8 letters stay as they are.
std::string Join(const std::vector<Rdn>& rdns);
// The DNS name a naming context stands for: its DC values joined by full stops
// (DC=corp,DC=example,DC=test gives corp.example.test); empty when dn is not a DN.
std::string DnsName(std::string_view dn);

} // namespace platform::dn
