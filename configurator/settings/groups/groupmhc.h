#pragma once
// Group MHC: the common parameters of the controller's HART-BELL polling of its HART
// sensors (repeated requests, interval, reply delay, gap between reply
// bytes, line monitor, non-standard request mode).
#include <string>

#include "grouptable.h"

namespace conf {

inline const GroupDef& MHCGroupDef() { return MHCGroupSpec().Def("MHC"); }
inline bool ReadMHCGroup(Session& s, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, MHCGroupDef(), fromDevice, text);
}

} // namespace conf
