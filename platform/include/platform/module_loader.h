#pragma once

// Run-time binding of entry points: a loader that finds libraries and entry
// points by name, and a lazy binder that caches what it found.

#include <cstdint>
#include <initializer_list>

#include <stdexcept>
#include <string>

namespace platform {

using ModuleHandle = void*;
using ProcAddress = void (*)();

class ModuleLoader {
public:
    virtual ~ModuleLoader() = default;
    // The library if it is loaded already, else null.
    virtual ModuleHandle GetModuleHandle(const char* name) = 0;
    virtual ModuleHandle LoadLibrary(const char* name) = 0;
    virtual ProcAddress GetProcAddress(ModuleHandle module, const char* name) = 0;
    virtual bool FreeLibrary(ModuleHandle module) = 0;
};

// This process's loader: it knows our own in-process providers ("netapi32.dll",
// "activeds.dll"); library names match in any letter case, entry names exactly.
ModuleLoader& ProcessModuleLoader();

// A failed binding; what() is the message text, already filled in.
class BindError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fills "%0:s", "%1:s" … of pattern with the arguments.
std::string FormatIndexed(const std::string& pattern, std::initializer_list<std::string> args);

constexpr const char* kLibraryNotFound = "Library not found: %0:s";
constexpr const char* kFunctionNotFound = "Function not found: %0:s.%1:s";

// One entry point bound at its first use: the library is taken if loaded,
// else loaded (and kept); a failure raises BindError and leaves the cache
// empty, so the next call tries again.
class LazyEntryPoint {
public:
    LazyEntryPoint(ModuleLoader& loader, std::string library, std::string entry);
    ProcAddress Address();
    template <class Fn>
    Fn As()
    {
        return reinterpret_cast<Fn>(Address());
    }

private:
    ModuleLoader& loader_;
    const std::string library_;
    const std::string entry_;
    ProcAddress cached_ = nullptr;
};

} // namespace platform
