/*
 * Looks up the six archive kinds and converts their records, state blocks and 39-byte file headers
 * to and from bytes. Each type has one layout function that ties its fields in file order.
 * readLayout and writeLayout walk that tuple with the LeIn and LeOut cursors, and static_asserts
 * check that the field widths add up to each type's Size. RecordCrc covers all but the last two
 * bytes, SealRecord stores that CRC there, and RecordCrcOk tests the whole record for a zero CRC.
 * OldestIndex and RecordAddress expect a state that ValidateArchiveState has accepted.
 */
#include "archrec.h"

#include "cp1251.h"
#include "modbusbox.h"

#include <QDateTime>
#include <concepts>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

// Each entry's position equals its number, which lets ArchiveByNumber index directly. No entry has
// kind code 2. Hourly and daily share HourRecord's size but use different state and record blocks.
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
    // Negative numbers and numbers of 6 or more give nullptr.
    return (number >= 0 && number < ArchiveCount) ? &Archives[number] : nullptr;
}

const ArchiveInfo* ArchiveByKindCode(uint8_t kindCode)
{
    for (const ArchiveInfo& a : Archives)
        if (a.kindCode == kindCode)
            return &a;
    return nullptr;
}

const ArchiveInfo* ArchiveByLetters(QByteArrayView letters)
{
    // Exactly three bytes are compared with no terminator involved, so "HOUR" or "HO" never match.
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
    return modbusbox::Crc16(p, uint16_t(n));
}

} // namespace

uint16_t RecordCrc(const uint8_t* record, int size)
{
    // A buffer under two bytes has no room for a CRC, so 0 is returned rather than reading out of
    // bounds.
    if (!record || size < 2)
        return 0;
    return crc16(record, size - 2);
}

bool RecordCrcOk(const uint8_t* record, int size)
{
    if (!record || size < 2)
        return false;
    // The stored CRC is included, low byte first. Over an intact record the MODBUS CRC then comes
    // out 0, so nothing is recomputed and compared.
    return crc16(record, size) == 0;
}

void SealRecord(uint8_t* record, int size)
{
    if (!record || size < 2)
        return;
    // The CRC is stored low byte first. That byte order is what makes RecordCrcOk's zero test hold
    // after sealing.
    PutU16LE(record + size - 2, RecordCrc(record, size));
}

// ---- records -------------------------------------------------------------------

namespace {

// Each layout names its fields once, in file order; LeIn and LeOut walk them
// field by field, little-endian, so reading and writing cannot disagree.
struct LeIn {
    // Read cursor, advanced by each field's width. The caller must supply at least the layout's
    // byte count.
    const uint8_t* p;
    void operator()(uint8_t& v) { v = *p++; }
    void operator()(uint16_t& v) { v = GetU16LE(p); p += 2; }
    void operator()(uint32_t& v) { v = GetU32LE(p); p += 4; }
    void operator()(float& v) { v = GetF32LE(p); p += 4; }
    template <class T, std::size_t N>
    void operator()(std::array<T, N>& a)
    {
        // Only byte arrays are copied raw; wider element types would need byte-order handling.
        static_assert(sizeof(T) == 1);
        std::memcpy(a.data(), p, N);
        p += N;
    }
    void operator()(PackedTime& t)
    {
        // Six single bytes, year to second. This is why fieldBytes counts PackedTime as 6 instead
        // of using sizeof.
        for (uint8_t* f : {&t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second})
            (*this)(*f);
    }
};

struct LeOut {
    uint8_t* p;
    void operator()(uint8_t v) { *p++ = v; }
    void operator()(uint16_t v) { PutU16LE(p, v); p += 2; }
    void operator()(uint32_t v) { PutU32LE(p, v); p += 4; }
    void operator()(float v) { PutF32LE(p, v); p += 4; }
    template <class T, std::size_t N>
    void operator()(const std::array<T, N>& a)
    {
        static_assert(sizeof(T) == 1);
        std::memcpy(p, a.data(), N);
        p += N;
    }
    void operator()(const PackedTime& t)
    {
        for (uint8_t f : {t.year, t.month, t.day, t.hour, t.minute, t.second})
            (*this)(f);
    }
};

// Accepts both R and const R. One layout overload therefore serves readLayout (mutable fields) and
// writeLayout (const fields, tied as const references).
template <class R, class T>
concept Is = std::same_as<std::remove_const_t<R>, T>;

// 4 + 4 + 4 + 2 = 14 bytes, matching HourRecord::Size.
template <Is<HourRecord> R> auto layout(R& r) { return std::tie(r.time, r.Vgas, r.Vodor, r.CRC); }
template <Is<AlaRecord> R> auto layout(R& r) { return std::tie(r.time, r.Prizn, r.Type, r.CRC); }
// 4 + 4 + 4 + 4 + 2 + 2 = 20 bytes.
template <Is<AudRecord> R> auto layout(R& r) { return std::tie(r.time, r.Param, r.NewVal, r.OldVal, r.ParType, r.CRC); }
template <Is<SessRecord> R> auto layout(R& r) { return std::tie(r.time, r.Vgas, r.Modor, r.EvType, r.CRC); }
// 4 + 4 + 22 + 2 = 32 bytes. Key occupies offsets 4..7 and GosNumb 8..29.
template <Is<TagRecord> R> auto layout(R& r) { return std::tie(r.time, r.Key, r.GosNumb, r.CRC); }
template <Is<ArchiveState> R> auto layout(R& r)
{
    // 4 + 2 + 2 + 2 + 4 = 14 bytes, the seven registers. Each 32-bit field is read little-endian,
    // so its low half comes first, as the block stores it.
    return std::tie(r.base, r.recordSize, r.recordCount, r.lastIndex, r.lastTime);
}
template <Is<DatHeader> R> auto layout(R& r)
{
    // 3 + 1 + 6 + 1 + 1 + 1 + 6 + 6 + 4 + 10 = 39 bytes.
    return std::tie(r.letters, r.kindCode, r.created, r.marker, r.reserved1, r.address, r.periodStart, r.periodEnd,
                    r.recordCount, r.reserved2);
}

template <class T> constexpr int fieldBytes() { return int(sizeof(T)); }
// Fixed at the six bytes that LeIn and LeOut actually walk, independent of sizeof.
template <> constexpr int fieldBytes<PackedTime>() { return 6; }

template <class Tuple> struct LayoutBytes;
template <class... T> struct LayoutBytes<std::tuple<T&...>> {
    // Fold expression summing the width of every tied field, with the reference and const
    // stripped.
    static constexpr int value = (fieldBytes<std::remove_const_t<T>>() + ...);
};

// The layouts add up to the sizes the files and the controller use.
template <class R> constexpr bool exactSize()
{
    return LayoutBytes<decltype(layout(std::declval<R&>()))>::value == R::Size;
}
static_assert(exactSize<HourRecord>() && exactSize<AlaRecord>() && exactSize<AudRecord>());
static_assert(exactSize<SessRecord>() && exactSize<TagRecord>());
static_assert(exactSize<ArchiveState>() && exactSize<DatHeader>());

template <class R> R readLayout(const uint8_t* p)
{
    R r;
    LeIn in{p};
    // A comma fold evaluates left to right, so fields are consumed strictly in layout order.
    std::apply([&in](auto&... field) { (in(field), ...); }, layout(r));
    return r;
}

template <class R> void writeLayout(const R& r, uint8_t* p)
{
    LeOut out{p};
    std::apply([&out](const auto&... field) { (out(field), ...); }, layout(r));
}

} // namespace

HourRecord HourRecord::fromBytes(const uint8_t* p) { return readLayout<HourRecord>(p); }
void HourRecord::toBytes(uint8_t* p) const { writeLayout(*this, p); }
AlaRecord AlaRecord::fromBytes(const uint8_t* p) { return readLayout<AlaRecord>(p); }
void AlaRecord::toBytes(uint8_t* p) const { writeLayout(*this, p); }
AudRecord AudRecord::fromBytes(const uint8_t* p) { return readLayout<AudRecord>(p); }
void AudRecord::toBytes(uint8_t* p) const { writeLayout(*this, p); }
SessRecord SessRecord::fromBytes(const uint8_t* p) { return readLayout<SessRecord>(p); }
void SessRecord::toBytes(uint8_t* p) const { writeLayout(*this, p); }
TagRecord TagRecord::fromBytes(const uint8_t* p) { return readLayout<TagRecord>(p); }
void TagRecord::toBytes(uint8_t* p) const { writeLayout(*this, p); }

QString TagRecord::keyText() const
{
    // Decoded within the fixed 4-byte width; the bytes themselves carry no terminator.
    return readCp1251Field(Key.data(), KeySize);
}

QString TagRecord::gosNumbText() const
{
    return readCp1251Field(GosNumb.data(), GosNumbSize);
}

void TagRecord::setKeyText(const QString& s)
{
    writeCp1251Field(Key.data(), KeySize, s);
}

void TagRecord::setGosNumbText(const QString& s)
{
    writeCp1251Field(GosNumb.data(), GosNumbSize, s);
}

void SwapTagPairs(uint8_t* record32)
{
    if (!record32)
        return;
    // Swaps bytes 4..29 in pairs, which covers Key and GosNumb. Time (0..3) and CRC (30..31) stay
    // as they are, and applying the swap twice restores the record.
    for (int i = 4; i < 30; i += 2)
        std::swap(record32[i], record32[i + 1]);
}

// ---- archive state ----------------------------------------------------------------

ArchiveState ArchiveState::fromBytes(const uint8_t* p) { return readLayout<ArchiveState>(p); }
void ArchiveState::toBytes(uint8_t* p) const { writeLayout(*this, p); }

ArchiveState ArchiveState::fromImage(const DataImage& image, int block)
{
    const QByteArray b = image.block(block);
    // A block too short for 14 bytes yields an all-zero state. ValidateArchiveState then reports
    // it as an empty archive.
    if (b.size() < Size)
        return ArchiveState();
    return fromBytes(reinterpret_cast<const uint8_t*>(b.constData()));
}

QString ValidateArchiveState(const ArchiveState& st, int number)
{
    const ArchiveInfo* a = ArchiveByNumber(number);
    if (!a)
        return QStringLiteral("Неизвестный вид архива");
    // The empty test comes first, so a zeroed state gets the "no data" message rather than a
    // record-size error.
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
    // Computed in 64 bits so it cannot wrap. For example, base 0xFFFFFF00 with 256 hourly records
    // (step 7) gives 0x100000600, which is refused. An end of exactly 2^32 is still accepted.
    const uint64_t end = uint64_t(st.base) + uint64_t(st.recordCount) * uint64_t(st.recordSize / 2);
    if (end > uint64_t(0x100000000ULL))
        return QStringLiteral("Неверное состояние архива: записи выходят за пределы памяти контроллера.");
    return QString();
}

uint16_t OldestIndex(const ArchiveState& st)
{
    // Uses int arithmetic so the difference cannot wrap. With count 100 and last 40, 59 > 0 gives
    // oldest 41, because the ring has wrapped past it. With count 100 and last 99, the result is
    // 0.
    if (int(st.recordCount) - int(st.lastIndex) - 1 > 0)
        return uint16_t(st.lastIndex + 1);
    return 0;
}

uint32_t RecordAddress(const ArchiveState& st, uint32_t index)
{
    // The index is scaled by the record size in registers. The 64-bit sum is cut back to 32 bits,
    // which is in range only for a validated state.
    return uint32_t(uint64_t(st.base) + uint64_t(index) * uint64_t(st.recordSize / 2));
}

// ---- header --------------------------------------------------------------------------

DatHeader DatHeader::forArchive(int number, uint8_t address)
{
    DatHeader h;
    // For an unknown number the letters stay "HOU" and the kind code stays 0, while created and
    // address are still set.
    if (const ArchiveInfo* a = ArchiveByNumber(number)) {
        std::memcpy(h.letters.data(), a->letters, 3);
        h.kindCode = a->kindCode;
    }
    // Stamped with the PC's local time at the moment of the call.
    h.created = PackDateTime(QDateTimeToDateTime(QDateTime::currentDateTime()));
    h.address = address;
    return h;
}

DatHeader DatHeader::fromBytes(const uint8_t* p) { return readLayout<DatHeader>(p); }

std::optional<DatHeader> DatHeader::fromBytes(QByteArrayView bytes)
{
    if (bytes.size() < Size)
        return std::nullopt;
    return fromBytes(reinterpret_cast<const uint8_t*>(bytes.data()));
}

void DatHeader::toBytes(uint8_t* p) const { writeLayout(*this, p); }

QByteArray DatHeader::toBytes() const
{
    QByteArray b(Size, '\0');
    toBytes(reinterpret_cast<uint8_t*>(b.data()));
    return b;
}

void DatHeader::setPeriodPacked(const PackedTime& start, const PackedTime& end)
{
    // Each call writes exactly six bytes into its 6-byte period array.
    LeOut{periodStart.data()}(start);
    LeOut{periodEnd.data()}(end);
}

void DatHeader::setPeriodSeconds(uint32_t first, uint32_t last)
{
    // Zeroed first so the two bytes after the 32-bit seconds are zero.
    periodStart.fill(0);
    periodEnd.fill(0);
    PutU32LE(periodStart.data(), first);
    PutU32LE(periodEnd.data(), last);
}

PackedTime DatHeader::periodStartPacked() const
{
    PackedTime t;
    LeIn{periodStart.data()}(t);
    return t;
}

PackedTime DatHeader::periodEndPacked() const
{
    PackedTime t;
    LeIn{periodEnd.data()}(t);
    return t;
}

uint32_t DatHeader::periodStartSeconds() const
{
    // Reads the first four period bytes. This is meaningful only for kinds that store seconds, not
    // PackedTime.
    return GetU32LE(periodStart.data());
}

uint32_t DatHeader::periodEndSeconds() const
{
    return GetU32LE(periodEnd.data());
}

