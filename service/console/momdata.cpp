/*
 * Turns the momentary blocks read from the controller into window texts and runs the poller that
 * fetches them. ContractPeriod fixes the contract day, MakeContractSums reduces the hourly table's
 * sums, and MomentaryTexts formats block 9's 38 elements and adds the current values to those
 * sums. MomentaryPoller uses a one-shot timer: each tick posts both block reads to the console as
 * one job, and tickDone arms the timer again once they return. A second, repeating timer checks
 * the day's end and stops both timers once; m_inTick keeps togglePolling and checkDay from acting
 * while reads are out.
 */
#include "momdata.h"

#include "archrec.h"
#include "console.h"
#include "dtfun.h"
#include "svclink.h"

#include <algorithm>
#include <cmath>

namespace svc {

namespace {

// Element `element` is the little-endian 32-bit word at byte 4*element; element 2, for example,
// starts at byte 8.
uint32_t u32At(const uint8_t* p, int element) { return GetU32LE(p + 4 * element); }

float f32At(const uint8_t* p, int element) { return GetF32LE(p + 4 * element); }

QString number(float f) { return FloatToText(f, ValueFormat()); }

// A float cut toward zero to an integer, as decimal text; what is no integer
// (not a number, out of range) shows as a number does.
QString truncated(float f)
{
    // The bound 9e15 lies below the range where double stops holding integers exactly, and well
    // inside qint64. So -3.7 gives "-3", while NaN, infinity or a huge value falls back to the
    // value format.
    if (!std::isfinite(f) || std::fabs(f) >= 9.0e15f)
        return number(f);
    return QString::number(qint64(std::trunc(double(f))));
}

} // namespace

ContractDay ContractPeriod(const QDateTime& now, int contractHour)
{
    // An hour outside 0..23 is clamped, so 25 acts as 23 and -1 as 0.
    const int hour = std::clamp(contractHour, 0, 23);
    QDate day = now.date();
    // Before the contract hour the time belongs to the previous day: with hour 10, 09:30 on the
    // 5th gives 10:00 on the 4th to 10:00 on the 5th.
    if (now.time().hour() < hour)
        day = day.addDays(-1);
    ContractDay d;
    // A UTC input keeps UTC; any other time spec becomes local time.
    d.start = QDateTime(day, QTime(hour, 0, 0), now.timeSpec() == Qt::UTC ? Qt::UTC : Qt::LocalTime);
    d.end = QDateTime(day.addDays(1), QTime(hour, 0, 0), d.start.timeSpec());
    return d;
}

QString TableTimeText(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

ContractSums MakeContractSums(double gas, double odorant, int leftOut)
{
    ContractSums s;
    s.gas = float(gas);
    s.odorant = float(odorant);
    // A gas sum of zero or below gives ratio 0, never a division by zero.
    s.ratio = s.gas > 0 ? s.odorant / s.gas : 0.0f;
    s.leftOut = leftOut;
    return s;
}

QString FlagLetters(uint32_t word)
{
    QString s;
    s.reserve(26);
    // Bit 0 gives 'A' and bit 25 gives 'Z'; bits 26..31 are not shown. Word 5 (bits 0 and 2), for
    // example, gives "A_C" followed by 23 underscores.
    for (int b = 0; b < 26; ++b)
        s += (word & (1u << b)) ? QChar(char('A' + b)) : QChar('_');
    return s;
}

QString CounterText(int requests, int answers)
{
    return QStringLiteral("  Запросов =  %1.    Ответов =  %2.").arg(requests).arg(answers);
}

MomentaryShown MomentaryTexts(const uint8_t* p, const ContractSums& sums, bool workLevelShown)
{
    MomentaryShown m;
    m.workLevelShown = workLevelShown;
    // Each element is formatted by its index: 22..24 as truncated integers, and 29, 32..34 and 37
    // as flag letters. 30 is shown only with the work level, 31 with one decimal, 35 as controller
    // seconds turned into a date-time, and all others in the value format.
    for (int e = 0; e < 38; ++e) {
        QString t;
        switch (e) {
        case 22:
        case 23:
        case 24:
            t = truncated(f32At(p, e));
            break;
        case 29:
        case 32:
        case 33:
        case 34:
        case 37:
            t = FlagLetters(u32At(p, e));
            break;
        case 30:
            t = workLevelShown ? number(f32At(p, e)) : QString();
            break;
        case 31: {
            const float f = f32At(p, e);
            t = std::isfinite(f) ? QString::number(double(f), 'f', 1) : number(f);
            break;
        }
        case 35: {
            const QDateTime d = SecondsToQDateTime(ShownSeconds(int64_t(u32At(p, e))));
            // %02d is only a minimum width, so the year prints with all its digits.
            t = QString::asprintf("%02d.%02d.%02d  %02d:%02d:%02d", d.date().day(), d.date().month(),
                                  d.date().year(), d.time().hour(), d.time().minute(), d.time().second());
            break;
        }
        default:
            t = number(f32At(p, e));
            break;
        }
        m.p[size_t(e)] = t;
    }
    // Elements 2 and 8 are added to the day's gas and odorant sums. Sums 100 and 2, plus 10 and
    // 0.2, give ratio 2.2/110 = 0.02 and cContr "20.00" (times 1000).
    const float gas = sums.gas + f32At(p, 2);
    const float odor = sums.odorant + f32At(p, 8);
    m.vContr = QString::number(double(gas), 'f', 2);
    m.mContr = QString::number(double(odor), 'f', 2);
    m.ratio = gas > 0 ? odor / gas : 0.0f;
    m.cContr = QString::number(double(m.ratio) * 1000, 'f', 2);
    return m;
}

QString StorageText(const uint8_t* block15, int element, bool shown)
{
    return shown ? number(f32At(block15, element)) : QString();
}

// ---------------------------------------------------------------------------

// What the reads of one tick brought.
struct MomentaryPoller::Reads {
    // The counts of one tick, added to the poller's totals in tickDone; requests exceed answers by
    // the failed reads.
    int requests = 0;
    int answers = 0;
    bool read9 = false, read15 = false;
    // Copies of the image's blocks, taken right after each read on the thread that made it.
    QByteArray block9, block15;
};

MomentaryPoller::MomentaryPoller(ConsoleController& console, QDateTime dayEnd, QObject* parent)
    : QObject(parent), m_console(console), m_dayEnd(std::move(dayEnd))
{
    // One-shot: tickDone arms it again after the reads return, so a slow link stretches the period
    // instead of piling up ticks.
    m_timer.setSingleShot(true);
    m_timer.setInterval(kPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &MomentaryPoller::tick);
    // The day timer repeats on its own, so the contract day ends even while polling is stopped.
    m_dayTimer.setInterval(kPeriodMs);
    connect(&m_dayTimer, &QTimer::timeout, this, &MomentaryPoller::checkDay);
}

void MomentaryPoller::start()
{
    m_requests = m_answers = 0;
    m_polling = true;
    m_timer.start();
    m_dayTimer.start();
}

void MomentaryPoller::togglePolling()
{
    m_polling = !m_polling;
    if (m_polling) {
        // During a tick the timer stays off; tickDone arms it when the reads return.
        if (!m_inTick)
            m_timer.start();
    } else {
        m_timer.stop();
    }
}

void MomentaryPoller::resetCounters()
{
    m_requests = m_answers = 0;
}

bool MomentaryPoller::dayOver() const
{
    return m_dayEnd.isValid() && m_console.clock().now() >= m_dayEnd;
}

void MomentaryPoller::checkDay()
{
    // Inside a tick the check waits; tickDone calls it again after the reads, so the close never
    // comes while a read is out. m_dayOverSent makes the signal go once.
    if (m_inTick || m_dayOverSent || !dayOver())
        return;
    m_dayOverSent = true;
    m_timer.stop();
    m_dayTimer.stop();
    emit contractDayOver();
}

void MomentaryPoller::tick()
{
    if (m_inTick)
        return;
    // This matters when tick is called directly while the timer still runs.
    m_timer.stop();
    checkDay();
    if (m_dayOverSent || !m_polling)
        return;
    // Both momentary reads count as requests, as both count as answers when
    // they succeed; with no link nothing is asked, and nothing counted. Every
    // failure shows "НЕТ СВЯЗИ" (the block reads do) and the polling goes on:
    // the next tick asks again.
    ControllerBlocks* blocks = &m_console.blocks();
    // The job captures the blocks by pointer and the sink by value, because it runs on the status
    // thread, not here.
    const StatusSink sink = m_console.statusSink();
    std::function<Reads()> reads = [blocks, sink] {
        Reads r;
        const std::pair<uint8_t, uint8_t> asked[2] = {{BlockMomentary, 38}, {BlockExtra, 2}};
        for (const auto& [block, count] : asked) {
            // A missing link ends the tick's reads, so nothing is counted. A failed read counts a
            // request but no answer, and the next block is still asked.
            if (!blocks->link())
                break;
            ++r.requests;
            if (!blocks->readBlock(BlockRequest{block, 0, count}, sink))
                continue;
            ++r.answers;
            if (block == BlockMomentary) {
                r.read9 = true;
                r.block9 = blocks->image().block(BlockMomentary);
            } else {
                r.read15 = true;
                r.block15 = blocks->image().block(BlockExtra);
            }
        }
        return r;
    };
    // Both reads go to the console as one job, and tickDone gets their result back through this
    // object. m_inTick holds what post returns.
    m_inTick = m_console.post<Reads>(std::move(reads), this, [this](Reads r) { tickDone(r); });
}

void MomentaryPoller::tickDone(const Reads& r)
{
    m_requests += r.requests;
    m_answers += r.answers;
    if (r.read9)
        emit block9Read(r.block9);
    if (r.read15)
        emit block15Read(r.block15);
    // ticked fires after every completed tick, with false when block 9 failed.
    emit ticked(r.read9);
    m_inTick = false;
    if (m_polling && !m_dayOverSent)
        m_timer.start();
    // m_inTick is already cleared, so a day end that passed during the reads is acted on now.
    checkDay();
}

} // namespace svc
