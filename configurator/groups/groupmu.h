#pragma once
// Group MU: the common parameters with which the controller polls the gas
// flow computers (speed, repeated requests, interval, reply delay, gap
// between reply bytes). Its writer reads the group back after every write.
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& MUGroupDef();
bool ReadMUGroup(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadMUGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidateMUGroup();
bool WriteMUGroup(ExchangeLog* form);

} // namespace conf
