#pragma once
// Group SF: filling of the measuring tube, read and written in two command
// parts (SF1: SFP SFA SFS SFT; SF2: SFU SFB SFJ SFD), each a family of its own.
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& SFGroupDef1();
bool ReadSFGroup1(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadSFGroup1Once(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidateSFGroup1();
bool WriteSFGroup1(ExchangeLog* form);

const GroupDef& SFGroupDef2();
bool ReadSFGroup2(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadSFGroup2Once(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidateSFGroup2();
bool WriteSFGroup2(ExchangeLog* form);

} // namespace conf
