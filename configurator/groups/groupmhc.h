#pragma once
// Group MHC: the common parameters of the controller's HART-BELL polling of its HART
// sensors (repeated requests, interval, reply delay, gap between reply
// bytes, line monitor, non-standard request mode).
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& MHCGroupDef();
bool ReadMHCGroup(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadMHCGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidateMHCGroup();
bool WriteMHCGroup(ExchangeLog* form);

} // namespace conf
