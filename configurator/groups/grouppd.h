#pragma once
// Group PD: the outputs of the dosing unit's dosing pump, filling pump and
// shut-off valve; the first button disconnects one (value -1). The controller
// may answer an annotation line ("#Дозатор: Выход отключен") in place of a
// field.
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& PDGroupDef();
bool ReadPDGroup(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadPDGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidatePDGroup();
bool WritePDGroup(ExchangeLog* form);

} // namespace conf
