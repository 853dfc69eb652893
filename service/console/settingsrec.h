#pragma once
// The service program's binary settings records, kept beside the program in
// the folder "INI": "connect.ini" (link settings, 327 bytes) and "rd_arh.ini"
// (archive settings with the contract time, 44 bytes). Despite the extension
// both are raw little-endian records. Every byte of a record is kept, so the
// fields the program does not use travel through a read and a write unchanged.
#include <QString>
#include <array>
#include <cstdint>

namespace svc {

// Little-endian field access on a byte record.
template <size_t N>
struct ByteRecord {
    std::array<uint8_t, N> bytes{};
    static constexpr size_t size() { return N; }
    uint8_t u8(size_t off) const { return bytes[off]; }
    void setU8(size_t off, uint8_t v) { bytes[off] = v; }
    int32_t i32(size_t off) const
    {
        return int32_t(uint32_t(bytes[off]) | uint32_t(bytes[off + 1]) << 8 | uint32_t(bytes[off + 2]) << 16
                       | uint32_t(bytes[off + 3]) << 24);
    }
    void setI32(size_t off, int32_t v)
    {
        const uint32_t u = uint32_t(v);
        for (size_t i = 0; i < 4; ++i)
            bytes[off + i] = uint8_t(u >> (8 * i));
    }
    double f64(size_t off) const;
    void setF64(size_t off, double v);
};

// "connect.ini".
class ConnectSettings : public ByteRecord<327> {
public:
    ConnectSettings() { setDefaults(); }
    void setDefaults();

    // Starts from the defaults, lays the file's bytes over them (a short file
    // keeps the defaults of its tail), then puts every field that has a range
    // back to its default when it lies outside. False when the file cannot be
    // opened (the record then holds the defaults).
    bool load(const QString& path);
    // Same from bytes (for files read elsewhere).
    void loadBytes(const QByteArray& data);
    // Writes exactly 327 bytes; false when the file cannot be written.
    bool save(const QString& path) const;
    // Puts out-of-range fields back to their defaults; returns how many.
    int sanitize();

    uint8_t linkMode() const { return u8(0); }
    void setLinkMode(uint8_t v) { setU8(0, v); }
    uint8_t linkType() const { return u8(1); }
    void setLinkType(uint8_t v) { setU8(1, v); }
    uint8_t slaveAddress() const { return u8(18); }
    void setSlaveAddress(uint8_t v) { setU8(18, v); }
    uint8_t portNumber() const { return u8(19); }
    void setPortNumber(uint8_t v) { setU8(19, v); }
    int32_t baud() const { return i32(20); }
    void setBaud(int32_t v) { setI32(20, v); }
    uint8_t attempts() const { return u8(24); }
    void setAttempts(uint8_t v) { setU8(24, v); }
    int32_t byteTimeoutMs() const { return i32(25); }
    void setByteTimeoutMs(int32_t v) { setI32(25, v); }
    int32_t replyTimeoutS() const { return i32(29); }
    void setReplyTimeoutS(int32_t v) { setI32(29, v); }
    uint8_t reopen() const { return u8(33); }
    void setReopen(uint8_t v) { setU8(33, v); }
    int32_t openTimeoutMs() const { return i32(34); }
    void setOpenTimeoutMs(int32_t v) { setI32(34, v); }
    int32_t dataBits() const { return i32(38); }
    void setDataBits(int32_t v) { setI32(38, v); }
    int32_t parity() const { return i32(42); }
    void setParity(int32_t v) { setI32(42, v); }
    int32_t stopBits() const { return i32(46); }
    void setStopBits(int32_t v) { setI32(46, v); }
};

// "rd_arh.ini".
class ArhSettings : public ByteRecord<44> {
public:
    ArhSettings() { setDefaults(); }
    // Defaults; the first-start time is the moment of the call.
    void setDefaults();
    // A file shorter than the record fills only its leading part; the rest
    // keeps the defaults. False when the file cannot be opened (defaults).
    bool load(const QString& path);
    bool save(const QString& path) const;

    double firstStart() const { return f64(8); }     // TDateTime day count
    double contractTime() const { return f64(16); }  // fraction of a day
    void setContractTime(double t) { setF64(16, t); }
    // Hour 0..23 of the contract time (9 when the stored value is unusable).
    int contractHour() const;
};

} // namespace svc
