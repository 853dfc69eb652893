#pragma once
// Group SS: alarm levels of the level meter. A controller without them answers
// with the partial marker; both levels are then left without values.
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& SSGroupDef();
bool ReadSSGroup(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadSSGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidateSSGroup();
bool WriteSSGroup(ExchangeLog* form);

} // namespace conf
