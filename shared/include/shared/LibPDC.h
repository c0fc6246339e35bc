#pragma once

// Unit LibPDC: the console's controller lookup, which turns every failure into an error.

#include "shared/Utils.h"

namespace LibPDC {

// Name is emptied first; every failure raises Vesk::Error.
void PrimaryDomainController(const QString& domainName, QString& name);

// Returns for 0; raises Vesk::Error with the code's message otherwise.
void PdcErrorText(Utils::ResultCode code);

} // namespace LibPDC
