#pragma once
// The workstation's options for the shared link and its format of masses
// (no widgets: the post controller uses them).
#include "modbusbox.h"
#include "suplfunc.h"

namespace ld {

// Read time-outs once per attempt, the reply must start with address and
// function, `pause` ms after every written attempt, no exchange log.
LinkOptions PostLinkOptions();

// Masses: below 0.000001 (negative included) 2 decimals; 0.000001.. 6,
// 0.00001.. 5, 0.0001.. 4, 0.001.. 4, 0.01.. 3, 1.. 2, 10.. 1, 100.. 1, 1000.. 1.
const FloatFormat& MassFormat();

} // namespace ld
