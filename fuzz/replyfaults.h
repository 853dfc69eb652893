#pragma once
// How the fuzz targets' simulated controllers end a Modbus reply: with its
// checksum, or spoiled the way the input chose.
#include "modbusbox.h"

#include <cstdint>
#include <vector>

// The reply frame `f` (address, function, data) with its checksum; when
// `spoil`, as `kind` says: 0 no reply, 1 an exception (code 2), 2 half a
// reply, 3 a broken checksum.
inline std::vector<uint8_t> sealReply(std::vector<uint8_t> f, uint8_t function, bool spoil, int kind)
{
    if (spoil) {
        switch (kind) {
        case 0: return {};
        case 1: f.resize(2); f[1] = uint8_t(function | 0x80); f.push_back(2); break;
        case 2: f.resize(f.size() / 2); return f;
        default: break;
        }
    }
    const uint16_t crc = modbusbox::Crc16(f.data(), uint16_t(f.size()));
    f.push_back(uint8_t(crc & 0xFF));
    f.push_back(uint8_t(crc >> 8));
    if (spoil && kind == 3)
        f.back() ^= 0x5A;
    return f;
}
