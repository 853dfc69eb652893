#pragma once
// Group MS: the passive flow input (update time-out, input number, input
// enabled).
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& MSGroupDef();
bool ReadMSGroup(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadMSGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidateMSGroup();
bool WriteMSGroup(ExchangeLog* form);

} // namespace conf
