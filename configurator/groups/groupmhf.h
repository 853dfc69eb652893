#pragma once
// Group MHF: the common parameters of the controller's PLI polling of its HART
// sensors (repeated requests, interval, reply delay, gap between reply
// bytes, line monitor, non-standard request mode).
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& MHFGroupDef();
bool ReadMHFGroup(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadMHFGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidateMHFGroup();
bool WriteMHFGroup(ExchangeLog* form);

} // namespace conf
