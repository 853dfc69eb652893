#pragma once
// Group MX: function permissions (heater, level meter, regulator, the storage
// tank's MAX and MIN pressure switches). MXR and MXD are hidden by every read
// and never validated or written. The permissions also gate the assignment
// conflict check.
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& MXGroupDef();
bool ReadMXGroup(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadMXGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidateMXGroup();
bool WriteMXGroup(ExchangeLog* form);

} // namespace conf
