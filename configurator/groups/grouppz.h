#pragma once
// Group PZ: the other electrical connections (heater, level-meter pump and
// "В работе" outputs, the level-meter pump's indicator, the inputs of the
// battery and mains voltage sensors and of external odorization control).
// Input numbers are bounded by the controller's highest input.
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& PZGroupDef();
bool ReadPZGroup(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadPZGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidatePZGroup();
bool WritePZGroup(ExchangeLog* form);

} // namespace conf
