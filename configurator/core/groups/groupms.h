#pragma once
// Group MS: the passive flow input (update time-out, input number, input
// enabled).
// Its description is MSGroupSpec() (grouptable.h); the workflows call its
// roles under its ids, and no test calls one alone.
#include "grouptable.h"
