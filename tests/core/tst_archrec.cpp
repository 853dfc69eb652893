// Archive records, archive state and the archive-file header.
#include "archrec.h"
#include "vaxsim.h"

#include <QtTest>


namespace {
// Gives the bytes of a QByteArray as unsigned bytes for the record and CRC functions; the pointer
// is valid only while that array lives unchanged.
const uint8_t* u8(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }
}

class TstArchrec : public QObject {
    Q_OBJECT
private slots:
    void kindsTable();
    void recordsFromController_data();
    void recordsFromController();
    void recordFieldsRoundTrip();
    void tagPairsSwapped();
    void headerRoundTrip();
    void stateValidation_data();
    void stateValidation();
};

void TstArchrec::kindsTable()
{
    // One entry per archive in table order, indexed up to ArchiveCount; size times records per
    // request stays at or below 240 bytes, e.g. 12 × 20 = 240 and 32 × 7 = 224.
    const int sizes[] = {14, 14, 12, 20, 16, 32};
    const int perRequest[] = {17, 17, 20, 12, 15, 7};
    for (int i = 0; i < ArchiveCount; ++i) {
        QCOMPARE(Archives[i].recordSize, sizes[i]);
        QCOMPARE(Archives[i].recordsPerRequest, perRequest[i]);
        // The table and the simulator must agree on sizes, or simulated records would not parse as
        // the kind they claim to be.
        QCOMPARE(Archives[i].recordSize, sim::ComplexSim::recordSize(sim::Archive(i)));
        QCOMPARE(ArchiveByLetters(Archives[i].letters), &Archives[i]);
        QCOMPARE(ArchiveByKindCode(Archives[i].kindCode), &Archives[i]);
    }
    // Lookups that match nothing, whether unknown letters, kind code 2 or number 6, return
    // nullptr.
    QCOMPARE(ArchiveByLetters("MON"), nullptr);
    QCOMPARE(ArchiveByKindCode(2), nullptr);
    QCOMPARE(ArchiveByNumber(6), nullptr);
}

void TstArchrec::recordsFromController_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("size");
    // Each row pairs a simulator-built record with its kind's Size constant, and the round-trip
    // switch below uses that constant to pick the parser.
    QTest::newRow("hour") << sim::ComplexSim::makeHourRecord(1080432000, 12.5f, 3.25f) << 14;
    QTest::newRow("ala") << sim::ComplexSim::makeAlaRecord(1080432000, 17, 2) << 12;
    QTest::newRow("aud") << sim::ComplexSim::makeAudRecord(1080432000, 5, 0x41200000, 7, 10) << 20;
    QTest::newRow("sess") << sim::ComplexSim::makeSessRecord(1080432000, 1.5f, 0.75f, 3) << 16;
    QTest::newRow("tag") << sim::ComplexSim::makeTagRecord(1080432000, "K001", "А123ВС77") << 32;
}

void TstArchrec::recordsFromController()
{
    QFETCH(QByteArray, record);
    QFETCH(int, size);
    QCOMPARE(int(record.size()), size);
    QVERIFY(RecordCrcOk(record));
    // The CRC computed over the record equals the little-endian 16-bit value stored in its last
    // two bytes.
    QCOMPARE(RecordCrc(u8(record), size), GetU16LE(u8(record) + size - 2));
    // Read field by field and written back, every byte is where it was.
    QByteArray back(size, '\x55');
    auto* out = reinterpret_cast<uint8_t*>(back.data());
    // The five sizes used here (14, 12, 20, 16, 32) are all different, so the size alone chooses
    // the record type.
    switch (size) {
    case HourRecord::Size: HourRecord::fromBytes(u8(record)).toBytes(out); break;
    case AlaRecord::Size: AlaRecord::fromBytes(u8(record)).toBytes(out); break;
    case AudRecord::Size: AudRecord::fromBytes(u8(record)).toBytes(out); break;
    case SessRecord::Size: SessRecord::fromBytes(u8(record)).toBytes(out); break;
    case TagRecord::Size: TagRecord::fromBytes(u8(record)).toBytes(out); break;
    default: QFAIL("unknown size");
    }
    QCOMPARE(back, record);
    // Any changed byte, the time included, breaks it.
    for (int i = 0; i < size; ++i) {
        QByteArray bad = record;
        bad[i] = char(bad[i] ^ 0x01);
        QVERIFY2(!RecordCrcOk(bad), qPrintable(QString::number(i)));
    }
}

void TstArchrec::recordFieldsRoundTrip()
{
    const QByteArray h = sim::ComplexSim::makeHourRecord(1080432000, 12.5f, 3.25f);
    const HourRecord hr = HourRecord::fromBytes(u8(h));
    QCOMPARE(hr.time, 1080432000u);
    // An exact float comparison works because 12.5 and 3.25 are exactly representable in binary.
    QCOMPARE(hr.Vgas, 12.5f);
    QCOMPARE(hr.Vodor, 3.25f);
    QByteArray out(HourRecord::Size, '\0');
    hr.toBytes(reinterpret_cast<uint8_t*>(out.data()));
    QCOMPARE(out, h);

    const QByteArray a = sim::ComplexSim::makeAudRecord(1, 5, 0x41200000, 7, 10);
    const AudRecord ar = AudRecord::fromBytes(u8(a));
    QCOMPARE(ar.Param, 5u);
    QCOMPARE(ar.NewVal, 0x41200000u);
    QCOMPARE(ar.OldVal, 7u);
    QCOMPARE(ar.ParType, uint16_t(10));
    QByteArray aout(AudRecord::Size, '\0');
    ar.toBytes(reinterpret_cast<uint8_t*>(aout.data()));
    QCOMPARE(aout, a);

    const QByteArray s = sim::ComplexSim::makeSessRecord(9, 1.5f, 0.75f, 3);
    const SessRecord sr = SessRecord::fromBytes(u8(s));
    QCOMPARE(sr.Modor, 0.75f);
    QCOMPARE(sr.EvType, uint16_t(3));

    const QByteArray l = sim::ComplexSim::makeAlaRecord(9, 17, 2);
    const AlaRecord lr = AlaRecord::fromBytes(u8(l));
    QCOMPARE(lr.Prizn, 17u);
    QCOMPARE(lr.Type, uint16_t(2));

    // A record sealed here checks out.
    uint8_t mine[AlaRecord::Size];
    // Built with no CRC; SealRecord then writes the CRC into the last two bytes so the check
    // passes.
    AlaRecord{123, 4, 5, 0}.toBytes(mine);
    SealRecord(mine, AlaRecord::Size);
    QVERIFY(RecordCrcOk(mine, AlaRecord::Size));
}

void TstArchrec::tagPairsSwapped()
{
    const QByteArray plate = QByteArray("\xC0" "123\xC2\xD1" "77");   // "А123ВС77" in Windows-1251
    // The simulator delivers tag records in controller order, and the CRC is valid over those
    // bytes.
    QByteArray delivered = sim::ComplexSim::makeTagRecord(1080432000, "K001", plate);
    QVERIFY(RecordCrcOk(delivered));
    // As delivered the texts are unreadable...
    QVERIFY(TagRecord::fromBytes(u8(delivered)).keyText() != QStringLiteral("K001"));
    // ...in reading order they are, and the CRC no longer holds.
    QByteArray readable = delivered;
    // Swaps byte pairs in place; because the CRC was computed over the delivered order, the
    // swapped record no longer checks out.
    SwapTagPairs(reinterpret_cast<uint8_t*>(readable.data()));
    const TagRecord t = TagRecord::fromBytes(u8(readable));
    QCOMPARE(t.time, 1080432000u);
    QCOMPARE(t.keyText(), QStringLiteral("K001"));
    QCOMPARE(t.gosNumbText(), QStringLiteral("А123ВС77"));
    QVERIFY(!RecordCrcOk(readable));
    QCOMPARE(readable.mid(30), delivered.mid(30));   // the CRC bytes are not pair-swapped
    // Swapping again gives the delivered bytes back.
    SwapTagPairs(reinterpret_cast<uint8_t*>(readable.data()));
    // Swapping twice gives the delivered bytes back, so reading a record this way loses nothing.
    QCOMPARE(readable, delivered);

    // A 22-character plate has no terminator; Key is never terminated.
    TagRecord full;
    full.setKeyText(QStringLiteral("ABCDEF"));
    full.setGosNumbText(QString(25, u'Ж'));
    // Setters cut text to the field length: "ABCDEF" becomes "ABCD", and 25 characters of plate
    // become 22.
    QCOMPARE(full.keyText(), QStringLiteral("ABCD"));
    QCOMPARE(full.gosNumbText(), QString(22, u'Ж'));
}

void TstArchrec::headerRoundTrip()
{
    // The 17 passed here is written at byte 12 of the header.
    DatHeader h = DatHeader::forArchive(ArchDay, 17);
    h.setPeriodPacked(PackedTime{4, 3, 28, 3, 0, 0}, PackedTime{4, 10, 31, 23, 59, 59});
    h.recordCount = 0x01020304;
    const QByteArray b = h.toBytes();
    // 39 bytes: letters and 0x01 at 0 to 3, '$' and 0 at 10 and 11, then the parameter, the period
    // at 13 to 24, the count at 25 to 28, and ten zero bytes.
    QCOMPARE(int(b.size()), 39);
    QCOMPARE(b.left(4), QByteArray("DAY\x01", 4));
    QCOMPARE(b.at(10), '$');
    QCOMPARE(b.at(11), '\0');
    QCOMPARE(uint8_t(b.at(12)), uint8_t(17));
    QCOMPARE(b.mid(13, 6), QByteArray("\x04\x03\x1c\x03\x00\x00", 6));
    // 0x01020304 stored little-endian gives 04 03 02 01.
    QCOMPARE(b.mid(25, 4), QByteArray("\x04\x03\x02\x01", 4));
    QCOMPARE(b.mid(29), QByteArray(10, '\0'));
    const auto back = DatHeader::fromBytes(QByteArrayView(b));
    QVERIFY(back.has_value());
    QCOMPARE(back->toBytes(), b);
    QCOMPARE(back->archive(), &Archives[ArchDay]);
    QCOMPARE(back->periodEndPacked(), (PackedTime{4, 10, 31, 23, 59, 59}));
    QCOMPARE(back->created, h.created);

    DatHeader s = DatHeader::forArchive(ArchSess);
    s.setPeriodSeconds(1000, 0xA0B0C0D0u);
    const QByteArray sb = s.toBytes();
    // Seconds fill each 6-byte period slot as a little-endian 32-bit value plus two zero bytes,
    // e.g. 1000 = 0x3E8 gives E8 03 00 00 00 00.
    QCOMPARE(sb.mid(13, 6), QByteArray("\xE8\x03\0\0\0\0", 6));
    QCOMPARE(sb.mid(19, 6), QByteArray("\xD0\xC0\xB0\xA0\0\0", 6));
    QCOMPARE(DatHeader::fromBytes(QByteArrayView(sb))->periodEndSeconds(), 0xA0B0C0D0u);

    // A header one byte short does not parse at all.
    QVERIFY(!DatHeader::fromBytes(QByteArrayView(b.left(38))).has_value());
    QByteArray mon = b;
    mon.replace(0, 3, "MON");
    // Unknown letters still parse, but archive() then returns nullptr.
    QCOMPARE(DatHeader::fromBytes(QByteArrayView(mon))->archive(), nullptr);
}

void TstArchrec::stateValidation_data()
{
    QTest::addColumn<int>("archive");
    QTest::addColumn<quint32>("base");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("message");   // "" valid; else a part of the message
    QTest::newRow("valid") << 0 << 0x10000u << 14 << 100 << 99 << "";
    // Base is 0xFFFFFFFF − 159; the row below is one higher and refused, so this is the highest
    // base these values allow.
    QTest::newRow("valid ring end") << 5 << (0xFFFFFFFFu - 16 * 10 + 1) << 32 << 10 << 0 << "";
    QTest::newRow("empty") << 0 << 0x10000u << 14 << 0 << 0 << "В архиве нет данных";
    // Archive 2 has 12-byte records, so 14 is refused.
    QTest::newRow("other kind's size") << 2 << 0x10000u << 14 << 10 << 0 << "размер записи";
    // With ten records the last index can be at most 9.
    QTest::newRow("last index too big") << 3 << 0x10000u << 20 << 10 << 10 << "последней записи";
    QTest::newRow("ring beyond address space") << 5 << (0xFFFFFFFFu - 16 * 10 + 2) << 32 << 10 << 0 << "пределы";
}

void TstArchrec::stateValidation()
{
    QFETCH(int, archive);
    QFETCH(quint32, base);
    QFETCH(int, size);
    QFETCH(int, count);
    QFETCH(int, last);
    QFETCH(QString, message);
    ArchiveState st;
    st.base = base;
    st.recordSize = uint16_t(size);
    st.recordCount = uint16_t(count);
    st.lastIndex = uint16_t(last);
    st.lastTime = 77;
    uint8_t raw[ArchiveState::Size];
    // The state is serialized and read back first, so the validation sees parsed fields, and base
    // and lastTime are shown to survive.
    st.toBytes(raw);
    const ArchiveState back = ArchiveState::fromBytes(raw);
    QCOMPARE(back.base, base);
    QCOMPARE(back.lastTime, 77u);
    const QString got = ValidateArchiveState(back, archive);
    if (message.isEmpty())
        QVERIFY2(got.isEmpty(), qPrintable(got));
    else
        QVERIFY2(got.contains(message), qPrintable(got));
    if (got.isEmpty()) {
        // Only a state that passed validation is used to find the oldest index and record
        // addresses; record 0 lies at base.
        const uint16_t oldest = OldestIndex(back);
        QVERIFY(oldest < back.recordCount);
        QCOMPARE(RecordAddress(back, 0), base);
    }
}

QTEST_GUILESS_MAIN(TstArchrec)
#include "tst_archrec.moc"
