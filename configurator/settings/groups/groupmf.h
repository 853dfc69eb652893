#pragma once
// Group MF: the six flow-meter lines, one instance each (index 0 to 5 for
// lines 1 to 6): the line's polling address, preamble length, flow-meter type
// and run number.
#include <string>

#include "grouptable.h"

namespace conf {

inline const GroupDef& MFGroupDef(int index) { return MFGroupSpec().Def("MF" + std::to_string(index + 1)); }
inline bool ReadMFGroup(Session& s, int index, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, MFGroupDef(index), fromDevice, text);
}
inline bool ValidateMFGroup(Session& s, int index) { return ValidateGroup(s, MFGroupDef(index)); }
inline bool WriteMFGroup(Session& s, int index) { return WriteGroup(s, MFGroupDef(index)); }

} // namespace conf
