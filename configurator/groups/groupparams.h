#pragma once
// Small helpers for the group files: a loaded parameter with its value check.
#include <QString>

#include "groupengine.h"

namespace conf {

// `p` checked against [lo, hi] (inclusive) with its value-error text.
inline GroupParam Ranged(GroupParam p, double lo, double hi, const char* rangeText)
{
    p.hasRange = true;
    p.lo = lo;
    p.hi = hi;
    p.rangeText = QString::fromUtf8(rangeText);
    return p;
}

} // namespace conf
