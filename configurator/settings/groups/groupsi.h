#pragma once
// Group SI: dosing unit, read with one command (SI) and written with two (SI1:
// SID SIP SIA SIS SIL SIT; SI2: SIR SIM SII SIJ SIZ SIB SIH SIE). Both writers
// read the whole group back. SIT, SIZ, SIB, SIH and SIE report their entry
// errors in an error box of their own.
#include <string>

#include "grouptable.h"

namespace conf {

inline const GroupDef& SIGroupDef() { return SIGroupSpec().Def("SI"); }
inline bool ReadSIGroup(Session& s, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, SIGroupDef(), fromDevice, text);
}
inline const GroupDef& SIGroupDef1() { return SIGroupSpec().Def("SI1"); }
inline bool ValidateSIGroup1(Session& s) { return ValidateGroup(s, SIGroupDef1()); }

} // namespace conf
