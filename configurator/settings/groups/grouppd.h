#pragma once
// Group PD: the outputs of the dosing unit's dosing pump, filling pump and
// shut-off valve; the first button disconnects one (value -1). The controller
// may answer an annotation line ("#Дозатор: Выход отключен") in place of a
// field.
#include <string>

#include "grouptable.h"

namespace conf {

inline const GroupDef& PDGroupDef() { return PDGroupSpec().Def("PD"); }
inline bool ReadPDGroup(Session& s, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, PDGroupDef(), fromDevice, text);
}
inline bool ValidatePDGroup(Session& s) { return ValidateGroup(s, PDGroupDef()); }
inline bool WritePDGroup(Session& s) { return WriteGroup(s, PDGroupDef()); }

} // namespace conf
