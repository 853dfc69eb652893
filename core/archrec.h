#pragma once
// Archive records of the odorization-complex controller, the archive-state
// block and the 39-byte archive-file header.
//
// Records and headers are read and written field by field, little-endian, with
// their exact sizes. Every record ends in its CRC-16/MODBUS (low byte first),
// so the CRC over an intact record is 0.
#include "dtfun.h"
#include "regmap.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// ---- Archive kinds -------------------------------------------------------

enum ArchiveNumber : int {   // menu numbers (Tag)
    ArchHour = 0,
    ArchDay = 1,
    ArchAla = 2,
    ArchAud = 3,
    ArchSess = 4,
    ArchTag = 5,
};

struct ArchiveInfo {
    int number;              // 0..5
    uint8_t kindCode;        // header kind code: 0, 1, 3, 4, 5, 6
    const char* letters;     // "HOU", "DAY", "ALA", "AUD", "SES", "TAG"
    int stateBlock;          // register block of the ArchiveState
    int recordBlock;         // register block whose buffer receives records
    int recordSize;          // bytes per record
    int recordsPerRequest;   // records one request may ask for
    const char* table;       // archive table name
    const char* extension;   // work-file extension
    const char* folder;      // export folder
};

inline constexpr int ArchiveCount = 6;
extern const ArchiveInfo Archives[ArchiveCount];

// nullptr when unknown (kind code 2 / letters "MON" are unknown too).
const ArchiveInfo* ArchiveByNumber(int number);
const ArchiveInfo* ArchiveByKindCode(uint8_t kindCode);
const ArchiveInfo* ArchiveByLetters(QByteArrayView letters);

// ---- Checksum --------------------------------------------------------------

// CRC of all bytes of a record but the last two.
uint16_t RecordCrc(const uint8_t* record, int size);
// True when the CRC over the whole record is 0.
bool RecordCrcOk(const uint8_t* record, int size);
inline bool RecordCrcOk(QByteArrayView r) { return RecordCrcOk(reinterpret_cast<const uint8_t*>(r.data()), int(r.size())); }
// Stores the CRC of the record in its last two bytes.
void SealRecord(uint8_t* record, int size);

// ---- Records ---------------------------------------------------------------

// Hourly and daily archives.
struct HourRecord {
    static constexpr int Size = 14;
    uint32_t time = 0;    // controller seconds
    float Vgas = 0;       // gas volume
    float Vodor = 0;      // odorant mass, g
    uint16_t CRC = 0;
    static HourRecord fromBytes(const uint8_t* p);
    void toBytes(uint8_t* p) const;
};

// Diagnostics archive.
struct AlaRecord {
    static constexpr int Size = 12;
    uint32_t time = 0;
    uint32_t Prizn = 0;   // state flag number
    uint16_t Type = 0;    // event type
    uint16_t CRC = 0;
    static AlaRecord fromBytes(const uint8_t* p);
    void toBytes(uint8_t* p) const;
};

// Interventions archive.
struct AudRecord {
    static constexpr int Size = 20;
    uint32_t time = 0;
    uint32_t Param = 0;    // parameter number
    uint32_t NewVal = 0;   // raw 32-bit register contents
    uint32_t OldVal = 0;
    uint16_t ParType = 0;  // type 10: the values are controller seconds
    uint16_t CRC = 0;
    static AudRecord fromBytes(const uint8_t* p);
    void toBytes(uint8_t* p) const;
};

// Sessions archive.
struct SessRecord {
    static constexpr int Size = 16;
    uint32_t time = 0;
    float Vgas = 0;
    float Modor = 0;
    uint16_t EvType = 0;
    uint16_t CRC = 0;
    static SessRecord fromBytes(const uint8_t* p);
    void toBytes(uint8_t* p) const;
};

// Tags archive. Key (4 bytes, never terminated) and GosNumb (22 bytes, zero-
// terminated only when shorter) are taken by their widths.
struct TagRecord {
    static constexpr int Size = 32;
    static constexpr int KeySize = 4;
    static constexpr int GosNumbSize = 22;
    uint32_t time = 0;
    std::array<uint8_t, KeySize> Key{};
    std::array<uint8_t, GosNumbSize> GosNumb{};
    uint16_t CRC = 0;
    static TagRecord fromBytes(const uint8_t* p);
    void toBytes(uint8_t* p) const;
    QString keyText() const;       // up to 4 characters (stops at a zero byte)
    QString gosNumbText() const;   // up to 22 characters (stops at a zero byte)
    void setKeyText(const QString& s);
    void setGosNumbText(const QString& s);
};

// The controller delivers each 16-bit word of Key and GosNumb with its two
// characters exchanged: exchanges the bytes of the pairs at offsets 4-5, 6-7,
// ... 28-29 of a 32-byte tag record (its own inverse).
void SwapTagPairs(uint8_t* record32);

// ---- Archive state -----------------------------------------------------------

// The seven registers of an archive's state block as they lie in the data
// image: each register a little-endian 16-bit value; a 32-bit field is two
// registers, the first holding the low half.
struct ArchiveState {
    static constexpr int Size = 14;
    uint32_t base = 0;          // ring base address, in 16-bit words
    uint16_t recordSize = 0;    // bytes
    uint16_t recordCount = 0;   // 0: archive empty
    uint16_t lastIndex = 0;     // newest record, from 0
    uint32_t lastTime = 0;      // controller seconds of the newest record
    static ArchiveState fromBytes(const uint8_t* p);
    // The state in the given block of the image (all zero when the block's
    // room is too small for one).
    static ArchiveState fromImage(const DataImage& image, int block);
    void toBytes(uint8_t* p) const;
    // Registers of one record.
    uint16_t step() const { return uint16_t(recordSize / 2); }
};

// Empty when the state may drive addresses and record reads for the archive
// `number`; else the message to show. An archive of 0 records gives
// "В архиве нет данных"; a record size other than the kind's own, a last index
// not below the number of records, or a ring beyond the 32-bit word address
// space are refused with their own messages.
QString ValidateArchiveState(const ArchiveState& st, int number);
inline constexpr const char* ArchiveEmptyText = "В архиве нет данных";

// Index of the oldest record: the one after the last index when
// recordCount - lastIndex - 1 > 0, else 0. Only for a validated state.
uint16_t OldestIndex(const ArchiveState& st);
// Register address of record i (base + i * recordSize / 2).
uint32_t RecordAddress(const ArchiveState& st, uint32_t index);

// ---- Archive-file header ---------------------------------------------------------

struct DatHeader {
    static constexpr int Size = 39;
    std::array<char, 3> letters{{'H', 'O', 'U'}};
    uint8_t kindCode = 0;
    PackedTime created;
    uint8_t marker = '$';
    uint8_t reserved1 = 0;
    uint8_t address = 0;                    // controller's Modbus address
    std::array<uint8_t, 6> periodStart{};   // PackedTime, or u32 seconds + 2 zero bytes
    std::array<uint8_t, 6> periodEnd{};
    uint32_t recordCount = 0;
    std::array<uint8_t, 10> reserved2{};

    // Builds a header for archive `number` (letters, kind code, created = now).
    static DatHeader forArchive(int number, uint8_t address = 0);

    static DatHeader fromBytes(const uint8_t* p);
    // nullopt when shorter than 39 bytes.
    static std::optional<DatHeader> fromBytes(QByteArrayView bytes);
    void toBytes(uint8_t* p) const;
    QByteArray toBytes() const;

    QByteArray lettersBytes() const { return QByteArray(letters.data(), 3); }
    // The archive its letters name (nullptr for a foreign file, "MON" included).
    const ArchiveInfo* archive() const { return ArchiveByLetters(QByteArrayView(letters.data(), 3)); }

    // Hourly and daily: periods as PackedTime; other kinds: u32 seconds.
    void setPeriodPacked(const PackedTime& start, const PackedTime& end);
    void setPeriodSeconds(uint32_t first, uint32_t last);
    PackedTime periodStartPacked() const;
    PackedTime periodEndPacked() const;
    uint32_t periodStartSeconds() const;
    uint32_t periodEndSeconds() const;
};

