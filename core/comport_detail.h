#pragma once
// Shared by the serial back ends only (not part of the serial interface).
#include "comport.h"

#include <string>

namespace comport_detail {

// The calling thread's LastComOpenError(): cleared as an open starts, set by
// the failure that ends it.
void clearOpenFailure();
void noteOpenFailure(ComOpenFailure kind, int systemCode, std::string systemText);

} // namespace comport_detail
