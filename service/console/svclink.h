#pragma once
// What the service console asks of the shared link and number helpers: its
// link options and its format of real values.
#include "modbusbox.h"
#include "suplfunc.h"

namespace svc {

// Write time-outs at every attempt, the reply searched for among foreign
// bytes, no pause, the exchange log.
LinkOptions ConsoleLinkOptions();

// Real values: below 0.0001 (negative ones included) "0"; 0.0001.. 5
// decimals, 0.001.. 4, 0.01.. 3, 1.. 3, 10.. 3, 100.. 2, 1000.. 1.
const FloatFormat& ValueFormat();

} // namespace svc
