#pragma once
// Group C: operating modes of the complex's units (siren, odorization,
// idle run, heater, regulator, level meter). CD and CZ are never loaded or
// written: every read disables them.
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& CGroupDef();
bool ReadCGroup(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadCGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidateCGroup();
bool WriteCGroup(ExchangeLog* form);

} // namespace conf
