#pragma once
// Small helpers for the group files: a loaded parameter with its value check.
#include <QString>
#include <utility>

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

inline GroupParam Ranged(GroupParam p, double lo, double hi, const QString& rangeText)
{
    p.hasRange = true;
    p.lo = lo;
    p.hi = hi;
    p.rangeText = rangeText;
    return p;
}

// The same where a value outside the bounds gets the input-error text.
inline GroupParam RangedAsInput(GroupParam p, double lo, double hi)
{
    const QString text = p.inputText;
    return Ranged(std::move(p), lo, hi, text);
}

// An input number: from 0 to the controller's highest input, read at the
// moment of the check (InputNumberBound); above it the text is `boundText`,
// that number and " !".
inline GroupParam InputNumber(GroupParam p, const char* boundText)
{
    p.hasRange = true;
    p.lo = 0;
    p.hiFn = [] { return double(InputNumberBound()); };
    const QString head = QString::fromUtf8(boundText);
    p.rangeTextFn = [head](double, double hi) { return head + QString::number(qint64(hi)) + QStringLiteral(" !"); };
    return p;
}

} // namespace conf
