/*
 * Holds archive records in one flat byte buffer used as a ring, and builds the record layouts that
 * go into it. clear and fill size the buffer and set the ring state. append grows or wraps
 * according to that state, and record and replace give access by index. readWords and contains
 * serve word-addressed reads straight from the buffer, in storage order rather than age order.
 * stateRegisters turns the state into the register values a master reads. The builders write
 * little-endian fields and end with appendCrc; recordTime reads the first four bytes back.
 */
#include "recordring.h"

#include "modbusslave.h"

#include <cstring>
#include <utility>

namespace sim {

namespace {

void putLE16(QByteArray& a, quint16 v)
{
    a.append(char(v & 0xFF));
    a.append(char(v >> 8));
}

void putLE32(QByteArray& a, quint32 v)
{
    // Low byte first: 0x12345678 goes out as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        a.append(char((v >> (8 * i)) & 0xFF));
}

quint32 floatBits(float f)
{
    quint32 r;
    // Copies the float's bit pattern unchanged rather than converting its value, e.g. 1.0f gives
    // 0x3F800000.
    std::memcpy(&r, &f, 4);
    return r;
}

} // namespace

RecordRing::RecordRing(quint32 baseWords, int recordSize)
{
    m_st.base = baseWords;
    m_st.recordSize = quint16(recordSize);
}

void RecordRing::clear(int capacity)
{
    m_st.number = 0;
    m_st.last = 0;
    m_st.lastTime = 0;
    // Capacity is clamped so that number, a quint16, can always reach it. The buffer is
    // zero-filled for the whole capacity.
    m_st.capacity = qBound(0, capacity, 65535);
    m_mem = QByteArray(m_st.capacity * m_st.recordSize, '\0');
}

void RecordRing::fill(const QVector<QByteArray>& oldestFirst, int lastIndex, int capacity)
{
    // More than 65535 records are cut off. The capacity is raised to at least number, so the
    // default -1 gives a full ring.
    const int number = qMin(int(oldestFirst.size()), 65535);
    clear(qMax(capacity, number));
    if (number == 0)
        return;
    const int size = m_st.recordSize;
    m_st.number = quint16(number);
    // Keeps the newest record's slot inside the records actually filled.
    m_st.last = quint16(qBound(0, lastIndex, number - 1));
    for (int j = 0; j < number; ++j) {
        // j = 0 is the newest record.
        const QByteArray& rec = oldestFirst[number - 1 - j];
        // Walks back from the newest slot. With number 5 and last 2, j = 0..4 lands at 2, 1, 0, 4,
        // 3, so the oldest record sits right after the newest, as in a wrapped ring.
        const int idx = (int(m_st.last) - j + number) % number;
        // fill truncates or zero-pads each record to the record size instead of rejecting it,
        // unlike append.
        QByteArray r = rec.left(size);
        r.append(QByteArray(size - r.size(), '\0'));
        std::memcpy(m_mem.data() + idx * size, r.constData(), size_t(size));
    }
    m_st.lastTime = recordTime(oldestFirst.last());
}

void RecordRing::append(const QByteArray& record)
{
    const int size = m_st.recordSize;
    // A record of the wrong size, or a ring with no capacity, is dropped without a trace.
    if (record.size() != size || m_st.capacity == 0)
        return;
    int idx;
    // The ring grows only while there is room and the newest record is the last one stored. With
    // number 3, capacity 5 and last 1, the record overwrites slot 2 instead of growing the ring.
    if (m_st.number < m_st.capacity && (m_st.number == 0 || m_st.last == m_st.number - 1)) {
        idx = m_st.number;
        m_st.number++;
    } else {
        idx = (m_st.last + 1) % m_st.number;
    }
    m_st.last = quint16(idx);
    std::memcpy(m_mem.data() + idx * size, record.constData(), size_t(size));
    m_st.lastTime = recordTime(record);
}

QByteArray RecordRing::record(int index) const
{
    if (index < 0 || index >= m_st.number)
        return {};
    return m_mem.mid(index * m_st.recordSize, m_st.recordSize);
}

bool RecordRing::replace(int index, const QByteArray& record)
{
    // Only the bytes change; number, last and lastTime stay as they were.
    if (index < 0 || index >= m_st.number || record.size() != m_st.recordSize)
        return false;
    std::memcpy(m_mem.data() + index * m_st.recordSize, record.constData(), size_t(m_st.recordSize));
    return true;
}

QVector<quint16> RecordRing::stateRegisters() const
{
    // Base, size, number, last and time in that order, 32-bit values low half first.
    return {quint16(m_st.base & 0xFFFF), quint16(m_st.base >> 16), m_st.recordSize, m_st.number, m_st.last,
            quint16(m_st.lastTime & 0xFFFF), quint16(m_st.lastTime >> 16)};
}

bool RecordRing::contains(quint32 wordAddress) const
{
    // Tests against the reserved capacity (at least one record) rather than number, so unwritten
    // but reserved memory counts as inside.
    return wordAddress >= m_st.base
        && quint64(wordAddress - m_st.base) < quint64(qMax(m_st.capacity, 1)) * (m_st.recordSize / 2);
}

bool RecordRing::readWords(quint32 wordAddress, quint16 count, QByteArray& out) const
{
    if (m_st.number == 0 || wordAddress < m_st.base)
        return false;
    // Computed in 64 bits so that from + count cannot overflow. Only the first number records are
    // readable.
    const quint64 words = quint64(m_st.number) * (m_st.recordSize / 2);
    const quint64 from = wordAddress - m_st.base;
    if (from + count > words)
        return false;
    out = m_mem.mid(int(from) * 2, int(count) * 2);
    return true;
}

quint32 recordTime(const QByteArray& record)
{
    quint32 v = 0;
    // A record shorter than four bytes gives a time with its missing high bytes zero.
    for (int i = 0; i < 4 && i < record.size(); ++i)
        v |= quint32(quint8(record[i])) << (8 * i);
    return v;
}

QByteArray makeHourRecord(quint32 time, float vgas, float vodor)
{
    QByteArray r;
    putLE32(r, time);
    putLE32(r, floatBits(vgas));
    putLE32(r, floatBits(vodor));
    appendCrc(r);
    return r;
}

QByteArray makeAlaRecord(quint32 time, quint32 prizn, quint16 type)
{
    QByteArray r;
    putLE32(r, time);
    putLE32(r, prizn);
    putLE16(r, type);
    appendCrc(r);
    return r;
}

QByteArray makeAudRecord(quint32 time, quint32 param, quint32 newVal, quint32 oldVal, quint16 parType)
{
    QByteArray r;
    putLE32(r, time);
    putLE32(r, param);
    putLE32(r, newVal);
    putLE32(r, oldVal);
    putLE16(r, parType);
    appendCrc(r);
    return r;
}

QByteArray makeSessRecord(quint32 time, float vgas, float modor, quint16 evType)
{
    QByteArray r;
    putLE32(r, time);
    putLE32(r, floatBits(vgas));
    putLE32(r, floatBits(modor));
    putLE16(r, evType);
    appendCrc(r);
    return r;
}

QByteArray swapTagTexts(const QByteArray& record)
{
    QByteArray r = record;
    // Swaps the pairs (4,5) to (28,29) and stops early on a shorter record. Applying it twice
    // gives back the input.
    for (int i = 4; i + 1 < 30 && i + 1 < r.size(); i += 2)
        std::swap(r[i], r[i + 1]);
    return r;
}

QByteArray makeTagRecord(quint32 time, const QByteArray& key, const QByteArray& plate)
{
    QByteArray r;
    putLE32(r, time);
    // The key is padded or cut to 4 bytes and the plate to 22, so 4 + 4 + 22 = 30 bytes precede
    // the 2-byte CRC. The CRC is taken after the swap.
    QByteArray k = key.left(4);
    k.append(QByteArray(4 - k.size(), '\0'));
    QByteArray p = plate.left(22);
    p.append(QByteArray(22 - p.size(), '\0'));
    r.append(k);
    r.append(p);
    r = swapTagTexts(r);
    appendCrc(r);
    return r;
}

} // namespace sim
