/*
 * GetModuleHandle and LoadLibrary hand back the loader itself as the handle when the name matches
 * library, ignoring case; GetModuleHandle also needs loaded. GetProcAddress answers from exports
 * whatever the handle, and FreeLibrary always reports success. Each call bumps its counter, which
 * the tests compare afterwards.
 */
#pragma once

// A loader with one library whose entry points the test chooses, counting
// what is asked of it.

#include "platform/module_loader.h"

#include <strings.h>

#include <map>
#include <string>

class FakeLoader : public platform::ModuleLoader {
public:
    std::string library = "netapi32.dll";
    bool loaded = false; // already in the process
    std::map<std::string, platform::ProcAddress> exports;
    int moduleHandleCalls = 0;
    int loadCalls = 0;
    int procCalls = 0;
    int freeCalls = 0;

    platform::ModuleHandle GetModuleHandle(const char* name) override
    {
        ++moduleHandleCalls;
        return loaded && Matches(name) ? this : nullptr;
    }
    platform::ModuleHandle LoadLibrary(const char* name) override
    {
        ++loadCalls;
        return Matches(name) ? this : nullptr;
    }
    platform::ProcAddress GetProcAddress(platform::ModuleHandle, const char* name) override
    {
        ++procCalls;
        const auto it = exports.find(name);
        return it == exports.end() ? nullptr : it->second;
    }
    bool FreeLibrary(platform::ModuleHandle) override
    {
        ++freeCalls;
        return true;
    }

private:
    bool Matches(const char* name) const
    {
        // An empty library matches no name, which is how a test makes the library missing.
        return !library.empty() && strcasecmp(name, library.c_str()) == 0;
    }
};
