#pragma once
// Group MX: function permissions (heater, level meter, regulator, the storage
// tank's MAX and MIN pressure switches). MXR and MXD are hidden by every read
// and never validated or written. The permissions also gate the assignment
// conflict check.
#include <string>

#include "grouptable.h"

namespace conf {

inline const GroupDef& MXGroupDef() { return MXGroupSpec().Def("MX"); }
inline bool ReadMXGroup(Session& s, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, MXGroupDef(), fromDevice, text);
}
inline bool ValidateMXGroup(Session& s) { return ValidateGroup(s, MXGroupDef()); }
inline bool WriteMXGroup(Session& s) { return WriteGroup(s, MXGroupDef()); }

} // namespace conf
