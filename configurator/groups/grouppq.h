#pragma once
// Group PQ, read and written with two commands: the regulator's outlet valve
// (part 1: output, indicator and their permissions) and its inlet valve with
// the storage tank's pressure switches (part 2: output, indicator, the inputs
// of the MAX and MIN switches, bounded by the controller's highest input).
// Part 2 is written before part 1, which is the last write of all.
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& PQGroupDef1();
bool ReadPQGroup1(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadPQGroup1Once(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidatePQGroup1();
bool WritePQGroup1(ExchangeLog* form);

const GroupDef& PQGroupDef2();
bool ReadPQGroup2(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadPQGroup2Once(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidatePQGroup2();
bool WritePQGroup2(ExchangeLog* form);

} // namespace conf
