#pragma once
// Group CH: heater parameters (switch-off and switch-on temperatures).
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& CHGroupDef();
bool ReadCHGroup(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadCHGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidateCHGroup();
bool WriteCHGroup(ExchangeLog* form);

} // namespace conf
