#pragma once
// Group SF: filling of the measuring tube, read and written in two command
// parts (SF1: SFP SFA SFS SFT; SF2: SFU SFB SFJ SFD), each a family of its own.
// Its description is SFGroupSpec() (grouptable.h); the workflows call its
// roles under its ids, and no test calls one alone.
#include "grouptable.h"
