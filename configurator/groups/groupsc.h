#pragma once
// Group SC: control and calibration parameters, read with one command (SC) and
// written with two (SC1: SCD SCV SCM SCX SCL; SC2: SCI SCK SCO). Both writers
// read the whole group back.
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& SCGroupDef();
bool ReadSCGroup(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadSCGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text);

const GroupDef& SCGroupDef1();
bool ValidateSCGroup1();
bool WriteSCGroup1(ExchangeLog* form);

const GroupDef& SCGroupDef2();
bool ValidateSCGroup2();
bool WriteSCGroup2(ExchangeLog* form);

} // namespace conf
