#pragma once

// RFC 4515 escaping of a value put into a search filter: '*', '(', ')', '\' and NUL become
// \2a, \28, \29, \5c and \00, so that outside text cannot change the filter's structure.
// Other bytes (UTF-8 letters included) stay as they are.

#include <string>
#include <string_view>

namespace platform {

std::string EscapeFilterValue(std::string_view value);

} // namespace platform
