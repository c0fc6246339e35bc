/*
 * Binds entry points at run time by name. FormatIndexed builds the BindError messages by putting
 * the Nth argument in place of each "%N:s" marker. LazyEntryPoint::Address asks the loader for an
 * already loaded library and loads it otherwise. It then looks up the entry and caches the address
 * only after both steps succeed, so a failure throws and the next call tries again.
 */
#include "platform/module_loader.h"

namespace platform {

std::string FormatIndexed(const std::string& pattern, std::initializer_list<std::string> args)
{
    std::string out;
    out.reserve(pattern.size() + 32);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // "%N:s": N is one digit here, which is all our messages use.
        if (pattern[i] == '%' && i + 3 < pattern.size() && pattern[i + 1] >= '0'
            && pattern[i + 1] <= '9' && pattern[i + 2] == ':' && pattern[i + 3] == 's') {
            const std::size_t index = static_cast<std::size_t>(pattern[i + 1] - '0');
            // An index past the arguments drops the marker: "%2:s" with two arguments yields
            // nothing in its place.
            if (index < args.size())
                out += *(args.begin() + index);
            // Skips the digit, the colon and the 's'; the loop's ++i then steps past the '%'. With
            // "Library not found: %0:s" and {"x.dll"} the result is "Library not found: x.dll".
            i += 3;
            continue;
        }
        out += pattern[i];
    }
    return out;
}

LazyEntryPoint::LazyEntryPoint(ModuleLoader& loader, std::string library, std::string entry)
    : loader_(loader), library_(std::move(library)), entry_(std::move(entry))
{
}

ProcAddress LazyEntryPoint::Address()
{
    if (cached_)
        return cached_;
    ModuleHandle module = loader_.GetModuleHandle(library_.c_str());
    if (!module)
        module = loader_.LoadLibrary(library_.c_str());
    if (!module)
        throw BindError(FormatIndexed(kLibraryNotFound, {library_}));
    ProcAddress address = loader_.GetProcAddress(module, entry_.c_str());
    if (!address)
        throw BindError(FormatIndexed(kFunctionNotFound, {library_, entry_}));
    cached_ = address;
    return cached_;
}

} // namespace platform
