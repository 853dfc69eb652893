#pragma once
// Group CO: odorization parameters (odorant density, inlet sulphur and outlet
// odorant concentration). A read from the controller gives every parameter
// the controller's number of decimals; every successful write is read back.
#include <string>

#include "grouptable.h"

namespace conf {

inline const GroupDef& COGroupDef() { return COGroupSpec().Def("CO"); }
inline bool ReadCOGroup(Session& s, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, COGroupDef(), fromDevice, text);
}
inline bool ValidateCOGroup(Session& s) { return ValidateGroup(s, COGroupDef()); }
inline bool WriteCOGroup(Session& s) { return WriteGroup(s, COGroupDef()); }

} // namespace conf
