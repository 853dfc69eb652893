#pragma once
// Small helpers for the group files: a loaded parameter with its value check.
#include <QString>
#include <string>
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
// that number and " !". Below 0 (a parameter that cannot be reached) it is
// the input-error text, without moving the focus.
inline GroupParam InputNumber(GroupParam p, const char* boundText)
{
    p.hasRange = true;
    p.belowIsInputError = true;
    p.lo = 0;
    p.hiFn = [](Session& s) { return double(InputNumberBound(s)); };
    const QString head = QString::fromUtf8(boundText);
    p.rangeTextFn = [head](double, double hi) { return head + QString::number(qint64(hi)) + QStringLiteral(" !"); };
    return p;
}

// Texts of instance n of a numbered group (MF1 to MF6, MC1 to MC4) name it at
// their end: the piece, " n !".
inline QString WithNumber(const char* piece, int n)
{
    return QString::fromUtf8(piece) + QStringLiteral(" %1 !").arg(n);
}

// Parameter `field` of instance n of numbered group `letters`: named letters,
// field and n ("MFA1"); each text is its piece with the instance after it (the
// recognition piece ends with its blank). A null piece leaves its text empty.
inline GroupParam NumberedParam(const char* letters, const char* field, int n, const char* parsePiece,
                                const char* inputPiece, const char* missingPiece, const char* differsPiece)
{
    GroupParam p;
    p.name = std::string(letters) + field + std::to_string(n);
    if (parsePiece)
        p.parseText = QString::fromUtf8(parsePiece) + QStringLiteral("%1 !").arg(n);
    if (inputPiece)
        p.inputText = WithNumber(inputPiece, n);
    if (missingPiece)
        p.writeMissingText = WithNumber(missingPiece, n);
    if (differsPiece)
        p.writeDiffersText = WithNumber(differsPiece, n);
    return p;
}

} // namespace conf
