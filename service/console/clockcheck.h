#pragma once
// Clock check: the controller's clock counts the PC's local standard time
// (UTC plus the zone's standard offset, without the summer hour).
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

namespace svc {

// The PC's clock as a console reads it for the clock check and the momentary
// data: the system's clock, or the source its owner gives. Each console
// controller has a clock of its own.
class PcClock {
public:
    using Source = std::function<QDateTime()>;
    // Empty: the system's clock.
    void setSource(Source source) { m_source = std::move(source); }
    // The local date and time.
    QDateTime now() const;
    // PC time in controller seconds: local standard time.
    int64_t standardSeconds() const;
    // The instant whose local standard time is these controller seconds.
    static QDateTime fromStandardSeconds(int64_t seconds);

private:
    Source m_source;
};

// More than 30 s apart?
inline bool clockNeedsCorrection(int64_t pcSeconds, int64_t controllerSeconds)
{
    const int64_t d = pcSeconds - controllerSeconds;
    return d > 30 || d < -30;
}
// Controller clock as shown: plus the summer hour, as "dd.mm.yyyy hh:mm:ss".
QString controllerClockText(uint32_t controllerSeconds);
// A PC local date and time in the same form.
QString pcClockText(const QDateTime& local);

} // namespace svc
