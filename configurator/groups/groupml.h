#pragma once
// Group ML: level-meter parameters (pulses, standby and operative modes). A
// controller without a level meter answers with the partial marker; the
// parameters are then left without values.
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& MLGroupDef();
bool ReadMLGroup(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadMLGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidateMLGroup();
bool WriteMLGroup(ExchangeLog* form);

} // namespace conf
