#pragma once
// Group MM: the exchange with the station's automatic control system (Modbus
// address, speed, reply delay, notification mode).
// Its description is MMGroupSpec() (grouptable.h); the workflows call its
// roles under its ids, and no test calls one alone.
#include "grouptable.h"
