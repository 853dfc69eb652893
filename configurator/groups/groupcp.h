#pragma once
// Group CP: parameters of the semi-automatic mode (hourly flow, update period).
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& CPGroupDef();
bool ReadCPGroup(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadCPGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidateCPGroup();
bool WriteCPGroup(ExchangeLog* form);

} // namespace conf
