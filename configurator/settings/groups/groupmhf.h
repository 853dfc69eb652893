#pragma once
// Group MHF: the common parameters of the controller's PLI polling of its HART
// sensors (repeated requests, interval, reply delay, gap between reply
// bytes, line monitor, non-standard request mode).
#include <string>

#include "grouptable.h"

namespace conf {

inline const GroupDef& MHFGroupDef() { return MHFGroupSpec().Def("MHF"); }
inline bool ReadMHFGroup(Session& s, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, MHFGroupDef(), fromDevice, text);
}
inline bool ValidateMHFGroup(Session& s) { return ValidateGroup(s, MHFGroupDef()); }
inline bool WriteMHFGroup(Session& s) { return WriteGroup(s, MHFGroupDef()); }

} // namespace conf
