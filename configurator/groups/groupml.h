#pragma once
// Group ML: level-meter parameters (pulses, standby and operative modes). A
// controller without a level meter answers with the partial marker; the
// parameters are then left without values.
#include <string>

#include "grouptable.h"

namespace conf {

} // namespace conf
