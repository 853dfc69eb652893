#pragma once
// Group MH: the five HART sensors, one instance each (index 0 to 4 for the
// sensor letters M, T, R, L, P): polling rate, start pause of the link,
// preamble length and data validity interval.
#include <string>

#include "grouptable.h"

namespace conf {

inline const GroupDef& MHGroupDef(int index) { return MHGroupSpec().Def("MH" + std::to_string(index + 1)); }
inline bool ReadMHGroup(Session& s, int index, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, MHGroupDef(index), fromDevice, text);
}
inline bool ValidateMHGroup(Session& s, int index) { return ValidateGroup(s, MHGroupDef(index)); }
inline bool WriteMHGroup(Session& s, int index) { return WriteGroup(s, MHGroupDef(index)); }

} // namespace conf
