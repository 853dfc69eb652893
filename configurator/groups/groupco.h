#pragma once
// Group CO: odorization parameters (odorant density, inlet sulphur and outlet
// odorant concentration). A read from the controller gives every parameter
// the controller's number of decimals; every successful write is read back.
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& COGroupDef();
bool ReadCOGroup(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadCOGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidateCOGroup();
bool WriteCOGroup(ExchangeLog* form);

} // namespace conf
