#pragma once
// Group ML: level-meter parameters (pulses, standby and operative modes). A
// controller without a level meter answers with the partial marker; the
// parameters are then left without values.
// Its description is MLGroupSpec() (grouptable.h); the workflows call its
// roles under its ids, and no test calls one alone.
#include "grouptable.h"
