#pragma once
// Group C: operating modes of the complex's units (siren, odorization,
// idle run, heater, regulator, level meter). CD and CZ are never loaded or
// written: every read disables them.
#include <string>

namespace conf {

class TReadPortForm;
struct GroupDef;

const GroupDef& CGroupDef();
bool ReadCGroup(TReadPortForm* form, bool fromDevice, const std::string& text);
bool ReadCGroupOnce(TReadPortForm* form, bool fromDevice, const std::string& text);
bool ValidateCGroup();
bool WriteCGroup(TReadPortForm* form);
// Registers the family under "C" for the workflows.
void RegisterCGroup();

} // namespace conf
