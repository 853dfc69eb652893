#pragma once
// Group MP: storage-tank pressure regulator, read and written in two command
// parts, each a family of its own (MP1: MPU MPD MPP MPS MPQ; MP2: MPR MPH MPL
// MPT MPJ MPV). A controller without a regulator answers with the partial
// marker; the part is then left without values.
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& MPGroupDef1();
bool ReadMPGroup1(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadMPGroup1Once(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidateMPGroup1();
bool WriteMPGroup1(ExchangeLog* form);

const GroupDef& MPGroupDef2();
bool ReadMPGroup2(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadMPGroup2Once(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidateMPGroup2();
bool WriteMPGroup2(ExchangeLog* form);

} // namespace conf
