#pragma once
// Calendar, controller time and summer time.
//
// Controller time counts seconds since 1970-01-01 00:00 as the controller's
// clock reads them, without any time-zone shift: the programs turn them into
// calendar fields as if they were UTC, never through the PC's zone. A "date-time"
// is the programs' day count (days since 30 December 1899, the fraction of a day
// for the time); a QDateTime carrying the same fields uses Qt::UTC, so that no
// local-time gap or overlap can move it.
//
// Summer time is the controller's own rule (last Sunday of March 03:00 to the
// last Sunday of October 04:00 of the controller's clock); callers that show or
// store controller times as local time add 3600 s while it holds
// (ShownSeconds / ShownDateTime).
//
// The packed and compact date-hour operations serve the archive records.
#include <QDateTime>
#include <QString>
#include <cstdint>

struct CalDate {
    int32_t year = 2000;   // full year
    int8_t day = 1;
    int8_t month = 1;
};

// Year - 2000, month, day, hour: archive and report periods, summer-time test.
struct CompactTime {
    uint8_t year = 0;
    uint8_t month = 1;
    uint8_t day = 1;
    uint8_t hour = 0;
    friend bool operator==(const CompactTime&, const CompactTime&) = default;
};

// Year - 2000, month, day, hour, minute, second (6 bytes in files and headers).
struct PackedTime {
    uint8_t year = 0;
    uint8_t month = 1;
    uint8_t day = 1;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    CompactTime compact() const { return {year, month, day, hour}; }
    friend bool operator==(const PackedTime&, const PackedTime&) = default;
};

// Month, code, hour. Code bit 7 clear: the code is a day of the month. Bit 7
// set: weekday rule, bits 3..5 the weekday (1 = Sunday .. 7 = Saturday), bits
// 0..1 a count n of weeks, bit 6 set = counted back from the end of the month.
struct DstRule {
    uint8_t month = 0;
    uint8_t code = 0;
    uint8_t hour = 0;
};

inline constexpr DstRule SummerStartRule{3, 0xC9, 3};   // last Sunday of March, 03:00
inline constexpr DstRule SummerEndRule{10, 0xC9, 4};    // last Sunday of October, 04:00

// Day count of 1 January 1970 00:00 (days since 30 December 1899).
inline constexpr double UnixEpochDateTime = 25569.0;

bool IsLeapYear(int year);
int DaysInYear(int year);
// 1 for 1 January.
int DayOfYear(const CalDate& d);
int DaysToYearEnd(const CalDate& d);
// Days from `from` to `to` (negative when `to` is earlier within one year);
// `to`'s year must not be earlier than `from`'s.
int DaysBetween(const CalDate& from, const CalDate& to);
// 1 = Sunday .. 7 = Saturday; valid from 6 January 2002 on.
int DayOfWeek(const CalDate& d);
// 0 for a month outside 1..12.
uint8_t DaysInMonth(int year, uint8_t month);

int RuleDayOfYear(uint8_t yearOffset, const DstRule& rule);
bool IsSummerTime(int64_t controllerSeconds);

// Controller seconds -> date-time (calendar fields of the seconds taken as UTC).
double SecondsToDateTime(int64_t controllerSeconds);
// The exact inverse of SecondsToDateTime (rounded to the nearest second),
// computed with UTC calendar arithmetic whatever the PC's zone or season.
int64_t DateTimeToSeconds(double dateTime);

// The same as QDateTime (Qt::UTC, fields as the controller counts them).
QDateTime SecondsToQDateTime(int64_t controllerSeconds);
// Takes the date and time fields of `dt` as they are (its zone is ignored).
int64_t QDateTimeToSeconds(const QDateTime& dt);

// Seconds, or date-time, as shown and stored: one hour later in summer time.
int64_t ShownSeconds(int64_t controllerSeconds);
double ShownDateTime(int64_t controllerSeconds);

// Day count <-> QDateTime with the same fields (Qt::UTC), to the millisecond.
QDateTime DateTimeToQDateTime(double dateTime);
double QDateTimeToDateTime(const QDateTime& dt);
// Day count of a calendar date at midnight, and back.
double EncodeDate(int year, int month, int day);
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second);

// "dd.mm.yyyy hh:mm:ss" (milliseconds dropped).
QString DateTimeToText(double dateTime);
QString DateTimeToText(const QDateTime& dt);

// Packed and compact date-hour operations.
void PackDateTime(double dateTime, PackedTime& out);
PackedTime PackDateTime(double dateTime);
double CompactToDateTime(const CompactTime& t, uint8_t minute, uint8_t second);
inline double PackedToDateTime(const PackedTime& p) { return CompactToDateTime(p.compact(), p.minute, p.second); }
// unit 0: hour, 1: day, other: month.
void IncCompact(CompactTime& t, uint8_t unit);
void DecCompact(CompactTime& t, uint8_t unit);
// level 2: to the month, 1: to the day, 0: to the hour. -1, 0 or 1.
int CompareCompact(const CompactTime& a, const CompactTime& b, uint8_t level);

