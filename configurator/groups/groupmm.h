#pragma once
// Group MM: the exchange with the station's automatic control system (Modbus
// address, speed, reply delay, notification mode).
#include <string>

#include "grouptable.h"

namespace conf {

} // namespace conf
