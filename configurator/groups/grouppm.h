#pragma once
// Group PM, read and written with two commands: the working dosing levels
// (part 1: PML, PMC, PMA; levels checked against the tube's upper bound, never
// read back) and the measuring tube's geometry (part 2: PMH, PMD; PMH is the
// upper bound of the levels).
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

// The measuring tube's upper bound in millimetres, as the geometry reader last
// loaded it (in range or not) or its validator last accepted it; the upper
// bound of the working levels. 2500 until then.
extern int TubeUpperBound;

const GroupDef& PMGroupDef1();
bool ReadPMGroup1(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadPMGroup1Once(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidatePMGroup1();
bool WritePMGroup1(ExchangeLog* form);

const GroupDef& PMGroupDef2();
bool ReadPMGroup2(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadPMGroup2Once(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidatePMGroup2();
bool WritePMGroup2(ExchangeLog* form);

} // namespace conf
