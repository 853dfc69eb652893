#pragma once
// What the Win32 serial test and its native peer (winepeer) agree on: the
// simulated controller's address and texts, and a block of control registers.
// A function-16 write of the whole block changes how the controller answers,
// from the next request on.
#include <cstdint>

namespace winepeer {

constexpr uint8_t kSlave = 1;
constexpr const char* kSerial = "W32-0001";       // serial number text at register 1536
constexpr uint16_t kRegSerial = 1536;
constexpr uint16_t kRegSettings = 1052;           // six writable registers
constexpr uint16_t kRegUnmapped = 5000;           // answers exception 2

constexpr uint16_t kRegControl = 0xFF00;
enum Control : int {
    CtlDelayMs = 0,    // pause before the first byte of every reply
    CtlGapAfter,       // bytes of a reply sent before a pause (0: no pause)
    CtlGapMs,          // length of that pause
    CtlCut,            // last bytes of every reply left out
    CtlMuteMs,         // the controller stops reading the line for this long,
                       // starting kMuteStartMs after the write
    CtlCount
};
constexpr int kMuteStartMs = 100;

} // namespace winepeer
