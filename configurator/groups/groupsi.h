#pragma once
// Group SI: dosing unit, read with one command (SI) and written with two (SI1:
// SID SIP SIA SIS SIL SIT; SI2: SIR SIM SII SIJ SIZ SIB SIH SIE). Both writers
// read the whole group back. SIT, SIZ, SIB, SIH and SIE report their entry
// errors in an error box of their own.
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& SIGroupDef();
bool ReadSIGroup(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadSIGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text);

const GroupDef& SIGroupDef1();
bool ValidateSIGroup1();
bool WriteSIGroup1(ExchangeLog* form);

const GroupDef& SIGroupDef2();
bool ValidateSIGroup2();
bool WriteSIGroup2(ExchangeLog* form);

} // namespace conf
