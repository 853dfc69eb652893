#pragma once
// Group MC: the four pulse flow meters, one instance each (index 0 to 3 for
// meters 1 to 4). Each meter is read with "MCn.EPXSNZ" and written with two
// commands, "MC.C=n" with E, P and X, then with S, N and Z; the portion takes
// its number of decimals from the controller's reply.
#include <string>

#include "grouptable.h"

namespace conf {

// The lowest portion a meter accepts with these decimals: 1, 0.1, 0.01,
// 0.001, and 0.0001 from 4 decimals on.
double MCPortionLowerBound(int decimals);

// A portion equal to its lower bound goes out a hair above it: the bound in
// its write format (`writeDigits` decimals, one more than shown) with the
// digit "1" appended (0.0001 with six decimals as 0.00010001, 1 with none as
// 1.01). Should that text not lie above the bound as a 32-bit float (the
// controller's own number; never with at most 8 decimals shown), the "1"
// goes at the finest place where it does, of at most writeDigits + 1.
std::string MCPortionAtBoundText(double bound, int writeDigits);

inline const GroupDef& MCGroupDef(int index) { return MCGroupSpec().Def("MC" + std::to_string(index + 1)); }
inline bool ReadMCGroup(Session& s, int index, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, MCGroupDef(index), fromDevice, text);
}
inline bool ValidateMCGroup(Session& s, int index) { return ValidateGroup(s, MCGroupDef(index)); }
inline bool WriteMCGroup(Session& s, int index) { return WriteGroup(s, MCGroupDef(index)); }

} // namespace conf
