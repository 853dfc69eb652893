#pragma once
// Group SS: alarm levels of the level meter. A controller without them answers
// with the partial marker; both levels are then left without values.
#include <string>

#include "grouptable.h"

namespace conf {

inline const GroupDef& SSGroupDef() { return SSGroupSpec().Def("SS"); }
inline bool ReadSSGroup(Session& s, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, SSGroupDef(), fromDevice, text);
}
inline bool ValidateSSGroup(Session& s) { return ValidateGroup(s, SSGroupDef()); }

} // namespace conf
