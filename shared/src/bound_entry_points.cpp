/*
 * Binds three system entry points by name at their first call. Each function keeps one static
 * LazyEntryPoint for its library and symbol, and Bound turns a failed binding into Vesk::Error, so
 * a caller gets either a usable address or a message text, never a null address.
 */
#include "bound_entry_points.h"

namespace Utils::detail {

// Process-wide cache of bound addresses, without locking: everything runs on
// the user-interface thread.
platform::NetGetDCNameFn BoundNetGetDCName()
{
    static platform::LazyEntryPoint entry(platform::ProcessModuleLoader(), "netapi32.dll",
                                          "NetGetDCName");
    return Bound<platform::NetGetDCNameFn>(entry);
}

platform::DsEnumerateDomainTrustsFn BoundDsEnumerateDomainTrusts()
{
    static platform::LazyEntryPoint entry(platform::ProcessModuleLoader(), "netapi32.dll",
                                          "DsEnumerateDomainTrustsW");
    return Bound<platform::DsEnumerateDomainTrustsFn>(entry);
}

platform::ADsGetObjectFn BoundADsGetObject()
{
    static platform::LazyEntryPoint entry(platform::ProcessModuleLoader(), "activeds.dll",
                                          "ADsGetObject");
    return Bound<platform::ADsGetObjectFn>(entry);
}

} // namespace Utils::detail
