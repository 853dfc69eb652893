#pragma once
// Modbus RTU frames and their checksum, in plain C++: the Modbus master builds
// its requests with these, and so do programs that have no Qt (the Win32
// serial test).
//
// Multi-byte fields go high byte first; the CRC-16/MODBUS (initial value
// 0xFFFF, reflected polynomial 0xA001, no final XOR) is appended low byte
// first, so that the CRC over a whole frame is 0.
#include <cstddef>
#include <cstdint>
#include <vector>

uint16_t Crc16(const uint8_t* bytes, size_t length);
void PutWordBE(uint8_t* p, uint16_t v);
uint16_t GetWordBE(const uint8_t* p);
void PutLongBE(uint8_t* p, uint32_t v);
// Appends Crc16 of the frame, low byte first.
void AppendCrc(std::vector<uint8_t>& frame);

// Request frames with CRC, as sent.
// Function 3: address, 3, start register, register count.
std::vector<uint8_t> ModbusReadRequest(uint8_t address, uint16_t start, uint16_t count);
// Function 16: address, 16, start register, count k, byte count 2k, k values.
std::vector<uint8_t> ModbusWriteRequest(uint8_t address, uint16_t start, const uint16_t* values, uint16_t count);
// Function 20: address, 20, 7, reference type 4, record address (32 bits, in
// 16-bit words), register count.
std::vector<uint8_t> ModbusRecordRequest(uint8_t address, uint32_t recordAddress, uint16_t count);
