#pragma once
// Group MS: the passive flow input (update time-out, input number, input
// enabled).
#include <string>

#include "grouptable.h"

namespace conf {

} // namespace conf
