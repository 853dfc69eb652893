#pragma once
// Group MM: the exchange with the station's automatic control system (Modbus
// address, speed, reply delay, notification mode).
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& MMGroupDef();
bool ReadMMGroup(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadMMGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidateMMGroup();
bool WriteMMGroup(ExchangeLog* form);

} // namespace conf
