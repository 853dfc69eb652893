#include "clockcheck.h"

#include "dtfun.h"

#include <QDateTime>
#include <QTimeZone>
#include <mutex>

namespace svc {

namespace {
std::mutex g_clockMutex;
PcClock g_clock;
} // namespace

void setPcClock(PcClock clock)
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_clock = std::move(clock);
}

int64_t pcStandardSeconds()
{
    {
        std::lock_guard<std::mutex> lock(g_clockMutex);
        if (g_clock)
            return g_clock();
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return now.toSecsSinceEpoch() + QTimeZone::systemTimeZone().standardTimeOffset(now);
}

namespace {
QString fieldsText(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    return QString::asprintf("%02d.%02d.%02d %02d:%02d:%02d", d.day(), d.month(), d.year(), t.hour(), t.minute(),
                             t.second());
}
} // namespace

QString controllerClockText(uint32_t s)
{
    return fieldsText(SecondsToQDateTime(ShownSeconds(int64_t(s))));
}

QString pcClockText()
{
    return fieldsText(QDateTime::currentDateTime());
}

} // namespace svc
