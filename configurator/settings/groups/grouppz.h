#pragma once
// Group PZ: the other electrical connections (heater, level-meter pump and
// "В работе" outputs, the level-meter pump's indicator, the inputs of the
// battery and mains voltage sensors and of external odorization control).
// Input numbers are bounded by the controller's highest input.
#include <string>

#include "grouptable.h"

namespace conf {

inline const GroupDef& PZGroupDef() { return PZGroupSpec().Def("PZ"); }
inline bool ReadPZGroup(Session& s, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, PZGroupDef(), fromDevice, text);
}
inline bool ValidatePZGroup(Session& s) { return ValidateGroup(s, PZGroupDef()); }
inline bool WritePZGroup(Session& s) { return WriteGroup(s, PZGroupDef()); }

} // namespace conf
