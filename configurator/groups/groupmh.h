#pragma once
// Group MH: the five HART sensors, one instance each (index 0 to 4 for the
// sensor letters M, T, R, L, P): polling rate, start pause of the link,
// preamble length and data validity interval.
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& MHGroupDef(int index);
bool ReadMHGroup(ExchangeLog* form, int index, bool fromDevice, const std::string& text);
bool ReadMHGroupOnce(ExchangeLog* form, int index, bool fromDevice, const std::string& text);
bool ValidateMHGroup(ExchangeLog* form, int index);
bool WriteMHGroup(ExchangeLog* form, int index);

} // namespace conf
