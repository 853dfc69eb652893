#pragma once
// Group C: operating modes of the complex's units (siren, odorization,
// idle run, heater, regulator, level meter). CD and CZ are never loaded or
// written: every read disables them.
#include <string>

#include "grouptable.h"

namespace conf {

inline const GroupDef& CGroupDef() { return CGroupSpec().Def("C"); }
inline bool ReadCGroup(Session& s, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, CGroupDef(), fromDevice, text);
}
inline bool ValidateCGroup(Session& s) { return ValidateGroup(s, CGroupDef()); }
inline bool WriteCGroup(Session& s) { return WriteGroup(s, CGroupDef()); }

} // namespace conf
