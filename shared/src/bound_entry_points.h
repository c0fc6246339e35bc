#pragma once

// The system entry points both programs bind at their first use, and the
// console's own controller lookup with its loader made explicit.

#include "shared/Error.h"

#include "platform/directory_objects.h"
#include "platform/module_loader.h"
#include "platform/network_management.h"

#include <QString>

namespace Utils::detail {

// The bound address, or Vesk::Error with the binder's message.
template <class Fn>
Fn Bound(platform::LazyEntryPoint& entry)
{
    try {
        return entry.As<Fn>();
    } catch (const platform::BindError& e) {
        throw Vesk::Error(QString::fromUtf8(e.what()));
    }
}

platform::NetGetDCNameFn BoundNetGetDCName();
platform::DsEnumerateDomainTrustsFn BoundDsEnumerateDomainTrusts();
platform::ADsGetObjectFn BoundADsGetObject();

} // namespace Utils::detail

namespace LibPDC::detail {

// The console's lookup through the given loader (the process's one in use).
void PrimaryDomainController(platform::ModuleLoader& loader, const QString& domainName,
                             QString& name);

} // namespace LibPDC::detail
