/*
 * Converts distinguished names between text and a list of relative names through libldap's LDAPv3
 * parser and printer, and derives a DNS domain name from the dc components. Split and Join each
 * deal in libldap's nested, null-terminated arrays: Split copies every attribute out before the
 * parsed tree is freed, and Join points libldap's structures at the caller's strings, so those
 * pointers live only for the call.
 */
#include "platform/distinguished_names.h"

#include "platform/ascii_case.h"

#include <ldap.h>

#include <memory>

namespace platform::dn {
namespace {

// Deleter for unique_ptr, so the parsed tree is released with ldap_dnfree on every return path.
struct DnFree {
    void operator()(LDAPDN dn) const { ldap_dnfree(dn); }
};

std::string Text(const berval& value) { return std::string(value.bv_val, value.bv_len); }

berval Value(const std::string& text)
{
    return berval { static_cast<ber_len_t>(text.size()), const_cast<char*>(text.data()) };
}

} // namespace

bool Split(std::string_view dn, std::vector<Rdn>& rdns)
{
    // Cleared first, so a parse failure leaves the caller an empty list.
    rdns.clear();
    std::string copy(dn);
    berval text = Value(copy);
    LDAPDN parsed = nullptr;
    if (ldap_bv2dn(&text, &parsed, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS)
        return false;
    const std::unique_ptr<LDAPRDN, DnFree> owner(parsed);
    // An empty DN can parse to a null tree; the null check then yields an empty list and true.
    for (int i = 0; parsed && parsed[i]; ++i) {
        Rdn rdn;
        for (int j = 0; parsed[i][j]; ++j)
            rdn.push_back({ Text(parsed[i][j]->la_attr), Text(parsed[i][j]->la_value) });
        rdns.push_back(std::move(rdn));
    }
    return true;
}

std::string Join(const std::vector<Rdn>& rdns)
{
    // libldap's own structures, pointing into rdns for the texts.
    std::vector<std::vector<LDAPAVA>> avas(rdns.size());
    std::vector<std::vector<LDAPAVA*>> avaPointers(rdns.size());
    std::vector<LDAPRDN> rdnPointers;
    for (std::size_t i = 0; i < rdns.size(); ++i) {
        for (const Attribute& attribute : rdns[i]) {
            LDAPAVA ava {};
            ava.la_attr = Value(attribute.type);
            ava.la_value = Value(attribute.value);
            ava.la_flags = LDAP_AVA_STRING;
            avas[i].push_back(ava);
        }
        // Pointers are taken only after avas[i] is complete, since a later push_back could move
        // its elements.
        for (LDAPAVA& ava : avas[i])
            avaPointers[i].push_back(&ava);
        avaPointers[i].push_back(nullptr);
        rdnPointers.push_back(avaPointers[i].data());
    }
    rdnPointers.push_back(nullptr);
    char* text = nullptr;
    if (ldap_dn2str(rdnPointers.data(), &text, LDAP_DN_FORMAT_LDAPV3 | LDAP_DN_PRETTY) != LDAP_SUCCESS)
        return {};
    std::string out = text ? text : "";
    ldap_memfree(text);
    return out;
}

std::string DnsName(std::string_view dn)
{
    std::vector<Rdn> rdns;
    if (!Split(dn, rdns))
        return {};
    std::string dns;
    for (const Rdn& rdn : rdns) {
        // Only single-valued dc components count, their type compared without case and their
        // values kept as written: "CN=Bob,DC=Corp,DC=example" gives "Corp.example".
        if (rdn.size() != 1 || AsciiLower(rdn.front().type) != "dc")
            continue;
        if (!dns.empty())
            dns += '.';
        dns += rdn.front().value;
    }
    return dns;
}

} // namespace platform::dn
