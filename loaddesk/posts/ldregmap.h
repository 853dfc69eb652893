#pragma once
// Register map and data image of one loading post's controller.
//
// Each post keeps 21 register blocks and a 1944-byte copy of the controller's
// data. Element e of a block lies in holding registers first + size*e/2 and in
// the image at offset + size*e. Blocks that receive archive records (1 to 4,
// 17 and 20) are filled by record reads; their first register is not used.
#include <array>
#include <cstdint>
#include <cstring>

namespace ld {

struct RegBlock {
    uint8_t count;          // elements in the controller's map
    uint8_t size;           // bytes per element: 2 or 4
    uint8_t flag;
    uint16_t firstRegister; // register of element 0
    uint16_t offset;        // place of element 0 in the data image
};

inline constexpr int kBlockCount = 21;
inline constexpr int kImageSize = 1944;

// Block numbers by role.
enum Block : uint8_t {
    BlkSettings = 0, BlkDiagRecords = 1, BlkAudRecords = 2, BlkHourRecords = 3, BlkDayRecords = 4,
    BlkHourState = 5, BlkDayState = 6, BlkDiagState = 7, BlkAudState = 8, BlkMomentary = 9,
    BlkIdent = 10, BlkVersion = 11, BlkMode = 12, BlkStatus = 13, BlkClock = 14, Blk15 = 15,
    BlkTagState = 16, BlkTagRecords = 17, BlkStartStop = 18, BlkSessState = 19, BlkSessRecords = 20,
};

extern const std::array<RegBlock, kBlockCount> kRegBlockTable;

// Storage capacity of a block in the image (bytes up to the next block).
int blockCapacity(int block);

// Register that receives the tag-archive entry (13 registers).
inline constexpr uint16_t kTagEntryRegister = 1500;
inline constexpr int kTagEntryRegisters = 13;

// A post's copy of the controller data.
class DataImage {
public:
    DataImage() { bytes.fill(0); }
    std::array<uint8_t, kImageSize> bytes;

    uint8_t* block(int b) { return bytes.data() + kRegBlockTable[size_t(b)].offset; }
    const uint8_t* block(int b) const { return bytes.data() + kRegBlockTable[size_t(b)].offset; }

    static uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
    static uint32_t u32(const uint8_t* p)
    {
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    static float f32(const uint8_t* p)
    {
        const uint32_t v = u32(p);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    static void putU32(uint8_t* p, uint32_t v)
    {
        p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
    }
    static void putF32(uint8_t* p, float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        putU32(p, v);
    }
};

// The state block of an archive as it lies in the image.
struct ArchiveState {
    uint32_t base = 0;        // ring base, 16-bit words
    uint16_t recordSize = 0;  // bytes
    uint16_t count = 0;       // records in the ring
    uint16_t newest = 0;      // index of the newest record
    uint32_t newestTime = 0;  // controller seconds
    static ArchiveState fromImage(const uint8_t* p)
    {
        ArchiveState s;
        s.base = DataImage::u32(p);
        s.recordSize = DataImage::u16(p + 4);
        s.count = DataImage::u16(p + 6);
        s.newest = DataImage::u16(p + 8);
        s.newestTime = DataImage::u32(p + 10);
        return s;
    }
    uint16_t step() const { return uint16_t(recordSize / 2); }
    // Record addresses: recordAddress() of ldwalks.h, for a state checked there.
};

} // namespace ld
