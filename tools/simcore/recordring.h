#pragma once
// Ring archives of a simulated controller and the record layouts they hold.
//
// A RecordRing is a ring of fixed-size records in controller memory, described
// to the master by a seven-register state block: base address in 16-bit words
// (32-bit), record size in bytes, number of records (where the ring wraps; 0 =
// empty), index of the newest record, time of the newest record (32-bit). While
// the ring is still filling (number < capacity) appends grow it; once full they
// overwrite the oldest record. Not thread-safe: the owner locks.
//
// Records are little-endian and end in CRC-16/MODBUS of the preceding bytes,
// low byte first, so the CRC over a whole intact record is 0.
#include <QByteArray>
#include <QVector>

namespace sim {

struct RingState {
    quint32 base = 0;          // word address of record 0
    quint16 recordSize = 0;    // bytes
    quint16 number = 0;        // records in the ring (where it wraps); 0 = empty
    quint16 last = 0;          // index of the newest record
    quint32 lastTime = 0;      // time of the newest record (its first 4 bytes)
    int capacity = 0;          // memory reserved: number grows by appends up to it
};

class RecordRing {
public:
    RecordRing() = default;
    RecordRing(quint32 baseWords, int recordSize);

    // Puts records (oldest first) into the ring: the newest lands at lastIndex,
    // older ones go back around it. number = records.size(); capacity < number
    // means capacity = number (a full, wrapping ring).
    void fill(const QVector<QByteArray>& oldestFirst, int lastIndex, int capacity = -1);
    void clear(int capacity = 0);
    // Appends after the newest record (grows while filling, then wraps).
    void append(const QByteArray& record);
    QByteArray record(int index) const;        // empty when out of range
    // Puts bytes of the record size at an index in use; the state stays.
    bool replace(int index, const QByteArray& record);
    const RingState& state() const { return m_st; }
    // The state block as seven register values (32-bit values low half first).
    QVector<quint16> stateRegisters() const;
    // Bytes of count words from wordAddress, as sent by function 20. False when
    // the range is not wholly inside the ring's records.
    bool readWords(quint32 wordAddress, quint16 count, QByteArray& out) const;
    bool contains(quint32 wordAddress) const;  // inside the ring's reserved memory

private:
    RingState m_st;
    QByteArray m_mem;
};

// Record builders (CRC appended).
QByteArray makeHourRecord(quint32 time, float vgas, float vodor);                  // 14 B, hourly/daily
QByteArray makeAlaRecord(quint32 time, quint32 prizn, quint16 type);               // 12 B, diagnostics
QByteArray makeAudRecord(quint32 time, quint32 param, quint32 newVal, quint32 oldVal,
                         quint16 parType);                                          // 20 B, interventions
QByteArray makeSessRecord(quint32 time, float vgas, float modor, quint16 evType);  // 16 B, sessions
// 32 B tag record in the form the controller delivers it: key (4 bytes) and
// plate (up to 22 bytes, zero-filled) byte-pair exchanged, then the CRC over
// the exchanged bytes.
QByteArray makeTagRecord(quint32 time, const QByteArray& key, const QByteArray& plate);
// Exchanges the byte pairs at offsets 4..29 (delivered <-> reading order).
QByteArray swapTagTexts(const QByteArray& record);
quint32 recordTime(const QByteArray& record);   // first 4 bytes, little-endian

} // namespace sim
