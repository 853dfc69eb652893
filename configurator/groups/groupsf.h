#pragma once
// Group SF: filling of the measuring tube, read and written in two command
// parts (SF1: SFP SFA SFS SFT; SF2: SFU SFB SFJ SFD), each a family of its own.
#include <string>

#include "grouptable.h"

namespace conf {

} // namespace conf
