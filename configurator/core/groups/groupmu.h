#pragma once
// Group MU: the common parameters with which the controller polls the gas
// flow computers (speed, repeated requests, interval, reply delay, gap
// between reply bytes). Its writer reads the group back after every write.
// Its description is MUGroupSpec() (grouptable.h); the workflows call its
// roles under its ids, and no test calls one alone.
#include "grouptable.h"
