#pragma once
// Group MP: storage-tank pressure regulator, read and written in two command
// parts, each a family of its own (MP1: MPU MPD MPP MPS MPQ; MP2: MPR MPH MPL
// MPT MPJ MPV). A controller without a regulator answers with the partial
// marker; the part is then left without values.
#include <string>

#include "grouptable.h"

namespace conf {

inline const GroupDef& MPGroupDef1() { return MPGroupSpec().Def("MP1"); }
inline bool ReadMPGroup1(Session& s, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, MPGroupDef1(), fromDevice, text);
}
inline bool ValidateMPGroup1(Session& s) { return ValidateGroup(s, MPGroupDef1()); }
inline const GroupDef& MPGroupDef2() { return MPGroupSpec().Def("MP2"); }
inline bool ReadMPGroup2(Session& s, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, MPGroupDef2(), fromDevice, text);
}

} // namespace conf
