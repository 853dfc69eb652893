#pragma once
// Group MC: the four pulse flow meters, one instance each (index 0 to 3 for
// meters 1 to 4). Each meter is read with "MCn.EPXSNZ" and written with two
// commands, "MC.C=n" with E, P and X, then with S, N and Z; the portion takes
// its number of decimals from the controller's reply.
#include <string>

namespace conf {

class ExchangeLog;
struct GroupDef;

const GroupDef& MCGroupDef(int index);
bool ReadMCGroup(ExchangeLog* form, int index, bool fromDevice, const std::string& text);
bool ReadMCGroupOnce(ExchangeLog* form, int index, bool fromDevice, const std::string& text);
bool ValidateMCGroup(ExchangeLog* form, int index);
bool WriteMCGroup(ExchangeLog* form, int index);

// The lowest portion a meter accepts with these decimals: 1, 0.1, 0.01,
// 0.001, and 0.0001 from 4 decimals on.
double MCPortionLowerBound(int decimals);

} // namespace conf
