// Register tables and the data image: arithmetic, bounds and snapshots.
#include "archrec.h"
#include "regmap.h"

#include <QtTest>
#include <atomic>
#include <limits>
#include <thread>

namespace {

// Three blocks: 4-byte elements with room for 2, 2-byte elements with room
// for 7 (an archive state), 2-byte elements with room for 3.
constexpr RegBlock kBlocks[] = {
    {3, 4, 1, 100, 0, 8},
    {7, 2, 0, 2000, 8, 14},
    {3, 2, 0, 50, 22, 6},
};
// The three rooms of 8, 14 and 6 bytes start at offsets 0, 8 and 22, so they cover the 28-byte
// image with no gap and no overlap. tiles() checks this at compile time.
constexpr RegisterTable kTable{kBlocks, 28};
static_assert(kTable.tiles());

// In kGap, bytes 4 and 5 belong to no block. In kOverlap, the second room starts at offset 2, so
// bytes 2 and 3 are shared with the first.
constexpr RegBlock kGap[] = {{1, 4, 0, 0, 0, 4}, {1, 4, 0, 0, 6, 4}};
constexpr RegBlock kOverlap[] = {{1, 4, 0, 0, 0, 4}, {1, 4, 0, 0, 2, 4}};
static_assert(!RegisterTable(kGap, 10).tiles());
static_assert(!RegisterTable(kOverlap, 6).tiles());
static_assert(!RegisterTable(kBlocks, 30).tiles());   // the image's end left over

} // namespace

class TstRegmap : public QObject {
    Q_OBJECT
private slots:
    void arithmetic();
    void blockCopies_data();
    void blockCopies();
    void imageBounds();
    void archiveStateFromImage();
    void snapshotsWhileWritten();
};

// The expected values follow from the blocks. Element 3 of block 1 sits at 8 + 3 × 2 = 14, and
// element 1 of block 0 starts at register 100 + 1 × (4 / 2) = 102. Three 4-byte elements span 6
// registers. An unknown block gives -1 for an offset and 0 for a register.
void TstRegmap::arithmetic()
{
    QCOMPARE(kTable.blockCount(), 3);
    QVERIFY(kTable.has(2) && !kTable.has(3) && !kTable.has(-1));
    QCOMPARE(kTable.imageOffset(1, 3), 14);
    QCOMPARE(kTable.imageOffset(3, 0), -1);
    QCOMPARE(int(kTable.startRegister(0, 1)), 102);
    QCOMPARE(int(kTable.startRegister(1, 5)), 2005);
    QCOMPARE(int(kTable.startRegister(7, 0)), 0);
    QCOMPARE(int(kTable.registerCount(0, 3)), 6);
    QCOMPARE(int(kTable.registerCount(1, 7)), 7);
    // The room bounds a request, not the element count of the map.
    QVERIFY(kTable.fits(0, 0, 2));
    // Block 0 declares 3 elements, but its 8-byte room holds only 2, so a request for 3 fails.
    // Block 1's 14-byte room holds elements 0 to 6.
    QVERIFY(!kTable.fits(0, 0, 3));
    QVERIFY(kTable.fits(1, 6, 1));
    QVERIFY(!kTable.fits(1, 7, 1));
    // A zero count, a negative start and an unknown block are each refused. So is a start and
    // count near INT_MAX whose sum would overflow.
    QVERIFY(!kTable.fits(1, 0, 0));
    QVERIFY(!kTable.fits(1, -1, 2));
    QVERIFY(!kTable.fits(3, 0, 1));
    QVERIFY(!kTable.fits(0, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()));
    int first = 3, count = 1;
    // Start 3 with count 1 widens to start 2 with count 2, which still covers register 3. Applied
    // again to an even start and count, it changes nothing.
    RegisterTable::alignToEven(first, count);
    QCOMPARE(first, 2);
    QCOMPARE(count, 2);
    RegisterTable::alignToEven(first, count);
    QCOMPARE(first, 2);
    QCOMPARE(count, 2);
}

// Each row gives the block, the offset into its room, the bytes offered and the bytes putInBlock
// should report. A copy is clipped at the room's end, while an offset before the room or an
// unknown block copies nothing.
void TstRegmap::blockCopies_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("copied");
    QTest::newRow("whole room") << 1 << 0 << 14 << 14;
    QTest::newRow("more than the room") << 1 << 0 << 20 << 14;
    QTest::newRow("from inside to past the room") << 1 << 10 << 8 << 4;
    QTest::newRow("at the room's end") << 1 << 14 << 2 << 0;
    // Block 2's room is 6 bytes, so from offset 4 only 2 of the 8 bytes fit, ending at byte 28,
    // the end of the image.
    QTest::newRow("last block past the image") << 2 << 4 << 8 << 2;
    QTest::newRow("before the room") << 1 << -2 << 4 << 0;
    QTest::newRow("unknown block") << 3 << 0 << 4 << 0;
    QTest::newRow("nothing") << 0 << 0 << 0 << 0;
}

void TstRegmap::blockCopies()
{
    QFETCH(int, block);
    QFETCH(int, at);
    QFETCH(int, n);
    QFETCH(int, copied);
    DataImage image(kTable);
    // The source always has at least one byte, so constData points at real storage even when n is
    // 0.
    const QByteArray src(n > 0 ? n : 1, '\x5A');
    QCOMPARE(image.putInBlock(block, at, src.constData(), n), copied);
    // Exactly the bytes copied changed, all inside the block's room.
    const QByteArray all = image.read(0, image.size());
    QCOMPARE(int(all.size()), 28);
    // The image starts zeroed. The count of marker bytes across all 28 therefore equals copied
    // only if nothing outside the copied range changed.
    QCOMPARE(int(all.count('\x5A')), copied);
    if (copied > 0)
        QCOMPARE(image.block(block).mid(at, copied), QByteArray(copied, '\x5A'));
}

void TstRegmap::imageBounds()
{
    DataImage image(kTable);
    QCOMPARE(image.size(), 28);
    QCOMPARE(image.block(0), QByteArray(8, '\0'));
    QVERIFY(image.block(3).isEmpty());
    QVERIFY(!image.blockData(3));
    const char bytes[4] = {1, 2, 3, 4};
    // Unlike putInBlock, write refuses a range that does not fit whole. 24 + 4 ends at 28 and
    // passes, 25 + 4 would end at 29 and is refused, and a length of INT_MAX is refused rather
    // than overflowing.
    QVERIFY(image.write(24, bytes, 4));
    QVERIFY(!image.write(25, bytes, 4));
    QVERIFY(!image.write(4, bytes, std::numeric_limits<int>::max()));
    QVERIFY(!image.write(-1, bytes, 1));
    // read, by contrast, clips: asking for 100 bytes from 24 gives the 4 that remain. A start at
    // the end or below 0 gives an empty array.
    QCOMPARE(image.read(24, 100), QByteArray(bytes, 4));
    QVERIFY(image.read(28, 1).isEmpty());
    QVERIFY(image.read(-1, 4).isEmpty());
    // 32-bit fields: low byte first, only inside the room.
    QVERIFY(image.putU32(0, 4, 0x11223344u));
    QCOMPARE(image.block(0).mid(4), QByteArray("\x44\x33\x22\x11", 4));
    // Offset 6 in block 0's 8-byte room would need bytes 6 to 9, so it is refused. Block 2's
    // 6-byte room takes a float at 0 but not at 4.
    QVERIFY(!image.putU32(0, 6, 1));
    QVERIFY(!image.putU32(3, 0, 1));
    QVERIFY(image.putF32(2, 0, 1.5f));
    QCOMPARE(GetF32LE(image.blockData(2)), 1.5f);
    QVERIFY(!image.putF32(2, 4, 1.5f));
    QCOMPARE(GetU32LE(image.blockData(0) + 4), 0x11223344u);
    image.clear();
    QCOMPARE(image.read(0, 28), QByteArray(28, '\0'));
}

void TstRegmap::archiveStateFromImage()
{
    DataImage image(kTable);
    ArchiveState st;
    st.base = 0x12345678;
    st.recordSize = 16;
    st.recordCount = 15;
    st.lastIndex = 4;
    st.lastTime = 1000;
    uint8_t raw[ArchiveState::Size];
    st.toBytes(raw);
    QCOMPARE(image.putInBlock(1, 0, raw, ArchiveState::Size), ArchiveState::Size);
    // step() is 8 because a 16-byte record spans 8 16-bit registers, and record 2 lies 2 × 8 = 16
    // past the base.
    const ArchiveState back = ArchiveState::fromImage(image, 1);
    QCOMPARE(back.base, st.base);
    QCOMPARE(back.recordCount, st.recordCount);
    QCOMPARE(back.lastIndex, st.lastIndex);
    QCOMPARE(back.lastTime, st.lastTime);
    QCOMPARE(int(back.step()), 8);
    QCOMPARE(RecordAddress(back, 2), 0x12345678u + 16);
    // A room too small for a state gives an empty one.
    image.write(0, raw, 8);
    // Block 0 now holds the first 8 bytes of a valid state, yet its 8-byte room is too small, so
    // the state comes back empty. Unknown block 5 gives an empty state as well.
    QCOMPARE(ArchiveState::fromImage(image, 0).recordCount, uint16_t(0));
    QCOMPARE(ArchiveState::fromImage(image, 5).base, 0u);
}

void TstRegmap::snapshotsWhileWritten()
{
    // A block read while another thread fills it comes out whole: all of one
    // fill or all of the next.
    DataImage image(kTable);
    std::atomic<bool> stop{false};
    // Each pass, the writer stamps all 14 bytes of block 1 with one value, i & 0x7F, while the
    // main thread takes 20000 snapshots.
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) {
            const QByteArray fill(14, char(i & 0x7F));
            image.putInBlock(1, 0, fill.constData(), 14);
        }
    });
    for (int i = 0; i < 20000; ++i) {
        const QByteArray b = image.block(1);
        // A snapshot that mixed two fills would have fewer than 14 bytes equal to its first byte.
        QCOMPARE(int(b.count(b.at(0))), 14);
    }
    stop = true;
    writer.join();
}

QTEST_GUILESS_MAIN(TstRegmap)
#include "tst_regmap.moc"
