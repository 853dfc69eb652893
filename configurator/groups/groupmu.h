#pragma once
// Group MU: the common parameters with which the controller polls the gas
// flow computers (speed, repeated requests, interval, reply delay, gap
// between reply bytes). Its writer reads the group back after every write.
#include <string>

#include "grouptable.h"

namespace conf {

} // namespace conf
