/*
 * Converts between the day count, controller seconds, QDateTime fields and the archive's compact
 * date-hour records, all with integer proleptic Gregorian arithmetic and never the PC's time zone.
 * Day counts are first made finite and bounded, then rounded to the millisecond and split with
 * floor division, so times before the 1899 base become an earlier day plus a positive time of day.
 * daysFromCivil and civilFromDays convert both ways between a date and days since 1970-01-01, and
 * the day-count forms add or drop 25569 around them. The summer-time test finds each rule's day of
 * year and compares the controller's UTC fields with the rule hours.
 */
#include "dtfun.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t kLeapMonths[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr uint8_t kNormalMonths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kMsPerDay = 86400000;

// C++ division truncates toward zero; this rounds toward minus infinity, so floorDiv(-1, 86400) is
// -1 and the remainder a - q*b stays in 0..b-1 for a positive b.
int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
int64_t daysFromCivil(int64_t y, int m, int d)
{
    // Years are counted from March so that February's leap day ends the year; January and February
    // belong to the previous year. A 400-year era has 146097 days, and the final constant makes
    // 1970-01-01 day 0.
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    // (153*mp + 2)/5 is the number of days before March-based month mp (0 = March). Example: 1
    // April gives mp 1, (153 + 2)/5 = 31, so doy is 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int64_t year;
    int month;
    int day;
};

Civil civilFromDays(int64_t z)
{
    // Inverse of daysFromCivil: moves day 0 back to the March-based era start, finds the year of
    // the era and the day of the year, then turns the March-based month back into 1..12, moving
    // January and February into the next year.
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {y + (m <= 2), m, d};
}

// Broken-down fields of a day count, rounded to the millisecond.
struct Fields {
    int64_t year;
    int month, day, hour, minute, second, msec;
};

// A day count taken from outside (a table, a file) may be anything: NaN and
// infinities count as 0 and the rest is kept within +-1e8 days (some 270,000
// years), so that the conversions to integers below are always defined.
double saneDays(double dateTime)
{
    constexpr double kLimit = 1e8;
    if (!std::isfinite(dateTime))
        return 0;
    return std::clamp(dateTime, -kLimit, kLimit);
}

Fields fieldsOf(double dateTime)
{
    // Rounding to whole milliseconds before splitting keeps a value a hair below a full second
    // from showing as .999. Example: 25569.5 gives day 25569 and 43200000 ms, which is 1970-01-01
    // 12:00:00.000; -0.25 gives day -1 at 18:00, 29 December 1899.
    const int64_t ms = int64_t(std::llround(saneDays(dateTime) * double(kMsPerDay)));
    const int64_t days = floorDiv(ms, kMsPerDay);
    int64_t rest = ms - days * kMsPerDay;
    // 25569 is the day count of 1970-01-01, so subtracting it gives the day index civilFromDays
    // expects.
    const Civil c = civilFromDays(days - 25569);
    Fields f;
    f.year = c.year;
    f.month = c.month;
    f.day = c.day;
    f.hour = int(rest / 3600000);
    rest %= 3600000;
    f.minute = int(rest / 60000);
    rest %= 60000;
    f.second = int(rest / 1000);
    f.msec = int(rest % 1000);
    return f;
}

// Month length for the compact operations: 29 for February when the year
// offset is divisible by 4 (the controller's years 2000..2099).
uint8_t compactMonthLength(uint8_t yearOffset, uint8_t month)
{
    // An invalid month counts as 31 days, so the month table is never read out of range.
    if (month < 1 || month > 12)
        return 31;
    if (month == 2 && yearOffset % 4 == 0)
        return 29;
    return kNormalMonths[month - 1];
}

int ruleDayOfYearFull(int year, const DstRule& rule)
{
    const int month = rule.month;
    // Bit 7 clear: the code itself is the day of the month.
    if (!(rule.code & 0x80))
        return DayOfYear(CalDate{year, int8_t(rule.code), int8_t(month)});
    // w is the weekday 1..7 and n the week count. Example: the shipped code 0xC9 gives w 1
    // (Sunday), n 1, with bit 6 set.
    const int w = (rule.code >> 3) & 7;
    const int n = rule.code & 3;
    if (!(rule.code & 0x40)) {
        const CalDate first{year, 1, int8_t(month)};
        // c is 1..7, so DayOfYear(first) - c is the last weekday w before the month starts, and
        // adding 7n gives the n-th w of the month.
        int c = DayOfWeek(first) - w;
        if (c <= 0)
            c += 7;
        return DayOfYear(first) - c + 7 * n;
    }
    // The month length here uses only the year % 4 leap test.
    int len = (month >= 1 && month <= 12) ? kNormalMonths[month - 1] : 31;
    if (month == 2 && year % 4 == 0)
        ++len;
    const CalDate last{year, int8_t(len), int8_t(month)};
    // DayOfYear(last) + e is the first weekday w after the month ends, and subtracting 7n gives
    // the n-th w counted from the end. Example: last day a Monday (2) with w 1: e is -1, becomes
    // 6, and the result is last + 6 - 7, the Sunday before.
    int e = w - DayOfWeek(last);
    if (e <= 0)
        e += 7;
    return DayOfYear(last) + e - 7 * n;
}

uint8_t outsideSummerFull(int year, int month, int day, int hour, const DstRule& start, const DstRule& end)
{
    const int s = ruleDayOfYearFull(year, start);
    const int e = ruleDayOfYearFull(year, end);
    const int d = DayOfYear(CalDate{year, int8_t(day), int8_t(month)});
    // 128 means outside summer time and 0 inside. Days strictly between the rule days are inside;
    // on a rule day the hour decides: from start.hour on the start day, before end.hour on the end
    // day.
    if (d < s || d > e)
        return 128;
    if (d > s && d < e)
        return 0;
    if (d == s)
        return hour >= start.hour ? 0 : 128;
    return hour < end.hour ? 0 : 128;
}

} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}

int DaysInYear(int year)
{
    return IsLeapYear(year) ? 366 : 365;
}

int DayOfYear(const CalDate& d)
{
    // The month is clamped to 1..13, so 13 sums all twelve months; the day is added unchecked.
    const uint8_t* table = IsLeapYear(d.year) ? kLeapMonths : kNormalMonths;
    int m = d.month;
    if (m < 1)
        m = 1;
    if (m > 13)
        m = 13;
    int n = 0;
    for (int i = 0; i < m - 1; ++i)
        n += table[i];
    return n + d.day;
}

int DaysToYearEnd(const CalDate& d)
{
    return DaysInYear(d.year) - DayOfYear(d);
}

int DaysBetween(const CalDate& from, const CalDate& to)
{
    // Whole years from `from`'s year to `to`'s, then the days within them.
    int64_t n = 0;
    if (to.year >= from.year) {
        n = daysFromCivil(to.year, 1, 1) - daysFromCivil(from.year, 1, 1);
    } else {
        n = -(daysFromCivil(from.year, 1, 1) - daysFromCivil(to.year, 1, 1));
    }
    n += DayOfYear(to) - DayOfYear(from);
    return int(n);
}

int DayOfWeek(const CalDate& d)
{
    const int n = DaysBetween(CalDate{2002, 6, 1}, d);
    // The reference CalDate is 6 January 2002 (fields year, day, month), counted as 1 = Sunday;
    // the double modulo keeps negative day counts in 0..6.
    return ((n % 7) + 7) % 7 + 1;
}

uint8_t DaysInMonth(int year, uint8_t month)
{
    if (month < 1 || month > 12)
        return 0;
    return (IsLeapYear(year) ? kLeapMonths : kNormalMonths)[month - 1];
}

int RuleDayOfYear(uint8_t yearOffset, const DstRule& rule)
{
    return ruleDayOfYearFull(2000 + yearOffset, rule);
}

bool IsSummerTime(int64_t controllerSeconds)
{
    // The seconds are split with floor division and their calendar fields taken as UTC; only the
    // whole hour is compared with the rule hours.
    const int64_t days = floorDiv(controllerSeconds, kSecondsPerDay);
    const int64_t rest = controllerSeconds - days * kSecondsPerDay;
    const Civil c = civilFromDays(days);
    return outsideSummerFull(int(c.year), c.month, c.day, int(rest / 3600), SummerStartRule, SummerEndRule) == 0;
}

double SecondsToDateTime(int64_t controllerSeconds)
{
    const int64_t days = floorDiv(controllerSeconds, kSecondsPerDay);
    const int64_t rest = controllerSeconds - days * kSecondsPerDay;
    // Whole days and the second of the day are added separately, so the integer part stays exact.
    return UnixEpochDateTime + double(days) + double(rest) / double(kSecondsPerDay);
}

int64_t DateTimeToSeconds(double dateTime)
{
    if (!std::isfinite(dateTime))
        return 0;
    dateTime = saneDays(dateTime);
    // Whole days and the second of the day, each rounded on its own, so the
    // result is exact for every value SecondsToDateTime produces.
    const double whole = std::floor(dateTime);
    int64_t days = int64_t(whole) - 25569;
    int64_t secs = int64_t(std::llround((dateTime - whole) * double(kSecondsPerDay)));
    // Rounding the fraction can reach a full day: 0.9999999 of a day rounds to 86400 s. That
    // carries into the next day, so secs stays in 0..86399.
    if (secs >= kSecondsPerDay) {
        secs -= kSecondsPerDay;
        ++days;
    }
    return days * kSecondsPerDay + secs;
}

QDateTime SecondsToQDateTime(int64_t controllerSeconds)
{
    return QDateTime::fromSecsSinceEpoch(controllerSeconds, Qt::UTC);
}

int64_t QDateTimeToSeconds(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    // An invalid date gives 0 and an invalid time counts as midnight; milliseconds are dropped,
    // not rounded.
    if (!d.isValid())
        return 0;
    return daysFromCivil(d.year(), d.month(), d.day()) * kSecondsPerDay
           + (t.isValid() ? t.msecsSinceStartOfDay() / 1000 : 0);
}

int64_t ShownSeconds(int64_t controllerSeconds)
{
    // The hour is added while summer time holds, and the test is made on the unshifted controller
    // seconds.
    return IsSummerTime(controllerSeconds) ? controllerSeconds + 3600 : controllerSeconds;
}

double ShownDateTime(int64_t controllerSeconds)
{
    return SecondsToDateTime(ShownSeconds(controllerSeconds));
}

QDateTime DateTimeToQDateTime(double dateTime)
{
    const Fields f = fieldsOf(dateTime);
    return QDateTime(QDate(int(f.year), f.month, f.day), QTime(f.hour, f.minute, f.second, f.msec), Qt::UTC);
}

double QDateTimeToDateTime(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (!d.isValid())
        return 0;
    return double(daysFromCivil(d.year(), d.month(), d.day()) + 25569)
           + (t.isValid() ? double(t.msecsSinceStartOfDay()) / double(kMsPerDay) : 0.0);
}

double EncodeDate(int year, int month, int day)
{
    return double(daysFromCivil(year, month, day) + 25569);
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second)
{
    return EncodeDate(year, month, day) + double(hour * 3600 + minute * 60 + second) / double(kSecondsPerDay);
}

QString DateTimeToText(double dateTime)
{
    const Fields f = fieldsOf(dateTime);
    return QString::asprintf("%.2d.%.2d.%.4d %.2d:%.2d:%.2d", f.day, f.month, int(f.year), f.hour, f.minute,
                             f.second);
}

QString DateTimeToText(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    return QString::asprintf("%.2d.%.2d.%.4d %.2d:%.2d:%.2d", d.day(), d.month(), d.year(), t.hour(), t.minute(),
                             t.second());
}

void PackDateTime(double dateTime, PackedTime& out)
{
    const Fields f = fieldsOf(dateTime);
    // The year is stored as year - 2000 in one byte, and the milliseconds left after fieldsOf's
    // rounding are dropped.
    out.year = uint8_t(f.year - 2000);
    out.month = uint8_t(f.month);
    out.day = uint8_t(f.day);
    out.hour = uint8_t(f.hour);
    out.minute = uint8_t(f.minute);
    out.second = uint8_t(f.second);
}

PackedTime PackDateTime(double dateTime)
{
    PackedTime p;
    PackDateTime(dateTime, p);
    return p;
}

double CompactToDateTime(const CompactTime& t, uint8_t minute, uint8_t second)
{
    // CalDate{1899, 30, 12} is 30 December 1899 (fields year, day, month), so the day difference
    // is the day count of the compact date; the hour, minute and second become the fraction.
    const int days = DaysBetween(CalDate{1899, 30, 12}, CalDate{2000 + t.year, int8_t(t.day), int8_t(t.month)});
    return double(days) + double(t.hour * 3600 + minute * 60 + second) / double(kSecondsPerDay);
}

void IncCompact(CompactTime& t, uint8_t unit)
{
    // Unit 0 steps the hour and carries into the day after 23. Unit 1 steps the day and carries
    // into the month past the month's length. Any other unit steps the month and carries into the
    // year after 12, leaving day and hour unchanged.
    bool stepDay = unit == 1;
    bool stepMonth = unit != 0 && unit != 1;
    if (unit == 0) {
        if (++t.hour > 23) {
            t.hour = 0;
            stepDay = true;
        }
    }
    if (stepDay) {
        if (++t.day > compactMonthLength(t.year, t.month)) {
            t.day = 1;
            stepMonth = true;
        }
    }
    if (stepMonth) {
        if (++t.month > 12) {
            t.month = 1;
            ++t.year;
        }
    }
}

void DecCompact(CompactTime& t, uint8_t unit)
{
    // Stepping back from the first month moves to December of the previous year offset; stepping
    // back from day 1 moves to the last day of the previous month, by the same year-offset leap
    // test IncCompact uses.
    auto monthBack = [&t] {
        if (t.month <= 1) {
            t.month = 12;
            --t.year;
        } else {
            --t.month;
        }
    };
    auto dayBack = [&] {
        if (t.day <= 1) {
            monthBack();
            t.day = compactMonthLength(t.year, t.month);
        } else {
            --t.day;
        }
    };
    if (unit == 0) {
        if (t.hour == 0) {
            t.hour = 23;
            dayBack();
        } else {
            --t.hour;
        }
    } else if (unit == 1) {
        dayBack();
    } else {
        monthBack();
    }
}

int CompareCompact(const CompactTime& a, const CompactTime& b, uint8_t level)
{
    if (a.year != b.year)
        return (a.year < b.year && b.year < 50) ? -1 : 1;
    if (a.month != b.month)
        return a.month < b.month ? -1 : 1;
    // Level 2 stops after the month and level 1 after the day; any other level also compares the
    // hour.
    if (level == 2)
        return 0;
    if (a.day != b.day)
        return a.day < b.day ? -1 : 1;
    if (level == 1)
        return 0;
    if (a.hour != b.hour)
        return a.hour < b.hour ? -1 : 1;
    return 0;
}

