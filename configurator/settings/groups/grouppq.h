#pragma once
// Group PQ, read and written with two commands: the regulator's outlet valve
// (part 1: output, indicator and their permissions) and its inlet valve with
// the storage tank's pressure switches (part 2: output, indicator, the inputs
// of the MAX and MIN switches, bounded by the controller's highest input).
// Part 2 is written before part 1, which is the last write of all.
#include <string>

#include "grouptable.h"

namespace conf {

inline const GroupDef& PQGroupDef1() { return PQGroupSpec().Def("PQ1"); }
inline bool ReadPQGroup1(Session& s, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, PQGroupDef1(), fromDevice, text);
}
inline bool ValidatePQGroup1(Session& s) { return ValidateGroup(s, PQGroupDef1()); }
inline const GroupDef& PQGroupDef2() { return PQGroupSpec().Def("PQ2"); }
inline bool ReadPQGroup2(Session& s, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, PQGroupDef2(), fromDevice, text);
}
inline bool ValidatePQGroup2(Session& s) { return ValidateGroup(s, PQGroupDef2()); }

} // namespace conf
