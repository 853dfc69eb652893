#pragma once
// A program's register table against the one its controller has.
#include "regmap.h"

#include <QString>
#include <span>

namespace vaxtest {

// The first difference between the table and the blocks and image size
// expected (count, size, flag, first register, offset, room); empty when
// there is none.
inline QString registerTableDifference(const RegisterTable& table, std::span<const RegBlock> expected,
                                       int imageSize)
{
    if (table.imageSize() != imageSize)
        return QStringLiteral("image of %1 bytes, not %2").arg(table.imageSize()).arg(imageSize);
    if (table.blockCount() != int(expected.size()))
        return QStringLiteral("%1 blocks, not %2").arg(table.blockCount()).arg(expected.size());
    for (int b = 0; b < table.blockCount(); ++b) {
        const RegBlock& got = table[b];
        const RegBlock& want = expected[std::size_t(b)];
        if (got.count != want.count || got.size != want.size || got.flag != want.flag
            || got.firstRegister != want.firstRegister || got.offset != want.offset
            || got.capacity != want.capacity)
            return QStringLiteral("block %1: {%2, %3, %4, %5, %6, %7}")
                .arg(b)
                .arg(got.count)
                .arg(got.size)
                .arg(got.flag)
                .arg(got.firstRegister)
                .arg(got.offset)
                .arg(got.capacity);
    }
    return QString();
}

} // namespace vaxtest
