#pragma once
// Group CH: heater parameters (switch-off and switch-on temperatures).
#include <string>

#include "grouptable.h"

namespace conf {

inline const GroupDef& CHGroupDef() { return CHGroupSpec().Def("CH"); }
inline bool ReadCHGroup(Session& s, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, CHGroupDef(), fromDevice, text);
}
inline bool ValidateCHGroup(Session& s) { return ValidateGroup(s, CHGroupDef()); }

} // namespace conf
