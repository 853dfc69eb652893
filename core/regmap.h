#pragma once
// Register blocks and the data image of a Modbus controller.
//
// A controller's holding registers are addressed through a table of numbered
// register blocks; each names a run of registers and a place in the program's
// copy of the controller data (the data image). Element e of a block lies at
// registers firstRegister + size * e / 2 onwards and at image offset
// offset + size * e, inside the block's room of `capacity` bytes. The image
// holds register contents as the link delivers them: each register as a
// little-endian 16-bit value (a 32-bit element: low half in the first
// register), or, for a raw read, its two bytes in the order they came.
//
// Each program describes its controller by a table of its own (data, handed
// to the image); the arithmetic over a table, the bounds and the copies are
// here. Nothing is ever copied beyond a block's room or the image's end.
#include <QByteArray>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

// ---- Little-endian field access -------------------------------------------

uint16_t GetU16LE(const uint8_t* p);
uint32_t GetU32LE(const uint8_t* p);
float GetF32LE(const uint8_t* p);
void PutU16LE(uint8_t* p, uint16_t v);
void PutU32LE(uint8_t* p, uint32_t v);
void PutF32LE(uint8_t* p, float v);

// ---- Register table --------------------------------------------------------

struct RegBlock {
    uint8_t count;           // elements in the controller's register map
    uint8_t size;            // bytes per element: 2 or 4
    uint8_t flag;
    uint16_t firstRegister;  // holding register of element 0
    uint16_t offset;         // place of element 0 in the data image
    uint16_t capacity;       // bytes reserved there: the block's room
};

// A controller's register blocks, numbered from 0, and the size of the image
// they lie in.
class RegisterTable {
public:
    constexpr RegisterTable(std::span<const RegBlock> blocks, int imageSize)
        : m_blocks(blocks), m_imageSize(imageSize)
    {
    }

    constexpr int blockCount() const { return int(m_blocks.size()); }
    constexpr int imageSize() const { return m_imageSize; }
    constexpr bool has(int block) const { return block >= 0 && block < blockCount(); }
    // Only for a block the table has.
    constexpr const RegBlock& operator[](int block) const { return m_blocks[std::size_t(block)]; }

    // True when the blocks' rooms follow one another from offset 0 without
    // a gap or an overlap and end at the image's end.
    constexpr bool tiles() const
    {
        int end = 0;
        for (const RegBlock& b : m_blocks) {
            if (b.offset != end)
                return false;
            end += b.capacity;
        }
        return end == m_imageSize;
    }

    // Image offset of element `first` of the block (offset + size * first);
    // -1 for a block the table does not have.
    int imageOffset(int block, int first) const;
    // Registers elements [first, first + count) take: the first one
    // (firstRegister + size * first / 2) and their number (size * count / 2);
    // 0 for a block the table does not have.
    uint16_t startRegister(int block, int first) const;
    uint16_t registerCount(int block, int count) const;
    // True when elements [first, first + count), count > 0, lie within the
    // block's room.
    bool fits(int block, int first, int count) const;
    // A read starts at an even element: an odd first element is lowered by 1
    // and the count raised by 1.
    static void alignToEven(int& first, int& count);

private:
    std::span<const RegBlock> m_blocks;
    int m_imageSize = 0;
};

// ---- Data image ---------------------------------------------------------------

// A program's copy of its controller's data, sized by the program's register
// table and zero at first. A mutex guards every copy made by the members
// below, so that a thread that shows the data takes a consistent snapshot
// while another fills it; data() and blockData() are for code that holds
// mutex().
class DataImage {
public:
    explicit DataImage(const RegisterTable& table);
    DataImage(const DataImage&) = delete;
    DataImage& operator=(const DataImage&) = delete;

    const RegisterTable& table() const { return m_table; }
    int size() const { return int(m_bytes.size()); }
    void clear();

    uint8_t* data() { return m_bytes.data(); }
    const uint8_t* data() const { return m_bytes.data(); }
    // Element 0 of the block in the image; nullptr for a block the table does
    // not have.
    uint8_t* blockData(int block);
    const uint8_t* blockData(int block) const;
    std::mutex& mutex() const { return m_mutex; }

    // Bytes [offset, offset + n), clipped to the image.
    QByteArray read(int offset, int n) const;
    // Copies n bytes to offset; false (and nothing copied) when they do not
    // fit the image.
    bool write(int offset, const void* src, int n);
    // The block's whole room (empty for a block the table does not have).
    QByteArray block(int block) const;
    // Copies n bytes to byte `at` of the block's room, as many as the room
    // takes; returns the number copied.
    int putInBlock(int block, int at, const void* src, int n);
    // A 32-bit field at byte `at` of the block's room; false (and nothing
    // stored) when it lies outside the room.
    bool putU32(int block, int at, uint32_t v);
    bool putF32(int block, int at, float v);

private:
    RegisterTable m_table;
    mutable std::mutex m_mutex;
    std::vector<uint8_t> m_bytes;
};
