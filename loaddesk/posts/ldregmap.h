#pragma once
// Register map of one loading post's controller.
//
// Each post keeps 21 register blocks (the register blocks of the core,
// regmap.h) and a 1944-byte copy of the controller's data. Blocks that receive
// archive records (1 to 4, 17 and 20) are filled by record reads; their first
// register is not used.
#include "regmap.h"

#include <array>
#include <cstdint>

namespace ld {

inline constexpr int kBlockCount = 21;
inline constexpr int kImageSize = 1944;

// Block numbers by role.
enum Block : uint8_t {
    BlkSettings = 0, BlkDiagRecords = 1, BlkAudRecords = 2, BlkHourRecords = 3, BlkDayRecords = 4,
    BlkHourState = 5, BlkDayState = 6, BlkDiagState = 7, BlkAudState = 8, BlkMomentary = 9,
    BlkIdent = 10, BlkVersion = 11, BlkMode = 12, BlkStatus = 13, BlkClock = 14, Blk15 = 15,
    BlkTagState = 16, BlkTagRecords = 17, BlkStartStop = 18, BlkSessState = 19, BlkSessRecords = 20,
};

// Each block's room reaches up to the next block (the last one's to the
// image's end).
inline constexpr std::array<RegBlock, kBlockCount> kRegBlockTable = {{
    {3, 4, 1, 1052, 0, 12},       // 0 operating settings (rate x 1000 as f32)
    {20, 2, 1, 0, 12, 240},       // 1 diagnostic records
    {12, 2, 0, 0, 252, 240},      // 2 intervention records
    {17, 2, 0, 0, 492, 238},      // 3 hourly records
    {17, 2, 0, 0, 730, 238},      // 4 daily records
    {7, 2, 0, 2000, 968, 14},     // 5 hourly archive state
    {7, 2, 0, 2007, 982, 14},     // 6 daily archive state
    {7, 2, 0, 2021, 996, 14},     // 7 diagnostic archive state
    {7, 2, 0, 2014, 1010, 14},    // 8 intervention archive state
    {38, 4, 0, 1000, 1024, 152},  // 9 momentary data
    {48, 4, 0, 1536, 1176, 192},  // 10 identification texts
    {9, 4, 0, 1664, 1368, 12},    // 11 version data
    {5, 4, 1, 1100, 1380, 20},    // 12 mode block (flow of the semi-automatic mode)
    {9, 4, 1, 1058, 1400, 36},    // 13 status words
    {1, 4, 1, 1070, 1436, 4},     // 14 clock
    {2, 4, 1, 1082, 1440, 8},     // 15
    {7, 2, 0, 2035, 1448, 14},    // 16 tag archive state
    {7, 2, 0, 0, 1462, 224},      // 17 tag records
    {2, 4, 1, 1110, 1686, 4},     // 18 odorization start / stop
    {7, 2, 0, 2042, 1690, 14},    // 19 session archive state
    {15, 2, 0, 0, 1704, 240},     // 20 session records
}};

inline constexpr RegisterTable kRegisters{kRegBlockTable, kImageSize};
static_assert(kRegisters.tiles());

// Register that receives the tag-archive entry (13 registers).
inline constexpr uint16_t kTagEntryRegister = 1500;
inline constexpr int kTagEntryRegisters = 13;

} // namespace ld
