/*
 * Builds Modbus RTU request frames for functions 3, 16 and 20. Each request is laid out in a
 * vector, with its multi-byte fields written by PutWordBE and PutLongBE. AppendCrc then runs Crc16
 * over every byte written so far and appends the result, so it must be the last step.
 */
#include "modbusframe.h"

uint16_t Crc16(const uint8_t* bytes, size_t length)
{
    uint16_t crc = 0xFFFF;
    // Each byte is XORed into the low end and then shifted out one bit at a time, low bit first; a
    // zero length returns the initial 0xFFFF.
    for (size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

void PutWordBE(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

uint16_t GetWordBE(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

void PutLongBE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void AppendCrc(std::vector<uint8_t>& frame)
{
    const uint16_t crc = Crc16(frame.data(), frame.size());
    frame.push_back(uint8_t(crc & 0xFF));
    frame.push_back(uint8_t(crc >> 8));
}

std::vector<uint8_t> ModbusReadRequest(uint8_t address, uint16_t start, uint16_t count)
{
    // Bytes 2–3 hold the start and 4–5 the count, so the frame is 6 bytes before the CRC and 8 as
    // sent.
    std::vector<uint8_t> f { address, 3, 0, 0, 0, 0 };
    PutWordBE(&f[2], start);
    PutWordBE(&f[4], count);
    AppendCrc(f);
    return f;
}

std::vector<uint8_t> ModbusWriteRequest(uint8_t address, uint16_t start, const uint16_t* values, uint16_t count)
{
    // The frame is 7 header bytes plus two per value, with the CRC added later; for example, count
    // 2 gives 11 bytes, 13 as sent.
    std::vector<uint8_t> f(7 + 2 * size_t(count), 0);
    f[0] = address;
    f[1] = 16;
    PutWordBE(&f[2], start);
    PutWordBE(&f[4], count);
    f[6] = uint8_t(2 * count);
    for (size_t i = 0; i < count; ++i)
        PutWordBE(&f[7 + 2 * i], values[i]);
    AppendCrc(f);
    return f;
}

std::vector<uint8_t> ModbusRecordRequest(uint8_t address, uint32_t recordAddress, uint16_t count)
{
    // Bytes 4–7 take the record address and 8–9 the count, so the frame is 10 bytes before the CRC
    // and 12 as sent.
    std::vector<uint8_t> f { address, 20, 7, 4, 0, 0, 0, 0, 0, 0 };
    PutLongBE(&f[4], recordAddress);
    PutWordBE(&f[8], count);
    AppendCrc(f);
    return f;
}
