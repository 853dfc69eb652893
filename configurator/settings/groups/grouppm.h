#pragma once
// Group PM, read and written with two commands: the working dosing levels
// (part 1: PML, PMC, PMA; levels checked against the tube's upper bound, never
// read back) and the measuring tube's geometry (part 2: PMH, PMD; PMH is the
// upper bound of the levels, kept in the session as TubeUpperBound).
#include <string>

#include "grouptable.h"

namespace conf {

inline const GroupDef& PMGroupDef1() { return PMGroupSpec().Def("PM1"); }
inline bool ReadPMGroup1(Session& s, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, PMGroupDef1(), fromDevice, text);
}
inline bool ValidatePMGroup1(Session& s) { return ValidateGroup(s, PMGroupDef1()); }
inline bool WritePMGroup1(Session& s) { return WriteGroup(s, PMGroupDef1()); }
inline const GroupDef& PMGroupDef2() { return PMGroupSpec().Def("PM2"); }
inline bool ReadPMGroup2(Session& s, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, PMGroupDef2(), fromDevice, text);
}
inline bool ValidatePMGroup2(Session& s) { return ValidateGroup(s, PMGroupDef2()); }

} // namespace conf
