#include "ldregmap.h"

namespace ld {

const std::array<RegBlock, kBlockCount> kRegBlockTable = {{
    {3, 4, 1, 1052, 0},      // 0 operating settings (rate x 1000 as f32)
    {20, 2, 1, 0, 12},       // 1 diagnostic records
    {12, 2, 0, 0, 252},      // 2 intervention records
    {17, 2, 0, 0, 492},      // 3 hourly records
    {17, 2, 0, 0, 730},      // 4 daily records
    {7, 2, 0, 2000, 968},    // 5 hourly archive state
    {7, 2, 0, 2007, 982},    // 6 daily archive state
    {7, 2, 0, 2021, 996},    // 7 diagnostic archive state
    {7, 2, 0, 2014, 1010},   // 8 intervention archive state
    {38, 4, 0, 1000, 1024},  // 9 momentary data
    {48, 4, 0, 1536, 1176},  // 10 identification texts
    {9, 4, 0, 1664, 1368},   // 11 version data
    {5, 4, 1, 1100, 1380},   // 12 mode block (flow of the semi-automatic mode)
    {9, 4, 1, 1058, 1400},   // 13 status words
    {1, 4, 1, 1070, 1436},   // 14 clock
    {2, 4, 1, 1082, 1440},   // 15
    {7, 2, 0, 2035, 1448},   // 16 tag archive state
    {7, 2, 0, 0, 1462},      // 17 tag records
    {2, 4, 1, 1110, 1686},   // 18 odorization start / stop
    {7, 2, 0, 2042, 1690},   // 19 session archive state
    {15, 2, 0, 0, 1704},     // 20 session records
}};

int blockCapacity(int block)
{
    if (block < 0 || block >= kBlockCount)
        return 0;
    const int next = block + 1 < kBlockCount ? kRegBlockTable[size_t(block + 1)].offset : kImageSize;
    return next - kRegBlockTable[size_t(block)].offset;
}

} // namespace ld
