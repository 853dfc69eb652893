#pragma once
// Controller seconds of a UTC date and time, for the records the tests build.
#include "dtfun.h"

#include <QDateTime>
#include <cstdint>

inline uint32_t utc(int y, int mo, int d, int h, int mi = 0, int s = 0)
{
    return uint32_t(QDateTimeToSeconds(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC)));
}
