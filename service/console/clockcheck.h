#pragma once
// Clock check: the controller's clock counts the PC's local standard time
// (UTC plus the zone's standard offset, without the summer hour).
#include <QString>
#include <cstdint>
#include <functional>

namespace svc {

// PC time in controller seconds: local standard time.
int64_t pcStandardSeconds();
// Replaces the PC clock that pcStandardSeconds() reads (an empty function
// restores the system clock). Lets a test fix "now" to the moment a simulated
// controller answered, so that a check near the 30 s limit cannot be pushed
// across it by a second boundary that passes between reply and check.
using PcClock = std::function<int64_t()>;
void setPcClock(PcClock clock);
// More than 30 s apart?
inline bool clockNeedsCorrection(int64_t pcSeconds, int64_t controllerSeconds)
{
    const int64_t d = pcSeconds - controllerSeconds;
    return d > 30 || d < -30;
}
// Controller clock as shown: plus the summer hour, as "dd.mm.yyyy hh:mm:ss".
QString controllerClockText(uint32_t controllerSeconds);
// PC local date and time in the same form.
QString pcClockText();

} // namespace svc
