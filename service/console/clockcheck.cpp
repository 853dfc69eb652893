/*
 * Converts between the PC clock and controller seconds, which count local standard time. It also
 * formats both clocks as "dd.mm.yyyy hh:mm:ss" for the clock-check question. A PcClock with a
 * source set reads that source instead of the system clock.
 */
#include "clockcheck.h"

#include "dtfun.h"

#include <QTimeZone>

namespace svc {

namespace {
QString fieldsText(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    return QString::asprintf("%02d.%02d.%02d %02d:%02d:%02d", d.day(), d.month(), d.year(), t.hour(), t.minute(),
                             t.second());
}
} // namespace

QDateTime PcClock::now() const
{
    return m_source ? m_source().toLocalTime() : QDateTime::currentDateTime();
}

int64_t PcClock::standardSeconds() const
{
    const QDateTime utc = m_source ? m_source().toUTC() : QDateTime::currentDateTimeUtc();
    return utc.toSecsSinceEpoch() + QTimeZone::systemTimeZone().standardTimeOffset(utc);
}

QDateTime PcClock::fromStandardSeconds(int64_t seconds)
{
    const QDateTime guess = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    // The seconds are first taken as UTC to find the zone's standard offset, and that offset is
    // then subtracted. With an offset of +3 h, 12:00 standard time gives 09:00 UTC.
    return guess.addSecs(-QTimeZone::systemTimeZone().standardTimeOffset(guess));
}

QString controllerClockText(uint32_t s)
{
    return fieldsText(SecondsToQDateTime(ShownSeconds(int64_t(s))));
}

QString pcClockText(const QDateTime& local)
{
    return fieldsText(local);
}

} // namespace svc
