/*
 * Implements the little-endian field helpers and the bounds arithmetic of the register table and
 * the data image. RegisterTable turns a block number and an element index into image offsets and
 * Modbus register numbers. DataImage uses its own copy of that table to clip every copy to a
 * block's room or to the image's end, under its mutex. putU32 and putF32 encode into a local
 * buffer and check the room first. They then go through putInBlock, which calls write, so each
 * store takes the lock once.
 */
#include "regmap.h"

#include <algorithm>
#include <cstring>

// ---- field access ---------------------------------------------------------------

uint16_t GetU16LE(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t GetU32LE(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

float GetF32LE(const uint8_t* p)
{
    const uint32_t u = GetU32LE(p);
    float f;
    // memcpy carries the 32 bits over unchanged, so the stored pattern is read as a float without
    // any numeric conversion.
    std::memcpy(&f, &u, 4);
    return f;
}

void PutU16LE(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void PutU32LE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void PutF32LE(uint8_t* p, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    PutU32LE(p, u);
}

// ---- register table --------------------------------------------------------------

int RegisterTable::imageOffset(int block, int first) const
{
    if (!has(block))
        return -1;
    const RegBlock& b = (*this)[block];
    return b.offset + b.size * first;
}

uint16_t RegisterTable::startRegister(int block, int first) const
{
    if (!has(block))
        return 0;
    const RegBlock& b = (*this)[block];
    // The division turns bytes into registers: a 4-byte element takes two registers and a 2-byte
    // one takes one; for example, size 4, first 3 and firstRegister 100 give register 106.
    return uint16_t(b.firstRegister + b.size * first / 2);
}

uint16_t RegisterTable::registerCount(int block, int count) const
{
    if (!has(block))
        return 0;
    return uint16_t((*this)[block].size * count / 2);
}

bool RegisterTable::fits(int block, int first, int count) const
{
    if (!has(block) || first < 0 || count <= 0)
        return false;
    const RegBlock& b = (*this)[block];
    // The 64-bit arithmetic keeps size * (first + count) from overflowing int. For example, with
    // size 4 and capacity 40, first 8 with count 2 needs 40 bytes and fits, but count 3 does not.
    return int64_t(b.size) * (int64_t(first) + count) <= b.capacity;
}

void RegisterTable::alignToEven(int& first, int& count)
{
    // For example, first 3 with count 2 becomes first 2 with count 3, so elements 3 and 4 are
    // still covered.
    if (first % 2 != 0) {
        first -= 1;
        count += 1;
    }
}

// ---- data image --------------------------------------------------------------------

DataImage::DataImage(const RegisterTable& table)
    : m_table(table), m_bytes(std::size_t(std::max(0, table.imageSize())), 0)
{
}

void DataImage::clear()
{
    std::lock_guard<std::mutex> g(m_mutex);
    std::fill(m_bytes.begin(), m_bytes.end(), uint8_t(0));
}

uint8_t* DataImage::blockData(int block)
{
    return m_table.has(block) ? m_bytes.data() + m_table[block].offset : nullptr;
}

const uint8_t* DataImage::blockData(int block) const
{
    return m_table.has(block) ? m_bytes.data() + m_table[block].offset : nullptr;
}

QByteArray DataImage::read(int offset, int n) const
{
    if (offset < 0 || n <= 0 || offset >= size())
        return QByteArray();
    // n is clipped so that a read running past the end returns only the bytes up to it; for
    // example, offset size() - 2 with n 10 gives 2 bytes.
    n = std::min(n, size() - offset);
    std::lock_guard<std::mutex> g(m_mutex);
    return QByteArray(reinterpret_cast<const char*>(m_bytes.data() + offset), n);
}

bool DataImage::write(int offset, const void* src, int n)
{
    // The check is written as n > size() - offset rather than offset + n > size(), so it cannot
    // overflow; n 0 passes and copies nothing.
    if (offset < 0 || n < 0 || !src || offset > size() || n > size() - offset)
        return false;
    std::lock_guard<std::mutex> g(m_mutex);
    std::memcpy(m_bytes.data() + offset, src, std::size_t(n));
    return true;
}

QByteArray DataImage::block(int block) const
{
    if (!m_table.has(block))
        return QByteArray();
    const RegBlock& b = m_table[block];
    // read clips to the image, so a room reaching past the image's end comes back shorter than
    // capacity.
    return read(b.offset, b.capacity);
}

int DataImage::putInBlock(int block, int at, const void* src, int n)
{
    if (!m_table.has(block) || !src || at < 0 || n <= 0)
        return 0;
    const RegBlock& b = m_table[block];
    // The count is clipped to what remains of the room from `at`; an `at` at or beyond capacity
    // makes n non-positive, and nothing is copied.
    n = std::min(n, int(b.capacity) - at);
    if (n <= 0 || !write(b.offset + at, src, n))
        return 0;
    return n;
}

bool DataImage::putU32(int block, int at, uint32_t v)
{
    uint8_t b[4];
    PutU32LE(b, v);
    // The room is checked here because putInBlock would store a clipped prefix of the 4 bytes
    // instead of failing.
    if (!m_table.has(block) || at < 0 || at + 4 > m_table[block].capacity)
        return false;
    return putInBlock(block, at, b, 4) == 4;
}

bool DataImage::putF32(int block, int at, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return putU32(block, at, u);
}
