// The process's module loader: on this platform the "libraries" the programs
// bind at run time are our own providers, linked into the process.

#include "platform/directory_objects.h"
#include "platform/module_loader.h"
#include "platform/network_management.h"

#include <strings.h>

#include <array>
#include <cstring>

namespace platform {
namespace {

// One named entry point; a null name marks an unused slot.
struct Export {
    const char* name;
    ProcAddress address;
};

struct Module {
    const char* name;
    // Fixed at three slots; a module with fewer exports fills the rest with null entries.
    std::array<Export, 3> exports;
};

// The caller of GetProcAddress must cast the result back to the function's exact type.
template <class Fn>
ProcAddress Proc(Fn fn)
{
    return reinterpret_cast<ProcAddress>(fn);
}

const std::array<Module, 2>& Modules()
{
    static const std::array<Module, 2> modules = {{
        {"netapi32.dll",
         {{{"NetGetDCName", Proc(&NetGetDCName)},
           {"NetApiBufferFree", Proc(&NetApiBufferFree)},
           {"DsEnumerateDomainTrustsW", Proc(&DsEnumerateDomainTrusts)}}}},
        {"activeds.dll",
         {{{"ADsGetObject", Proc(&ADsGetObject)},
           {"ADsOpenObject", Proc(&ADsOpenObject)},
           {nullptr, nullptr}}}},
    }};
    return modules;
}

// Matches the whole name without case, so "NETAPI32.DLL" finds the same entry; a null or unknown
// name gives null.
const Module* Find(const char* name)
{
    if (!name)
        return nullptr;
    for (const Module& m : Modules())
        if (strcasecmp(m.name, name) == 0)
            return &m;
    return nullptr;
}

class InProcessLoader final : public ModuleLoader {
public:
    // Our providers are part of the process: loaded from the start.
    ModuleHandle GetModuleHandle(const char* name) override
    {
        // The handle is the address of the table entry, which GetProcAddress casts back.
        return const_cast<Module*>(Find(name));
    }
    ModuleHandle LoadLibrary(const char* name) override { return GetModuleHandle(name); }
    ProcAddress GetProcAddress(ModuleHandle module, const char* name) override
    {
        if (!module || !name)
            return nullptr;
        // Export names match with case, unlike module names.
        for (const Export& e : static_cast<const Module*>(module)->exports)
            if (e.name && std::strcmp(e.name, name) == 0)
                return e.address;
        return nullptr;
    }
    // Nothing is unloaded; any non-null handle reports success.
    bool FreeLibrary(ModuleHandle module) override { return module != nullptr; }
};

} // namespace

ModuleLoader& ProcessModuleLoader()
{
    // One loader shared by the whole process.
    static InProcessLoader loader;
    return loader;
}

} // namespace platform
