#pragma once
// Group MF: the six flow-meter lines, one instance each (index 0 to 5 for
// lines 1 to 6): the line's polling address, preamble length, flow-meter type
// and run number.
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& MFGroupDef(int index);
bool ReadMFGroup(ExchangeLog* form, int index, bool fromDevice, const std::string& text);
bool ReadMFGroupOnce(ExchangeLog* form, int index, bool fromDevice, const std::string& text);
bool ValidateMFGroup(ExchangeLog* form, int index);
bool WriteMFGroup(ExchangeLog* form, int index);

} // namespace conf
