#pragma once
// Group CP: parameters of the semi-automatic mode (hourly flow, update period).
#include <string>

#include "grouptable.h"

namespace conf {

inline const GroupDef& CPGroupDef() { return CPGroupSpec().Def("CP"); }
inline bool ReadCPGroup(Session& s, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, CPGroupDef(), fromDevice, text);
}
inline bool ValidateCPGroup(Session& s) { return ValidateGroup(s, CPGroupDef()); }

} // namespace conf
