/*
 * Escapes a value for an LDAP search filter: asterisk, parentheses, backslash and NUL become a
 * backslash plus two lowercase hex digits, so '*' becomes \2a.
 */
#include "platform/ldap_filter.h"

namespace platform {

std::string EscapeFilterValue(std::string_view value)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : value) {
        if (c == '*' || c == '(' || c == ')' || c == '\\' || c == 0) {
            out += '\\';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace platform
