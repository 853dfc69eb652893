/*
 * Describes the six controller archives in a fixed table and finds them by number, kind code or
 * three letters. Record checksums use the Modbus CRC-16, stored low byte first in each record's
 * last two bytes. Records, archive states and the .dat header are read from and written to
 * little-endian byte buffers at fixed offsets. Archive states are checked and turned into
 * controller addresses, counted in 16-bit registers.
 */
#include "archrec.h"

#include "cp1251.h"
#include "modbusbox.h"

#include <QDateTime>
#include <cstring>

namespace vax {

// ArchiveByNumber indexes this array directly, so the entry at position n must be archive number
// n; HOU and DAY share HourRecord's size.
const ArchiveInfo Archives[ArchiveCount] = {
    {0, 0, "HOU", 5, 3, HourRecord::Size, 17, "HourTable", "hcd", "HOURDATA"},
    {1, 1, "DAY", 6, 4, HourRecord::Size, 17, "DayTable", "dcd", "DAYDATA"},
    {2, 3, "ALA", 7, 1, AlaRecord::Size, 20, "AlaTable", "ala", "ALADATA"},
    {3, 4, "AUD", 8, 2, AudRecord::Size, 12, "AudTable", "aud", "AUDDATA"},
    {4, 5, "SES", 16, 17, SessRecord::Size, 15, "SessTable", "ses", "SESSDATA"},
    {5, 6, "TAG", 18, 19, TagRecord::Size, 7, "TagsTable", "tag", "TAGSDATA"},
};

const ArchiveInfo* ArchiveByNumber(int number)
{
    // Numbers outside 0..ArchiveCount-1, such as -1 or 6, give null.
    return (number >= 0 && number < ArchiveCount) ? &Archives[number] : nullptr;
}

const ArchiveInfo* ArchiveByKindCode(uint8_t kindCode)
{
    // Linear search; the first entry with that kind code wins, and an unknown code gives null.
    for (const ArchiveInfo& a : Archives)
        if (a.kindCode == kindCode)
            return &a;
    return nullptr;
}

const ArchiveInfo* ArchiveByLetters(QByteArrayView letters)
{
    // Exactly three bytes are compared with memcmp, so the match is case-sensitive and needs no
    // terminator.
    if (letters.size() != 3)
        return nullptr;
    for (const ArchiveInfo& a : Archives)
        if (std::memcmp(a.letters, letters.data(), 3) == 0)
            return &a;
    return nullptr;
}

// ---- checksum ---------------------------------------------------------------

namespace {

uint16_t crc16(const uint8_t* p, int n)
{
    // The length is cast to uint16_t.
    return modbusbox::Crc16(p, uint16_t(n));
}

} // namespace

// The checksum covers every byte except the last two, which hold the stored CRC; a null record or
// one shorter than two bytes gives 0.
uint16_t RecordCrc(const uint8_t* record, int size)
{
    if (!record || size < 2)
        return 0;
    return crc16(record, size - 2);
}

bool RecordCrcOk(const uint8_t* record, int size)
{
    if (!record || size < 2)
        return false;
    // The CRC runs over the whole record, stored CRC included: data followed by its own Modbus
    // CRC, low byte first, always yields 0.
    return crc16(record, size) == 0;
}

void SealRecord(uint8_t* record, int size)
{
    if (!record || size < 2)
        return;
    // RecordCrc skips the old CRC bytes, so resealing a record gives the same result whatever
    // those bytes held.
    PutU16LE(record + size - 2, RecordCrc(record, size));
}

// ---- field access -------------------------------------------------------------

uint16_t GetU16LE(const uint8_t* p)
{
    // Low byte first: bytes 0x34 0x12 give 0x1234.
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t GetU32LE(const uint8_t* p)
{
    // Each byte is widened to uint32_t before shifting, so a top byte of 0x80 or more does not
    // shift into the sign bit of an int.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

float GetF32LE(const uint8_t* p)
{
    const uint32_t u = GetU32LE(p);
    float f;
    // memcpy reinterprets the 32 bits as a float without breaking aliasing rules.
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

// ---- records -------------------------------------------------------------------

HourRecord HourRecord::fromBytes(const uint8_t* p)
{
    // Layout: time at 0, Vgas at 4, Vodor at 8, CRC at 12, 14 bytes in all; the stored CRC is
    // copied as read, not checked.
    HourRecord r;
    r.time = GetU32LE(p);
    r.Vgas = GetF32LE(p + 4);
    r.Vodor = GetF32LE(p + 8);
    r.CRC = GetU16LE(p + 12);
    return r;
}

void HourRecord::toBytes(uint8_t* p) const
{
    PutU32LE(p, time);
    PutF32LE(p + 4, Vgas);
    PutF32LE(p + 8, Vodor);
    PutU16LE(p + 12, CRC);
}

AlaRecord AlaRecord::fromBytes(const uint8_t* p)
{
    // Layout: time at 0, Prizn at 4, Type at 8, CRC at 10, 12 bytes in all.
    AlaRecord r;
    r.time = GetU32LE(p);
    r.Prizn = GetU32LE(p + 4);
    r.Type = GetU16LE(p + 8);
    r.CRC = GetU16LE(p + 10);
    return r;
}

void AlaRecord::toBytes(uint8_t* p) const
{
    PutU32LE(p, time);
    PutU32LE(p + 4, Prizn);
    PutU16LE(p + 8, Type);
    PutU16LE(p + 10, CRC);
}

AudRecord AudRecord::fromBytes(const uint8_t* p)
{
    // Layout: time, Param, NewVal and OldVal as four 32-bit values at 0, 4, 8 and 12, then ParType
    // at 16 and CRC at 18, 20 bytes in all.
    AudRecord r;
    r.time = GetU32LE(p);
    r.Param = GetU32LE(p + 4);
    r.NewVal = GetU32LE(p + 8);
    r.OldVal = GetU32LE(p + 12);
    r.ParType = GetU16LE(p + 16);
    r.CRC = GetU16LE(p + 18);
    return r;
}

void AudRecord::toBytes(uint8_t* p) const
{
    PutU32LE(p, time);
    PutU32LE(p + 4, Param);
    PutU32LE(p + 8, NewVal);
    PutU32LE(p + 12, OldVal);
    PutU16LE(p + 16, ParType);
    PutU16LE(p + 18, CRC);
}

SessRecord SessRecord::fromBytes(const uint8_t* p)
{
    // Layout: time at 0, Vgas at 4, Modor at 8, EvType at 12, CRC at 16... correction: CRC at 14,
    // 16 bytes in all.
    SessRecord r;
    r.time = GetU32LE(p);
    r.Vgas = GetF32LE(p + 4);
    r.Modor = GetF32LE(p + 8);
    r.EvType = GetU16LE(p + 12);
    r.CRC = GetU16LE(p + 14);
    return r;
}

void SessRecord::toBytes(uint8_t* p) const
{
    PutU32LE(p, time);
    PutF32LE(p + 4, Vgas);
    PutF32LE(p + 8, Modor);
    PutU16LE(p + 12, EvType);
    PutU16LE(p + 14, CRC);
}

TagRecord TagRecord::fromBytes(const uint8_t* p)
{
    // Key is copied raw from offset 4 and GosNumb from offset 8; the CRC at 30 makes the record 32
    // bytes.
    TagRecord r;
    r.time = GetU32LE(p);
    std::memcpy(r.Key.data(), p + 4, KeySize);
    std::memcpy(r.GosNumb.data(), p + 8, GosNumbSize);
    r.CRC = GetU16LE(p + 30);
    return r;
}

void TagRecord::toBytes(uint8_t* p) const
{
    PutU32LE(p, time);
    std::memcpy(p + 4, Key.data(), KeySize);
    std::memcpy(p + 8, GosNumb.data(), GosNumbSize);
    PutU16LE(p + 30, CRC);
}

QString TagRecord::keyText() const
{
    // The fixed-size field is decoded as CP1251 text.
    return readCp1251Field(Key.data(), KeySize);
}

QString TagRecord::gosNumbText() const
{
    return readCp1251Field(GosNumb.data(), GosNumbSize);
}

void TagRecord::setKeyText(const QString& s)
{
    // The text is written as CP1251 into the fixed KeySize bytes of Key.
    writeCp1251Field(Key.data(), KeySize, s);
}

void TagRecord::setGosNumbText(const QString& s)
{
    writeCp1251Field(GosNumb.data(), GosNumbSize, s);
}

// Swaps the 13 byte pairs in bytes 4..29 (4 with 5, 6 with 7 and so on), leaving time and CRC
// untouched; calling it twice restores the record. The buffer must hold 32 bytes.
void SwapTagPairs(uint8_t* record32)
{
    if (!record32)
        return;
    for (int i = 4; i < 30; i += 2)
        std::swap(record32[i], record32[i + 1]);
}

// ---- archive state ----------------------------------------------------------------

ArchiveState ArchiveState::fromBytes(const uint8_t* p)
{
    // Layout: base at 0, recordSize at 4, recordCount at 6, lastIndex at 8, lastTime at 10, 14
    // bytes in all.
    ArchiveState s;
    s.base = GetU32LE(p);
    s.recordSize = GetU16LE(p + 4);
    s.recordCount = GetU16LE(p + 6);
    s.lastIndex = GetU16LE(p + 8);
    s.lastTime = GetU32LE(p + 10);
    return s;
}

void ArchiveState::toBytes(uint8_t* p) const
{
    PutU32LE(p, base);
    PutU16LE(p + 4, recordSize);
    PutU16LE(p + 6, recordCount);
    PutU16LE(p + 8, lastIndex);
    PutU32LE(p + 10, lastTime);
}

// An empty string means the state is usable. Checks run in a fixed order, so an empty archive
// reports ArchiveEmptyText whatever its record size.
QString ValidateArchiveState(const ArchiveState& st, int number)
{
    const ArchiveInfo* a = ArchiveByNumber(number);
    if (!a)
        return QStringLiteral("Неизвестный вид архива");
    if (st.recordCount == 0)
        return QString::fromUtf8(ArchiveEmptyText);
    if (st.recordSize != a->recordSize)
        return QStringLiteral("Неверное состояние архива: размер записи %1 байт вместо %2.")
            .arg(st.recordSize)
            .arg(a->recordSize);
    if (st.lastIndex >= st.recordCount)
        return QStringLiteral("Неверное состояние архива: номер последней записи %1 при числе записей %2.")
            .arg(st.lastIndex)
            .arg(st.recordCount);
    // Addresses count 16-bit registers, recordSize/2 per record, summed in 64 bits so nothing
    // wraps. For example, base 0xFFFF0000 with 4096 records of 32 bytes ends exactly at
    // 0x100000000 and passes.
    const uint64_t end = uint64_t(st.base) + uint64_t(st.recordCount) * uint64_t(st.recordSize / 2);
    if (end > uint64_t(0x100000000ULL))
        return QStringLiteral("Неверное состояние архива: записи выходят за пределы памяти контроллера.");
    return QString();
}

uint16_t OldestIndex(const ArchiveState& st)
{
    // Treats the archive as a ring: with 100 records and lastIndex 40 the oldest is 41; with
    // lastIndex 99 (or any out-of-range value) it is 0.
    if (int(st.recordCount) - int(st.lastIndex) - 1 > 0)
        return uint16_t(st.lastIndex + 1);
    return 0;
}

uint32_t RecordAddress(const ArchiveState& st, uint32_t index)
{
    // Example: base 0x1000, index 3 and 14-byte records give 0x1000 + 3*7 = 0x1015; the sum is
    // truncated to 32 bits.
    return uint32_t(uint64_t(st.base) + uint64_t(index) * uint64_t(st.recordSize / 2));
}

// ---- header --------------------------------------------------------------------------

DatHeader DatHeader::forArchive(int number, uint8_t address)
{
    DatHeader h;
    // An unknown number leaves letters and kindCode at their defaults.
    if (const ArchiveInfo* a = ArchiveByNumber(number)) {
        std::memcpy(h.letters.data(), a->letters, 3);
        h.kindCode = a->kindCode;
    }
    // The creation stamp is the current local time, packed.
    h.created = PackDateTime(QDateTimeToDateTime(QDateTime::currentDateTime()));
    h.address = address;
    return h;
}

// Six bytes, year first, one byte per field.
static void putPacked(uint8_t* p, const PackedTime& t)
{
    p[0] = t.year;
    p[1] = t.month;
    p[2] = t.day;
    p[3] = t.hour;
    p[4] = t.minute;
    p[5] = t.second;
}

static PackedTime getPacked(const uint8_t* p)
{
    return PackedTime{p[0], p[1], p[2], p[3], p[4], p[5]};
}

// Layout: letters 0..2, kind 3, created 4..9, marker 10, reserved1 11, address 12, period start
// 13..18, period end 19..24, record count 25..28, reserved2 29..38.
DatHeader DatHeader::fromBytes(const uint8_t* p)
{
    DatHeader h;
    std::memcpy(h.letters.data(), p, 3);
    h.kindCode = p[3];
    h.created = getPacked(p + 4);
    h.marker = p[10];
    h.reserved1 = p[11];
    h.address = p[12];
    std::memcpy(h.periodStart.data(), p + 13, 6);
    std::memcpy(h.periodEnd.data(), p + 19, 6);
    h.recordCount = GetU32LE(p + 25);
    std::memcpy(h.reserved2.data(), p + 29, 10);
    return h;
}

std::optional<DatHeader> DatHeader::fromBytes(QByteArrayView bytes)
{
    // A shorter view gives nullopt; a longer one is read from its first Size bytes.
    if (bytes.size() < Size)
        return std::nullopt;
    return fromBytes(reinterpret_cast<const uint8_t*>(bytes.data()));
}

void DatHeader::toBytes(uint8_t* p) const
{
    std::memcpy(p, letters.data(), 3);
    p[3] = kindCode;
    putPacked(p + 4, created);
    p[10] = marker;
    p[11] = reserved1;
    p[12] = address;
    std::memcpy(p + 13, periodStart.data(), 6);
    std::memcpy(p + 19, periodEnd.data(), 6);
    PutU32LE(p + 25, recordCount);
    std::memcpy(p + 29, reserved2.data(), 10);
}

QByteArray DatHeader::toBytes() const
{
    // The buffer is zero-filled first, then every byte is overwritten by the pointer overload.
    QByteArray b(Size, '\0');
    toBytes(reinterpret_cast<uint8_t*>(b.data()));
    return b;
}

// The period fields hold either a packed date-time or seconds; each getter reads the bytes in its
// own form, so read with the getter matching the setter used.
void DatHeader::setPeriodPacked(const PackedTime& start, const PackedTime& end)
{
    putPacked(periodStart.data(), start);
    putPacked(periodEnd.data(), end);
}

void DatHeader::setPeriodSeconds(uint32_t first, uint32_t last)
{
    // Zeroing first leaves the two bytes after each 32-bit value at 0.
    periodStart.fill(0);
    periodEnd.fill(0);
    PutU32LE(periodStart.data(), first);
    PutU32LE(periodEnd.data(), last);
}

PackedTime DatHeader::periodStartPacked() const
{
    return getPacked(periodStart.data());
}

PackedTime DatHeader::periodEndPacked() const
{
    return getPacked(periodEnd.data());
}

uint32_t DatHeader::periodStartSeconds() const
{
    return GetU32LE(periodStart.data());
}

uint32_t DatHeader::periodEndSeconds() const
{
    return GetU32LE(periodEnd.data());
}

} // namespace vax
