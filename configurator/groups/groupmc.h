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

// A portion equal to its lower bound goes out a hair above it: the bound with
// at least kMCPortionPadDigits decimals (its write format's, when more), then
// one more digit "1". The controller so gets a value above its bound that
// differs from it by a hundredth of the smallest step the item shows or less
// (decimals are at most 8): 1 is sent as 1.000000001, 0.0001 with six
// decimals as 0.000100001.
inline constexpr int kMCPortionPadDigits = 8;
std::string MCPortionAtBoundText(double bound, int writeDigits);

} // namespace conf
