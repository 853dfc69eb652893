#pragma once
// An odorization-complex controller made of the bytes of a fuzz input, for
// the targets that feed the service console: its holding registers 1000-1085,
// 1100-1109, 1536-1631, 1664-1669 and 2000-2048 (two bytes each as they go on
// the wire, 0 beyond the input; every other register holds 0), and its
// archive memory, repeated over the whole word address space (none: zeros).
// A record read of n words at word address a gets the 2n bytes from offset
// 2a. One request of the exchange (by its number) may fail: no reply, an
// exception reply, half a reply, or a broken checksum.
#include "replyfaults.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct ComplexReplies {
    struct Span {
        uint16_t first, count;
    };
    static constexpr Span kRegisterSpans[] = {{1000, 86}, {1100, 10}, {1536, 96}, {1664, 6}, {2000, 49}};
    static constexpr int kRegisterBytes = 2 * (86 + 10 + 96 + 6 + 49);

    const uint8_t* regs = nullptr;   // kRegisterBytes bytes (zero beyond the input)
    size_t regsSize = 0;
    const uint8_t* memory = nullptr;
    size_t memorySize = 0;
    int failAt = -1;                 // request number that fails
    int failKind = 0;                // 0 no reply, 1 exception 2, 2 half a reply, 3 broken checksum
    int requests = 0;

    // The two bytes of register r as they go on the wire.
    void wireBytes(uint16_t r, uint8_t* out) const
    {
        out[0] = out[1] = 0;
        size_t at = 0;
        for (const Span& s : kRegisterSpans) {
            if (r >= s.first && r < s.first + s.count) {
                at += 2 * size_t(r - s.first);
                for (int i = 0; i < 2; ++i)
                    if (at + size_t(i) < regsSize)
                        out[i] = regs[at + size_t(i)];
                return;
            }
            at += 2 * size_t(s.count);
        }
    }
    uint8_t memoryByte(uint64_t offset) const { return memorySize ? memory[offset % memorySize] : 0; }

    // The reply to a request frame (empty: silence).
    std::vector<uint8_t> answer(const uint8_t* q, size_t n)
    {
        const int number = requests++;
        std::vector<uint8_t> f;
        if (n < 8)
            return f;
        const uint8_t address = q[0], function = q[1];
        f.push_back(address);
        f.push_back(function);
        if (function == 3) {
            const uint16_t start = uint16_t(q[2] << 8 | q[3]), count = uint16_t(q[4] << 8 | q[5]);
            f.push_back(uint8_t(2 * count));
            for (uint16_t i = 0; i < count; ++i) {
                uint8_t b[2];
                wireBytes(uint16_t(start + i), b);
                f.insert(f.end(), b, b + 2);
            }
        } else if (function == 16) {
            f.insert(f.end(), q + 2, q + 6);   // start and count echoed
        } else if (function == 20 && n >= 12) {
            // Byte count, sub-request length, reference type, data.
            const uint32_t word = uint32_t(q[4]) << 24 | uint32_t(q[5]) << 16 | uint32_t(q[6]) << 8 | q[7];
            const uint16_t count = uint16_t(q[8] << 8 | q[9]);
            f.push_back(uint8_t(2 * count + 2));
            f.push_back(uint8_t(2 * count + 1));
            f.push_back(6);
            for (uint32_t i = 0; i < 2u * count; ++i)
                f.push_back(memoryByte(2 * uint64_t(word) + i));
        } else {
            f.push_back(1);   // illegal function
            f[1] = uint8_t(function | 0x80);
        }
        return sealReply(std::move(f), function, number == failAt, failKind);
    }
};
