#pragma once
// Group SC: control and calibration parameters, read with one command (SC) and
// written with two (SC1: SCD SCV SCM SCX SCL; SC2: SCI SCK SCO). Both writers
// read the whole group back.
// Its description is SCGroupSpec() (grouptable.h); the workflows call its
// roles under its ids, and no test calls one alone.
#include "grouptable.h"
