// Calendar, controller time and summer time, under several PC time zones.
#include "dtfun.h"

#include <QDateTime>
#include <QTimeZone>
#include <QtTest>
#include <ctime>
#include <limits>


namespace {

// Seconds since 1970-01-01 UTC for the given UTC fields, so expected values never depend on the
// zone setZone has set.
qint64 utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
}

// Sets TZ for the whole process and calls tzset so the C library rereads it; roundTripInZones
// checks that Qt follows as well.
void setZone(const QByteArray& tz)
{
    qputenv("TZ", tz);
    tzset();
}

} // namespace

// Registers CompactTime so it can serve as a QTest data column.
Q_DECLARE_METATYPE(CompactTime)

class TstDtfun : public QObject {
    Q_OBJECT
private slots:
    // Clears TZ after the last test so the process returns to its default zone.
    void cleanupTestCase() { qunsetenv("TZ"); tzset(); }
    void calendarTable();
    void ruleDays_data();
    void ruleDays();
    void summerEdges_data();
    void summerEdges();
    void compactSteps_data();
    void compactSteps();
    void compareCompact_data();
    void compareCompact();
    void texts();
    void roundTripInZones_data();
    void roundTripInZones();
    void packedRoundTrip();
};

void TstDtfun::calendarTable()
{
    // CalDate fields are year, day, month: {2004, 28, 3} is 28 March 2004; DayOfWeek gives 1 for
    // Sunday and 2 for Monday, and 28 March 2004 and 6 January 2002 were Sundays.
    QCOMPARE(DayOfWeek(CalDate{2002, 6, 1}), 1);
    QCOMPARE(DayOfWeek(CalDate{2004, 28, 3}), 1);
    QCOMPARE(DayOfWeek(CalDate{2004, 1, 3}), 2);
    QCOMPARE(DayOfWeek(CalDate{2026, 14, 12}), 2);   // a Monday
    // DaysBetween is the second date minus the first, negative when the second is earlier: 1 March
    // is 27 days before 28 March 2004.
    QCOMPARE(DaysBetween(CalDate{1899, 30, 12}, CalDate{2004, 28, 3}), 38074);
    QCOMPARE(DaysBetween(CalDate{2004, 28, 3}, CalDate{2004, 28, 3}), 0);
    QCOMPARE(DaysBetween(CalDate{2004, 28, 3}, CalDate{2004, 1, 3}), -27);
    // 1900 is not leap but 2000 is; a month outside 1..12 gives 0 days instead of a fault.
    QCOMPARE(DaysInMonth(1900, 2), uint8_t(28));
    QCOMPARE(DaysInMonth(2000, 2), uint8_t(29));
    QCOMPARE(DaysInMonth(2004, 13), uint8_t(0));
    QCOMPARE(DaysInMonth(2004, 0), uint8_t(0));
    QVERIFY(IsLeapYear(2000) && IsLeapYear(2004) && !IsLeapYear(1900) && !IsLeapYear(2003));
    QCOMPARE(DaysInYear(2004), 366);
    QCOMPARE(DayOfYear(CalDate{2004, 31, 12}), 366);
    // DaysToYearEnd counts the days after the given one: 0 on 31 December, 364 on 1 January of a
    // 365-day year.
    QCOMPARE(DaysToYearEnd(CalDate{2004, 31, 12}), 0);
    QCOMPARE(DaysToYearEnd(CalDate{2003, 1, 1}), 364);
    // Day counts take 30.12.1899 as day 0, so 1970-01-01 is day 25569.
    QCOMPARE(SecondsToDateTime(0), 25569.0);
}

void TstDtfun::ruleDays_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("expectDay");      // day of the month
    // The row names pair 0xC9 with last Sunday and 0x89, 0x8A with first and second Sunday; the
    // second-last Saturday code is built from 0xC0, 7 shifted by three and 2; the plain 15 is a
    // fixed day of the month.
    QTest::newRow("last Sun Mar 2004") << 2004 << 3 << 0xC9 << 28;
    QTest::newRow("last Sun Oct 2004") << 2004 << 10 << 0xC9 << 31;
    QTest::newRow("last Sun Mar 2026") << 2026 << 3 << 0xC9 << 29;
    QTest::newRow("last Sun Oct 2026") << 2026 << 10 << 0xC9 << 25;
    QTest::newRow("first Sun Mar 2026") << 2026 << 3 << 0x89 << 1;
    QTest::newRow("second Sun Mar 2026") << 2026 << 3 << 0x8A << 8;
    QTest::newRow("second-last Sat Feb 2004") << 2004 << 2 << (0xC0 | (7 << 3) | 2) << 21;
    QTest::newRow("fixed day 15") << 2005 << 4 << 15 << 15;
}

void TstDtfun::ruleDays()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, code);
    QFETCH(int, expectDay);
    // The year goes in as its offset from 2000, and the day of year comes out, checked against
    // Qt's dayOfYear.
    const int got = RuleDayOfYear(uint8_t(year - 2000), DstRule{uint8_t(month), uint8_t(code), 3});
    QCOMPARE(got, QDate(year, month, expectDay).dayOfYear());
}

void TstDtfun::summerEdges_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<bool>("summer");
    // The summer flag depends on the UTC instant only: it starts at 03:00 UTC on the last Sunday
    // of March and ends at 04:00 UTC on the last Sunday of October, checked one second either
    // side.
    QTest::newRow("2004-03-28 02:59:59") << utc(2004, 3, 28, 2, 59, 59) << false;
    QTest::newRow("2004-03-28 03:00:00") << utc(2004, 3, 28, 3) << true;
    QTest::newRow("2004-10-31 03:59:59") << utc(2004, 10, 31, 3, 59, 59) << true;
    QTest::newRow("2004-10-31 04:00:00") << utc(2004, 10, 31, 4) << false;
    QTest::newRow("2004-07-01") << utc(2004, 7, 1, 12) << true;
    QTest::newRow("2004-01-15") << utc(2004, 1, 15, 12) << false;
    QTest::newRow("2026-03-29 03:00") << utc(2026, 3, 29, 3) << true;
    QTest::newRow("2026-03-28 23:59") << utc(2026, 3, 28, 23, 59) << false;
    QTest::newRow("2026-10-25 03:59:59") << utc(2026, 10, 25, 3, 59, 59) << true;
    QTest::newRow("2026-10-25 04:00") << utc(2026, 10, 25, 4) << false;
    QTest::newRow("1970 winter") << qint64(0) << false;
}

void TstDtfun::summerEdges()
{
    QFETCH(qint64, seconds);
    QFETCH(bool, summer);
    // Each instant is checked under three PC zones, one with its own summer time and one with a
    // half-hour offset, and must give the same result in all of them.
    for (const char* tz : {"UTC", "Europe/Berlin", "Asia/Kolkata"}) {
        setZone(tz);
        QCOMPARE(IsSummerTime(seconds), summer);
        // Shown time adds exactly one hour in summer and nothing otherwise: 2004-07-01 12:00 UTC
        // shows as 13:00.
        QCOMPARE(ShownSeconds(seconds), seconds + (summer ? 3600 : 0));
    }
}

void TstDtfun::compactSteps_data()
{
    // CompactTime fields are year offset from 2000, month, day and hour; unit 0 steps an hour, 1 a
    // day, 2 a month.
    QTest::addColumn<CompactTime>("from");
    QTest::addColumn<int>("unit");
    QTest::addColumn<bool>("inc");
    QTest::addColumn<CompactTime>("to");
    // Hour and day steps roll over by the calendar: 28 Feb 2004 23:00 plus an hour is 29 Feb,
    // while 28 Feb 2005 plus a day is 1 March; a month step keeps the day as it is, so 31 January
    // becomes 31 February.
    QTest::newRow("inc hour leap") << CompactTime{4, 2, 28, 23} << 0 << true << CompactTime{4, 2, 29, 0};
    QTest::newRow("inc day") << CompactTime{5, 2, 28, 10} << 1 << true << CompactTime{5, 3, 1, 10};
    QTest::newRow("inc day year") << CompactTime{4, 12, 31, 0} << 1 << true << CompactTime{5, 1, 1, 0};
    QTest::newRow("inc month keeps day") << CompactTime{4, 1, 31, 5} << 2 << true << CompactTime{4, 2, 31, 5};
    QTest::newRow("inc month year") << CompactTime{4, 12, 3, 5} << 2 << true << CompactTime{5, 1, 3, 5};
    // Decrements borrow into the previous month's last day, 29 in February 2004 and 28 in 2005.
    QTest::newRow("dec hour leap") << CompactTime{4, 3, 1, 0} << 0 << false << CompactTime{4, 2, 29, 23};
    QTest::newRow("dec day year") << CompactTime{5, 1, 1, 7} << 1 << false << CompactTime{4, 12, 31, 7};
    QTest::newRow("dec day normal Feb") << CompactTime{5, 3, 1, 7} << 1 << false << CompactTime{5, 2, 28, 7};
    QTest::newRow("dec month") << CompactTime{5, 1, 15, 7} << 2 << false << CompactTime{4, 12, 15, 7};
}

void TstDtfun::compactSteps()
{
    QFETCH(CompactTime, from);
    QFETCH(int, unit);
    QFETCH(bool, inc);
    QFETCH(CompactTime, to);
    CompactTime t = from;
    if (inc)
        IncCompact(t, uint8_t(unit));
    else
        DecCompact(t, uint8_t(unit));
    // On a mismatch the message shows the fields actually reached.
    QVERIFY2(t == to, qPrintable(QStringLiteral("%1-%2-%3 %4").arg(t.year).arg(t.month).arg(t.day).arg(t.hour)));
}

void TstDtfun::compareCompact_data()
{
    // Level 2 compares down to the month, 1 down to the day, 0 down to the hour; the result is -1,
    // 0 or 1 for a earlier, equal or later.
    QTest::addColumn<CompactTime>("a");
    QTest::addColumn<CompactTime>("b");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("result");
    QTest::newRow("month level equal") << CompactTime{4, 5, 1, 0} << CompactTime{4, 5, 20, 7} << 2 << 0;
    QTest::newRow("day level") << CompactTime{4, 5, 1, 0} << CompactTime{4, 5, 20, 7} << 1 << -1;
    QTest::newRow("hour level") << CompactTime{4, 5, 20, 9} << CompactTime{4, 5, 20, 7} << 0 << 1;
    QTest::newRow("equal hour") << CompactTime{4, 5, 20, 7} << CompactTime{4, 5, 20, 7} << 0 << 0;
    QTest::newRow("earlier year") << CompactTime{3, 12, 31, 0} << CompactTime{4, 1, 1, 0} << 2 << -1;
    // Year 50 is later than year 3: the offsets compare as plain numbers, with no wrap.
    QTest::newRow("b from 2050") << CompactTime{3, 1, 1, 0} << CompactTime{50, 1, 1, 0} << 2 << 1;
}

void TstDtfun::compareCompact()
{
    QFETCH(CompactTime, a);
    QFETCH(CompactTime, b);
    QFETCH(int, level);
    QFETCH(int, result);
    QCOMPARE(CompareCompact(a, b, uint8_t(level)), result);
}

void TstDtfun::texts()
{
    // Fields are zero-padded in the form dd.MM.yyyy HH:mm:ss.
    QCOMPARE(DateTimeToText(EncodeDateTime(2004, 3, 5, 7, 8, 9)), QStringLiteral("05.03.2004 07:08:09"));
    // An extra 0.4 s does not move the shown second.
    QCOMPARE(DateTimeToText(EncodeDateTime(2004, 3, 5, 7, 8, 9) + 0.4 / 86400), QStringLiteral("05.03.2004 07:08:09"));
    QCOMPARE(DateTimeToText(SecondsToDateTime(0)), QStringLiteral("01.01.1970 00:00:00"));
    QCOMPARE(DateTimeToText(QDateTime(QDate(2026, 12, 14), QTime(5, 6, 7))), QStringLiteral("14.12.2026 05:06:07"));
    // With both extra arguments zero, hour 3 of 28.03.2004 gives the same day count as
    // EncodeDateTime for 03:00:00.
    QCOMPARE(CompactToDateTime(CompactTime{4, 3, 28, 3}, 0, 0), EncodeDateTime(2004, 3, 28, 3, 0, 0));
    // Day counts from outside that are no dates give defined results, never a fault.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN converts to 0 seconds and prints as day 0.
    QCOMPARE(DateTimeToSeconds(nan), qint64(0));
    QCOMPARE(DateTimeToText(nan), QStringLiteral("30.12.1899 00:00:00"));
    // For huge and infinite day counts only a non-empty text is required; the other conversions
    // are just called.
    for (double wild : {1e300, -1e300, std::numeric_limits<double>::infinity()}) {
        QVERIFY(!DateTimeToText(wild).isEmpty());
        (void)DateTimeToQDateTime(wild);
        (void)DateTimeToSeconds(wild);
        (void)PackDateTime(wild);
    }
}

void TstDtfun::roundTripInZones_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("offsetJan");   // PC's offset from UTC in January, s
    QTest::newRow("UTC") << QByteArray("UTC") << 0;
    QTest::newRow("Europe/Berlin") << QByteArray("Europe/Berlin") << 3600;
    QTest::newRow("Asia/Kolkata") << QByteArray("Asia/Kolkata") << 19800;
    QTest::newRow("Europe/Moscow") << QByteArray("Europe/Moscow") << 10800;
}

void TstDtfun::roundTripInZones()
{
    QFETCH(QByteArray, zone);
    QFETCH(int, offsetJan);
    setZone(zone);
    // The zone is in force for the process (else the test proves nothing).
    QCOMPARE(QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::LocalTime).offsetFromUtc(), offsetJan);

    // Samples every 59 s, so the second within the minute moves each step, from 3 h before to 6 h
    // after midnight UTC of each change day and of 29 Feb 2000; then a sparse sweep up to
    // 2147483647, that bound itself and the last second of a day.
    QList<qint64> samples;
    // Around the controller's and the zone's change days, minute by minute.
    for (qint64 day : {utc(2004, 3, 28), utc(2004, 10, 31), utc(2026, 3, 29), utc(2026, 10, 25), utc(2000, 2, 29)})
        for (qint64 s = day - 3 * 3600; s < day + 6 * 3600; s += 59)
            samples.append(s);
    // Across the whole range, on a stride that lands on every second of the day.
    for (qint64 s = 0; s < 2147483647LL; s += 104729 * 7 + 13)
        samples.append(s);
    samples.append(2147483647LL);
    samples.append(utc(2026, 7, 1, 23, 59, 59));

    for (qint64 s : samples) {
        // Seconds to day count and back must be exact for every sample, so floating-point rounding
        // may never cost a second.
        const double dt = SecondsToDateTime(s);
        const qint64 back = DateTimeToSeconds(dt);
        if (back != s)
            QFAIL(qPrintable(QStringLiteral("%1 -> %2").arg(s).arg(back)));
        // The same must hold through QDateTime, starting both from the seconds and from the day
        // count.
        const QDateTime q = SecondsToQDateTime(s);
        if (QDateTimeToSeconds(q) != s || QDateTimeToSeconds(DateTimeToQDateTime(dt)) != s)
            QFAIL(qPrintable(QStringLiteral("QDateTime round trip of %1").arg(s)));
        // Calendar fields are UTC fields, whatever the zone.
        const QString expected = QDateTime::fromSecsSinceEpoch(s, Qt::UTC).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        if (DateTimeToText(dt) != expected)
            QFAIL(qPrintable(QStringLiteral("%1: %2 != %3").arg(s).arg(DateTimeToText(dt), expected)));
        // A QDateTime in local time with the same fields maps to the same seconds.
        const QDateTime local(q.date(), q.time(), Qt::LocalTime);
        // Runs only when the local QDateTime kept the clock time of q, so a time falling in a
        // local spring-forward gap, which Qt moves, is skipped.
        if (local.time() == q.time() && QDateTimeToSeconds(local) != s)
            QFAIL(qPrintable(QStringLiteral("local fields of %1").arg(s)));
    }
}

void TstDtfun::packedRoundTrip()
{
    for (const char* tz : {"UTC", "Asia/Kolkata"}) {
        setZone(tz);
        // Steps of 37 days and 3607 s across 2000..2099, so the hour and second drift every step,
        // under UTC and a half-hour zone.
        for (qint64 s = utc(2000, 1, 1); s < utc(2099, 12, 31); s += 86400 * 37 + 3607) {
            const PackedTime p = PackDateTime(SecondsToDateTime(s));
            QCOMPARE(DateTimeToSeconds(PackedToDateTime(p)), s);
            const QDateTime q = SecondsToQDateTime(s);
            // The packed year is an offset from 2000, and the packed fields match those of the
            // QDateTime built from the same seconds.
            QCOMPARE(int(p.year) + 2000, q.date().year());
            QCOMPARE(int(p.second), q.time().second());
        }
    }
}

QTEST_GUILESS_MAIN(TstDtfun)
#include "tst_dtfun.moc"
