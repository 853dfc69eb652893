// The simulated odorization-complex controller: frames on the wire, fault
// switches, request log, register image, clock, archives, and independent
// Modbus masters (mbpoll) against it.
#include "testwait.h"
#include "vaxsim.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <ctime>
#include <unistd.h>

using namespace sim;
using Clock = std::chrono::steady_clock;

// Registers the fault set with Qt's meta-type system, which QTest needs before it can carry it in
// a data column, as faultSwitches_data does.
Q_DECLARE_METATYPE(sim::SlaveFaults)

namespace {

// Each int is cut to its low byte by the char cast. The CRC is then appended, so the result is a
// complete frame whose crc16 over all its bytes comes out 0.
QByteArray frame(std::initializer_list<int> bytes)
{
    QByteArray f;
    for (int b : bytes)
        f.append(char(b));
    appendCrc(f);
    return f;
}

// Start and count each go out big-endian in two bytes. For example, read3(1, 0, 1) gives 01 03 00
// 00 00 01 and then the CRC 84 0a, as crcAndRequestFrames checks.
QByteArray read3(int addr, int start, int count)
{
    return frame({addr, 3, start >> 8, start & 0xFF, count >> 8, count & 0xFF});
}

// The header holds the register count in two bytes and the data byte count, twice the number of
// values, in one byte. Each value follows big-endian, then the CRC.
QByteArray write16(int addr, int start, const QVector<quint16>& values)
{
    QByteArray f;
    f.append(char(addr));
    f.append(char(16));
    f.append(char(start >> 8));
    f.append(char(start & 0xFF));
    f.append(char(values.size() >> 8));
    f.append(char(values.size() & 0xFF));
    f.append(char(2 * values.size()));
    for (quint16 v : values) {
        f.append(char(v >> 8));
        f.append(char(v & 0xFF));
    }
    appendCrc(f);
    return f;
}

// Byte count 7, then reference type 4, which is the only type the simulator accepts (type 6 draws
// exception 3). Then a 32-bit word address big-endian and a 16-bit count, making 10 bytes plus
// CRC, 12 in all.
QByteArray read20(int addr, quint32 wordAddress, int count)
{
    return frame({addr, 20, 7, 4, int(wordAddress >> 24), int((wordAddress >> 16) & 0xFF),
                  int((wordAddress >> 8) & 0xFF), int(wordAddress & 0xFF), count >> 8, count & 0xFF});
}

// Reads a big-endian 16-bit value at `at`; the caller must make sure two bytes exist there.
quint16 be16(const QByteArray& f, int at) { return quint16((quint8(f[at]) << 8) | quint8(f[at + 1])); }

// A bare master on the program's side of the pty: writes a request and
// collects reply bytes with their arrival times.
struct RawMaster {
    // Stays -1 if the pty could not be opened, which the tests check before any exchange.
    int fd = -1;
    QVector<Clock::time_point> times;   // arrival time of each byte of the last reply
    // The moment the request was written; msFromSend measures each byte's arrival from it.
    Clock::time_point sent;

    // The device is opened non-blocking and without becoming the controlling terminal. cfmakeraw
    // turns off echo, line buffering and character translation, so the frame bytes pass unchanged
    // both ways.
    explicit RawMaster(const QString& path)
    {
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            termios t {};
            ::tcgetattr(fd, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(fd, TCSANOW, &t);
        }
    }
    ~RawMaster()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Sends the request and reads until `want` bytes came (want < 0: until the
    // line stays quiet for quietMs after the first byte) or the deadline passes.
    QByteArray exchange(const QByteArray& request, int want, int deadlineMs = 3000, int quietMs = 150)
    {
        // Cleared per exchange, so byte indexes in `times` always refer to the current reply.
        times.clear();
        sent = Clock::now();
        // A short write counts as failure, and the caller sees an empty reply.
        if (::write(fd, request.constData(), size_t(request.size())) != request.size())
            return {};
        QByteArray reply;
        const auto deadline = sent + std::chrono::milliseconds(deadlineMs);
        // The loop ends in one of three ways: `want` bytes have come, the deadline has passed, or,
        // in quiet mode, no byte arrived for quietMs after the first one.
        for (;;) {
            if (want >= 0 && reply.size() >= want)
                break;
            auto now = Clock::now();
            if (now >= deadline)
                break;
            // The +1 keeps a sub-millisecond remainder from becoming a zero timeout that would
            // spin until the deadline.
            int wait = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
            // Before the first byte the whole remaining time is waited, so a late first byte still
            // counts; after it, only the quiet time is waited.
            if (want < 0 && !reply.isEmpty())
                wait = qMin(wait, quietMs);
            pollfd p {fd, POLLIN, 0};
            // In quiet mode a timeout after data means the reply is complete. Otherwise the loop
            // goes round again so the deadline check decides.
            if (::poll(&p, 1, wait) <= 0) {
                if (want < 0 && !reply.isEmpty())
                    break;
                continue;
            }
            char buf[512];
            // On the non-blocking fd a read may return -1; then nothing is appended or timed.
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // All bytes of one read share one timestamp, so byte times are only as fine as the
            // reads that brought them.
            const auto at = Clock::now();
            for (ssize_t i = 0; i < n; ++i)
                times.append(at);
            if (n > 0)
                reply.append(buf, int(n));
        }
        return reply;
    }
    // byteIndex must lie within the last reply; the result is whole milliseconds from the write to
    // that byte's arrival.
    qint64 msFromSend(int byteIndex) const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(times[byteIndex] - sent).count();
    }
};

// The function code with its high bit set, then the exception code. For example, (1, 3, 2) gives
// 01 83 02 c0 f1.
QByteArray exceptionFrame(int addr, int fn, int code) { return frame({addr, fn | 0x80, code}); }

} // namespace

class TestVaxSim : public QObject {
    Q_OBJECT
private slots:
    void crcAndRequestFrames();
    void answersHandBuiltFrames_data();
    void answersHandBuiltFrames();
    void recordReadsServeTheRings();
    void faultSwitches_data();
    void faultSwitches();
    void replyOnlyOnKthAttempt();
    void statusDelayHoldsOnlyStatusReads();
    void stopWakesAHeldReply();
    void requestLogAndWait();
    void clockRunsInLocalStandardTime();
    void clockFollowsTheZonesStandardOffset_data();
    void clockFollowsTheZonesStandardOffset();
    void identificationTexts();
    void defaultArchivesAreIntactAndSpanSeasons();
    void ringsConfigureAndAppend();
    void mbpollReadsStatusBlock();
    void mbpollWritesRegisters();
    void commandLineProgram();
};

void TestVaxSim::crcAndRequestFrames()
{
    // 0x4B37 is the well-known check value of the Modbus CRC-16 over the ASCII digits 1 to 9.
    QCOMPARE(crc16(QByteArray("123456789")), quint16(0x4B37));
    QCOMPARE(read3(1, 0, 1).toHex(' '), QByteArray("01 03 00 00 00 01 84 0a"));
    QCOMPARE(exceptionFrame(1, 3, 2).toHex(' '), QByteArray("01 83 02 c0 f1"));
    const QByteArray f20 = read20(1, 0x00100007, 17);
    QCOMPARE(f20.size(), 12);
    // A frame carrying its own CRC low byte first checks to 0. Every reply test below relies on
    // this.
    QCOMPARE(crc16(f20), quint16(0));
}

void TestVaxSim::answersHandBuiltFrames_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected");   // empty: no reply at all
    QTest::addColumn<int>("writtenReg");         // -1: no image change expected
    QTest::addColumn<quint32>("writtenValue");

    // Register 1076 lies outside the register map, so the simulator answers with exception 2.
    QTest::newRow("f3 unmapped") << read3(1, 1076, 2) << exceptionFrame(1, 3, 2) << -1 << 0u;
    // The read covers 1074..1077 and so reaches the unmapped 1076; one unmapped register refuses
    // the whole read.
    QTest::newRow("f3 partly unmapped") << read3(1, 1074, 4) << exceptionFrame(1, 3, 2) << -1 << 0u;
    QTest::newRow("f3 count 0") << read3(1, 1058, 0) << exceptionFrame(1, 3, 3) << -1 << 0u;
    // A count of 126 is over the limit and draws exception 3, the same answer as a count of 0.
    QTest::newRow("f3 count 126") << read3(1, 1536, 126) << exceptionFrame(1, 3, 3) << -1 << 0u;
    // Requests for another slave address are not answered at all, hence the empty expectation.
    QTest::newRow("f3 other slave") << read3(2, 1058, 18) << QByteArray() << -1 << 0u;
    // The first seven bytes are kept and the second CRC byte is overwritten with zero, so the
    // frame no longer checks and gets no reply.
    QTest::newRow("f3 bad crc") << read3(1, 1058, 18).left(7).append('\x00') << QByteArray() << -1 << 0u;
    // The second register is the high half, so {0x0000, 0x41A0} becomes the 32-bit value
    // 0x41A00000. The normal reply echoes address 0x041C (1052) and count 2.
    QTest::newRow("f16 settings") << write16(1, 1052, {0x0000, 0x41A0}) << frame({1, 16, 0x04, 0x1C, 0, 2}) << 1052
                                  << 0x41A00000u;
    QTest::newRow("f16 mode element") << write16(1, 1102, {1, 0}) << frame({1, 16, 0x04, 0x4E, 0, 2}) << 1102 << 1u;
    // 1058 is in the read-only status block, so a write there draws exception 2 and leaves the
    // image as it was.
    QTest::newRow("f16 read-only") << write16(1, 1058, {1, 0}) << exceptionFrame(1, 16, 2) << -1 << 0u;
    QTest::newRow("f16 unmapped") << write16(1, 3000, {1}) << exceptionFrame(1, 16, 2) << -1 << 0u;
    // The header is kept, but its byte count is set to 3 while the register count stays 2, with
    // three data bytes and a fresh CRC. The frame therefore checks, yet its sizes disagree.
    QByteArray badCount = write16(1, 1052, {1, 2}).left(7);   // two registers, but 3 data bytes
    badCount[6] = char(3);
    badCount.append(QByteArray("\x00\x01\x00", 3));
    appendCrc(badCount);
    QTest::newRow("f16 byte count mismatch") << badCount << exceptionFrame(1, 16, 3) << -1 << 0u;
    QTest::newRow("f20 outside rings") << read20(1, 0x10, 7) << exceptionFrame(1, 20, 2) << -1 << 0u;
    QTest::newRow("f20 count 0") << read20(1, 0x100000, 0) << exceptionFrame(1, 20, 3) << -1 << 0u;
    QTest::newRow("f20 bad reference type") << frame({1, 20, 7, 6, 0, 0x10, 0, 0, 0, 7}) << exceptionFrame(1, 20, 3)
                                            << -1 << 0u;
    // Function 6 is not served, so it draws exception 1.
    QTest::newRow("unknown function") << frame({1, 6, 0x04, 0x1C, 0, 1}) << exceptionFrame(1, 6, 1) << -1 << 0u;
}

void TestVaxSim::answersHandBuiltFrames()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expected);
    QFETCH(int, writtenReg);
    QFETCH(quint32, writtenValue);

    ComplexSim sim;
    QVERIFY(sim.start());
    RawMaster m(sim.devicePath());
    QVERIFY(m.fd >= 0);
    // When no reply is expected, a quiet-mode read with a 300 ms deadline returns empty quickly.
    // Otherwise exactly the expected length is read.
    const QByteArray reply = m.exchange(request, expected.isEmpty() ? -1 : int(expected.size()), expected.isEmpty() ? 300 : 3000);
    QCOMPARE(reply.toHex(' '), expected.toHex(' '));
    if (writtenReg >= 0)
        QCOMPARE(sim.reg32(quint16(writtenReg)), writtenValue);
    // Confirms that the slave logged the request it answered.
    if (!expected.isEmpty())
        QVERIFY(sim.slave().waitForRequests(1, 3000));
}

void TestVaxSim::recordReadsServeTheRings()
{
    ComplexSim sim;
    // An hourly ring of 50 records with the newest at index 9. Its last time is rounded down to a
    // full hour by subtracting the remainder modulo 3600.
    sim.configureRing(Archive::Hourly, 50, 9, 1750000000u - 1750000000u % 3600);
    QVERIFY(sim.start());
    RawMaster m(sim.devicePath());

    // Status block and archive state by function 3: 32-bit values low half first.
    QByteArray r = m.exchange(read3(1, 2000, 7), 5 + 14);
    QCOMPARE(r.size(), 19);
    QCOMPARE(crc16(r), quint16(0));
    const RingState st = sim.ringState(Archive::Hourly);
    QCOMPARE(quint32(be16(r, 3)) | (quint32(be16(r, 5)) << 16), st.base);
    QCOMPARE(be16(r, 7), quint16(14));
    QCOMPARE(be16(r, 9), quint16(50));
    QCOMPARE(be16(r, 11), quint16(9));
    QCOMPARE(quint32(be16(r, 13)) | (quint32(be16(r, 15)) << 16), st.lastTime);

    // Function 20, 17 hourly records from index 33: the reply form and the bytes.
    const int count = 17 * 7;
    // Records are 7 words long, so record 33 starts at base + 231. The reply has address,
    // function, L, S, reference type, 238 data bytes and CRC, 245 bytes in all.
    r = m.exchange(read20(1, st.base + 33 * 7, count), 2 * count + 7);
    QCOMPARE(r.size(), 2 * count + 7);
    QCOMPARE(crc16(r), quint16(0));
    QCOMPARE(quint8(r[1]), quint8(20));
    QCOMPARE(quint8(r[2]), quint8(2 * count + 2));   // response length L
    QCOMPARE(quint8(r[3]), quint8(2 * count + 1));   // sub-length S
    QCOMPARE(quint8(r[4]), quint8(4));
    for (int i = 0; i < 17; ++i) {
        const QByteArray rec = r.mid(5 + 14 * i, 14);
        QCOMPARE(rec, sim.record(Archive::Hourly, 33 + i));
        QCOMPARE(crc16(rec), quint16(0));
    }
    // Past the ring's end: exception 2.
    r = m.exchange(read20(1, st.base + 45 * 7, 7 * 6), 5);
    QCOMPARE(r.toHex(' '), exceptionFrame(1, 20, 2).toHex(' '));

    // Tag records go out with the text pairs exchanged, CRC over what is sent.
    sim.configureRing(Archive::Tags, 10, 3);
    sim.appendRecord(Archive::Tags, ComplexSim::makeTagRecord(1750000000u, "K042", "A123BC77"));
    const RingState ts = sim.ringState(Archive::Tags);
    // Tag records are 16 words, so the newest lies at base + last * 16 words; the reply carries 32
    // data bytes.
    r = m.exchange(read20(1, ts.base + ts.last * 16, 16), 32 + 7);
    QCOMPARE(r.size(), 39);
    const QByteArray delivered = r.mid(5, 32);
    QCOMPARE(crc16(delivered), quint16(0));
    // On the wire the two bytes of each word of the texts are exchanged, so "K042" arrives as
    // "0K24". The CRC is computed over these sent bytes, so swapping back breaks it.
    QCOMPARE(delivered.mid(4, 4), QByteArray("0K24"));
    const QByteArray reading = ComplexSim::swapTagTexts(delivered);
    QCOMPARE(reading.mid(4, 4), QByteArray("K042"));
    QCOMPARE(reading.mid(8, 9), QByteArray("A123BC77\0", 9));
    QVERIFY(crc16(reading) != 0);
}

void TestVaxSim::faultSwitches_data()
{
    QTest::addColumn<SlaveFaults>("faults");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("effect");

    // 18 status registers from 1058, which include the clock at 1070..1071; the normal reply is 41
    // bytes.
    const QByteArray status = read3(1, 1058, 18);
    // Each row starts from default faults, so only one switch is on at a time.
    auto f = [] { return SlaveFaults(); };
    SlaveFaults x;
    x = f(); x.silent = true;
    QTest::newRow("silent") << x << status << "none";
    x = f(); x.firstByteDelayMs = 200;
    QTest::newRow("late first byte") << x << status << "late";
    x = f(); x.gapAfterBytes = 3; x.gapMs = 600;
    QTest::newRow("gap inside") << x << status << "gap";
    x = f(); x.cutLastBytes = 1;
    QTest::newRow("cut reply") << x << status << "cut";
    x = f(); x.badCrc = true;
    QTest::newRow("wrong crc") << x << status << "crc";
    x = f(); x.badCountOrEcho = true;
    QTest::newRow("wrong byte count f3") << x << status << "count3";
    // The same badCountOrEcho switch alters function 3's byte count, function 16's echo and
    // function 20's sub-length, depending on the request.
    QTest::newRow("wrong echo f16") << x << write16(1, 1052, {0, 0x41A0}) << "echo16";
    QTest::newRow("wrong sub-length f20") << x << read20(1, 0x100000, 14) << "count20";
    x = f(); x.noise = true;
    QTest::newRow("noise before") << x << status << "noise";
    x = f(); x.forcedException = 4;
    QTest::newRow("forced exception") << x << status << "exception";
    x = f(); x.foreignFunction = 4;
    QTest::newRow("foreign function") << x << status << "foreign";
    x = f(); x.lengthByte255 = true;
    QTest::newRow("length 255 f3") << x << status << "len255";
    QTest::newRow("length 255 f20") << x << read20(1, 0x100000, 14) << "len255";
}

void TestVaxSim::faultSwitches()
{
    QFETCH(SlaveFaults, faults);
    QFETCH(QByteArray, request);
    QFETCH(QString, effect);

    ComplexSim sim;
    QVERIFY(sim.start());
    RawMaster m(sim.devicePath());
    // The reference reply is built straight from the slave before any fault is set, so it is
    // fault-free.
    const QByteArray normal = sim.slave().buildReply(request);
    QVERIFY(normal.size() >= 8);
    sim.slave().setFaults(faults);
    // The gap's reply is read whole, with a limit only a hang reaches (it may
    // come later than any quiet time a loaded machine allows); the others
    // until the line stays quiet.
    const QByteArray r = effect == "gap" ? m.exchange(request, int(normal.size()), vaxtest::kHangMs)
                                         : m.exchange(request, -1, effect == "none" ? 400 : 3000, 400);
    // The request must have reached the slave even in rows that draw no reply.
    QVERIFY(sim.slave().waitForRequests(1, 3000));
    // A read of the status block carries the running clock (registers
    // 1070..1071, low half first), which ticks on between building `normal`
    // and the slave's building its reply: a slave held up on a loaded machine
    // builds it a second later. Such a reply is compared whole with the normal
    // reply built at the clock it carries, a clock between normal's and the
    // controller's time once the reply is in.
    const quint16 first = be16(request, 2);
    // True only for a function 3 read that covers both clock registers. For the status read
    // 1058+18: 1058 ≤ 1070 and 1076 > 1071, which gives clockAt = 3 + 2 × 12 = 27.
    const bool clockRead = quint8(request[1]) == 3 && first <= ComplexSim::RegClock
        && first + be16(request, 4) > ComplexSim::RegClock + 1;
    const int clockAt = 3 + 2 * (ComplexSim::RegClock - first);
    auto clockOf = [&](const QByteArray& f) {
        return quint32(be16(f, clockAt)) | (quint32(be16(f, clockAt + 2)) << 16);
    };
    // Read after the reply is in, so this is the upper bound of any clock the reply can carry.
    const quint32 clockAfter = sim.controllerTime();

    // Only the clock may differ: the reference gets the received clock bytes and a fresh CRC and
    // is then compared whole. Every other byte must therefore match exactly.
    auto sameAsNormal = [&](const QByteArray& got) {
        if (got.size() != normal.size())
            return false;
        if (!clockRead)
            return got == normal;
        const quint32 clock = clockOf(got);
        if (clock < clockOf(normal) || clock > clockAfter)
            return false;
        QByteArray atClock = normal.left(normal.size() - 2);
        atClock.replace(clockAt, 4, got.mid(clockAt, 4));
        appendCrc(atClock);
        return got == atClock;
    };
    auto differs = [&](const QByteArray& got) {
        return QStringLiteral("\nnormal %1\ngot    %2\n(clock after the read %3)")
            .arg(QString::fromLatin1(normal.toHex(' ')), QString::fromLatin1(got.toHex(' ')))
            .arg(clockAfter);
    };

    if (effect == "none") {
        QVERIFY(r.isEmpty());
        QCOMPARE(sim.slave().requestLog().at(0).answered, false);
    } else if (effect == "late") {
        QVERIFY2(sameAsNormal(r), qPrintable(differs(r)));
        QVERIFY2(m.msFromSend(0) >= 190, qPrintable(QString::number(m.msFromSend(0))));
    } else if (effect == "gap") {
        QVERIFY2(sameAsNormal(r), qPrintable(differs(r)));
        // The fourth byte not before the gap; the first three long before it
        // (a reader held up for a while still sees them apart).
        QVERIFY2(m.msFromSend(3) >= 600 && m.msFromSend(3) - m.msFromSend(2) >= 300,
                 qPrintable(QStringLiteral("%1 %2").arg(m.msFromSend(2)).arg(m.msFromSend(3))));
    } else if (effect == "cut") {
        // Only the first 15 bytes are compared, all before the clock at byte 27, so a ticking
        // clock cannot make them differ.
        QCOMPARE(r.size(), normal.size() - 1);
        QCOMPARE(r.left(15), normal.left(15));
    } else if (effect == "crc") {
        QCOMPARE(r.size(), normal.size());
        QVERIFY(crc16(r) != 0);
    } else if (effect == "count3") {
        QCOMPARE(crc16(r), quint16(0));
        // The faulty byte count is 34 instead of 36, with data and CRC consistent with it.
        QCOMPARE(quint8(r[2]), quint8(34));
        QCOMPARE(r.size(), 34 + 5);
    } else if (effect == "echo16") {
        QCOMPARE(crc16(r), quint16(0));
        QCOMPARE(r.size(), 8);
        // The echoed address is 1053, one past the 1052 that was written; the count is still 2.
        QCOMPARE(be16(r, 2), quint16(1053));
        QCOMPARE(be16(r, 4), quint16(2));
    } else if (effect == "count20") {
        QCOMPARE(crc16(r), quint16(0));
        // For 14 words the sub-length S would be 29; the fault gives 27. L is S + 1 and the frame
        // length follows L.
        QCOMPARE(quint8(r[3]) - 1, 2 * 14 - 2);
        QCOMPARE(quint8(r[2]), quint8(r[3]) + 1);
        QCOMPARE(r.size(), quint8(r[2]) + 5);
    } else if (effect == "noise") {
        QVERIFY(r.size() > normal.size());
        const QByteArray noise = r.left(r.size() - normal.size());
        // The noise holds no 0x01, the slave's address, so the real reply starts at the first such
        // byte.
        QVERIFY(!noise.contains(char(1)));
        QVERIFY2(sameAsNormal(r.mid(noise.size())), qPrintable(differs(r.mid(noise.size()))));
    } else if (effect == "exception") {
        QCOMPARE(r.toHex(' '), exceptionFrame(1, 3, 4).toHex(' '));
    } else if (effect == "foreign") {
        QCOMPARE(quint8(r[1]), quint8(4));
        QCOMPARE(crc16(r), quint16(0));
    } else if (effect == "len255") {
        // The length byte reads 255, and the reply carries 255 data bytes: 3 + 255 + 2 = 260 with
        // a valid CRC, for both functions.
        QCOMPARE(r.size(), 260);
        QCOMPARE(quint8(r[2]), quint8(255));
        QCOMPARE(crc16(r), quint16(0));
    } else {
        QFAIL("unknown effect");
    }
}

void TestVaxSim::replyOnlyOnKthAttempt()
{
    ComplexSim sim;
    QVERIFY(sim.start());
    RawMaster m(sim.devicePath());
    SlaveFaults f;
    // Only every third attempt is answered. The two rounds show the count starts again after an
    // answer.
    f.answerOnAttempt = 3;
    sim.slave().setFaults(f);
    const QByteArray req = read3(1, 1052, 6);
    for (int round = 0; round < 2; ++round) {
        QVERIFY(m.exchange(req, -1, 250).isEmpty());
        QVERIFY(m.exchange(req, -1, 250).isEmpty());
        // Six registers give 5 + 12 = 17 bytes.
        QCOMPARE(m.exchange(req, 17).size(), 17);
    }
    const auto log = sim.slave().requestLog();
    QCOMPARE(log.size(), 6);
    QCOMPARE(log[2].answered, true);
    QCOMPARE(log[3].answered, false);
}

void TestVaxSim::statusDelayHoldsOnlyStatusReads()
{
    ComplexSim sim;
    QVERIFY(sim.start());
    RawMaster m(sim.devicePath());
    SlaveFaults f;
    f.statusDelayMs = 250;
    sim.slave().setFaults(f);
    QCOMPARE(m.exchange(read3(1, 1058, 18), 41).size(), 41);
    // A 250 ms status delay holds the first byte at least 240 ms, allowing 10 ms of timer slack.
    QVERIFY(m.msFromSend(0) >= 240);
    // A hold of a minute: other reads are answered at once, the status read is
    // held until the delay is lowered.
    f.statusDelayMs = 60000;
    sim.slave().setFaults(f);
    QCOMPARE(m.exchange(read3(1, 1052, 6), 17, 5000).size(), 17);
    const QByteArray req = read3(1, 1058, 18);
    QVERIFY(::write(m.fd, req.constData(), size_t(req.size())) == req.size());
    // The third logged request is the held status read: it is logged on arrival, before its reply
    // is sent.
    QVERIFY(sim.slave().waitForRequests(3, 3000));
    pollfd p {m.fd, POLLIN, 0};
    // Nothing arrives within 100 ms while the hold lasts.
    QCOMPARE(::poll(&p, 1, 100), 0);
    // Clearing the faults releases the held reply, which then comes within 3 s.
    sim.slave().clearFaults();
    QCOMPARE(::poll(&p, 1, 3000), 1);
}

void TestVaxSim::stopWakesAHeldReply()
{
    ComplexSim sim;
    QVERIFY(sim.start());
    RawMaster m(sim.devicePath());
    SlaveFaults f;
    f.statusDelayMs = 60000;
    sim.slave().setFaults(f);
    const QByteArray req = read3(1, 1058, 18);
    QVERIFY(::write(m.fd, req.constData(), size_t(req.size())) == req.size());
    QVERIFY(sim.slave().waitForRequests(1, 3000));
    const auto t0 = Clock::now();
    // Stopping must not wait out the 60 s hold; the 2 s bound checks it wakes the held reply.
    sim.stop();
    QVERIFY(!sim.slave().isRunning());
    QVERIFY(Clock::now() - t0 < std::chrono::seconds(2));
    QVERIFY(sim.start());   // and it starts again on a fresh pty
    // Each start makes a new pty, so the master opens the new devicePath.
    RawMaster m2(sim.devicePath());
    sim.slave().clearFaults();
    QCOMPARE(m2.exchange(req, 41).size(), 41);
}

void TestVaxSim::requestLogAndWait()
{
    ComplexSim sim;
    QVERIFY(sim.start());
    RawMaster m(sim.devicePath());
    // Before any request, waitForRequests returns false after its 50 ms.
    QVERIFY(!sim.slave().waitForRequests(1, 50));
    const auto before = Clock::now();
    m.exchange(read3(1, 1058, 18), 41);
    m.exchange(write16(1, 1100, {0, 0x447A}), 8);
    // Seven words from function 20 give 2 × 7 + 7 = 21 bytes.
    m.exchange(read20(1, 0x200000, 7), 21);
    // Slave 9 is not this controller; a quiet read with a 200 ms limit ends empty.
    m.exchange(read3(9, 1058, 2), -1, 200);
    QVERIFY(sim.slave().waitForRequests(4, 3000));
    const auto log = sim.slave().requestLog();
    QCOMPARE(log.size(), 4);
    QCOMPARE(log[0].function, quint8(3));
    QCOMPARE(log[0].address, 1058u);
    QCOMPARE(log[0].count, quint16(18));
    QCOMPARE(log[1].function, quint8(16));
    QCOMPARE(log[1].address, 1100u);
    QCOMPARE(log[2].function, quint8(20));
    QCOMPARE(log[2].address, 0x200000u);
    QCOMPARE(log[2].count, quint16(7));
    QCOMPARE(log[3].slave, quint8(9));
    // A request for another address is still logged, marked unanswered.
    QCOMPARE(log[3].answered, false);
    QVERIFY(log[0].time >= before && log[1].time >= log[0].time);
    // Mode element 0 lies at 1100; {0, 0x447A} becomes 0x447A0000, the second register being the
    // high half.
    QCOMPARE(sim.modeElement(0), 0x447A0000u);
    sim.slave().clearRequestLog();
    QCOMPARE(sim.slave().requestCount(), 0);
}

void TestVaxSim::clockRunsInLocalStandardTime()
{
    ComplexSim sim;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The controller keeps UTC plus the zone's standard offset, so a summer hour is never added.
    const qint64 expected = now.toSecsSinceEpoch() + QTimeZone::systemTimeZone().standardTimeOffset(now);
    QVERIFY(qAbs(qint64(sim.statusWord(6)) - expected) <= 2);
    QVERIFY(sim.start());
    RawMaster m(sim.devicePath());

    auto clockOnWire = [&] {
        const QByteArray r = m.exchange(read3(1, 1070, 2), 9);
        return r.size() == 9 ? quint32(be16(r, 3)) | (quint32(be16(r, 5)) << 16) : 0u;
    };
    // Registers 1070..1071 carry the clock with the low half first; 2 s covers the time the
    // exchange takes.
    QVERIFY(qAbs(qint64(clockOnWire()) - qint64(ComplexSim::pcStandardTime())) <= 2);
    sim.setClockOffset(-31);
    QVERIFY(qAbs(qint64(clockOnWire()) - (ComplexSim::pcStandardTime() - 31)) <= 2);
    // Writing the clock register (block 14) sets the clock.
    const quint32 target = quint32(ComplexSim::pcStandardTime() + 3600);
    QCOMPARE(m.exchange(write16(1, 1070, {quint16(target & 0xFFFF), quint16(target >> 16)}), 8).size(), 8);
    // A written clock is kept as an offset from the PC's standard time.
    QVERIFY(qAbs(sim.clockOffset() - 3600) <= 2);
    QVERIFY(qAbs(qint64(sim.statusWord(6)) - qint64(target)) <= 2);
}

void TestVaxSim::clockFollowsTheZonesStandardOffset_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("offset");
    QTest::newRow("UTC") << QByteArray("UTC") << 0;
    // New York stays at −5 h all year, because the daylight hour is never counted.
    QTest::newRow("New York, summer hour never counted") << QByteArray("America/New_York") << -5 * 3600;
    QTest::newRow("Kolkata") << QByteArray("Asia/Kolkata") << 19800;
    QTest::newRow("Moscow") << QByteArray("Europe/Moscow") << 3 * 3600;
}

void TestVaxSim::clockFollowsTheZonesStandardOffset()
{
    QFETCH(QByteArray, zone);
    QFETCH(int, offset);
    // Without the zone file TZ would fall back to UTC and the rows would test nothing.
    if (!QFileInfo::exists("/usr/share/zoneinfo/" + QString::fromLatin1(zone)))
        QSKIP("time-zone data not installed");
    // Whether TZ was set is saved separately, since an empty TZ and an unset one are not the same
    // to the C library.
    const QByteArray saved = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    // tzset makes the C library read the changed TZ before the times are taken.
    tzset();
    const qint64 utc = QDateTime::currentSecsSinceEpoch();
    const qint64 pc = ComplexSim::pcStandardTime();
    ComplexSim sim;
    // Read before TZ is restored, while the tested zone is in force.
    const qint64 controller = sim.statusWord(6);
    if (hadTz)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    // Restores the C library's zone for the tests that follow.
    tzset();
    QVERIFY(qAbs(pc - utc - offset) <= 2);
    QVERIFY(qAbs(controller - utc - offset) <= 2);
}

void TestVaxSim::identificationTexts()
{
    ComplexSim sim;
    // The CR is stored as sent; the image keeps texts byte for byte.
    sim.setSerial("777\r");
    sim.setProgramName("ODOR-K");
    sim.setBuild("5.1");
    QVERIFY(sim.start());
    RawMaster m(sim.devicePath());
    // 48 elements of 4 bytes from 1536, copied raw: the texts in reading order.
    const QByteArray r = m.exchange(read3(1, 1536, 96), 5 + 192);
    QCOMPARE(r.size(), 197);
    const QByteArray image = r.mid(3, 192);
    QCOMPARE(image, sim.imageBytes(1536, 96, true));
    QCOMPARE(image.mid(0, 5), QByteArray("777\r\0", 5));
    QCOMPARE(image.mid(64, 7), QByteArray("ODOR-K\0", 7));
    QCOMPARE(image.mid(128, 4), QByteArray("5.1\0", 4));
    sim.setSerial("77");
    QCOMPARE(sim.serial(), QByteArray("77"));
    // Setting a shorter serial zeroes the rest of the field, so the former third '7' is gone.
    QCOMPARE(m.exchange(read3(1, 1536, 2), 9).mid(3, 4), QByteArray("77\0\0", 4));
    // Block 11: three times as 32-bit numbers, low half first.
    sim.setVersionTimes(0x11223344u, 2, 3);
    const QByteArray v = m.exchange(read3(1, 1664, 6), 17);
    // On the wire, 0x11223344 goes out as 3344 then 1122: the low half first, each half
    // big-endian.
    QCOMPARE(v.mid(3, 4).toHex(), QByteArray("33441122"));
    QCOMPARE(sim.imageBytes(1664, 2).toHex(), QByteArray("44332211"));   // as a little-endian 32-bit value
    // Address discovery: function 3 to address 0 for register 1632.
    sim.setAddress(17);
    // A request to address 0 for register 1632 is answered from the real address 17, with 17 as
    // the register's value.
    const QByteArray d = m.exchange(read3(0, 1632, 1), 7);
    QCOMPARE(d.toHex(' '), frame({17, 3, 2, 0, 17}).toHex(' '));
}

void TestVaxSim::defaultArchivesAreIntactAndSpanSeasons()
{
    ComplexSim sim;
    for (int a = 0; a < ArchiveCount; ++a) {
        const Archive arch = Archive(a);
        const RingState st = sim.ringState(arch);
        QVERIFY(st.number > 0);
        QCOMPARE(int(st.recordSize), ComplexSim::recordSize(arch));
        // State registers: +3 holds the record count and +4 the last index.
        QCOMPARE(sim.reg(ComplexSim::stateRegister(arch) + 3), st.number);
        QCOMPARE(sim.reg(ComplexSim::stateRegister(arch) + 4), st.last);
        bool summer = false, winter = false;
        quint32 newer = 0;
        for (int j = 0; j < st.number; ++j) {
            // Walks backwards from the newest record, wrapping below index 0 to the ring's end.
            const int idx = (st.last - j + st.number) % st.number;
            const QByteArray rec = sim.record(arch, idx);
            QCOMPARE(crc16(rec), quint16(0));
            quint32 t;
            // The first four bytes of a record are its time, read in host byte order.
            std::memcpy(&t, rec.constData(), 4);
            if (j == 0)
                QCOMPARE(t, st.lastTime);
            else
                QVERIFY2(t < newer, "records are time-ordered around the ring");
            newer = t;
            // Months are taken in UTC. May to September counts as summer, December to February as
            // winter.
            const int month = QDateTime::fromSecsSinceEpoch(t, Qt::UTC).date().month();
            summer |= month >= 5 && month <= 9;
            winter |= month == 12 || month <= 2;
        }
        QVERIFY2(summer && winter, qPrintable(QString("archive %1").arg(a)));
    }
}

void TestVaxSim::ringsConfigureAndAppend()
{
    ComplexSim sim;
    const quint32 t0 = 1700000000u - 1700000000u % 3600;
    // Wrapped ring of 100, newest at 5.
    sim.configureRing(Archive::Hourly, 100, 5, t0);
    auto timeAt = [&](Archive a, int i) {
        quint32 t;
        std::memcpy(&t, sim.record(a, i).constData(), 4);
        return t;
    };
    QCOMPARE(timeAt(Archive::Hourly, 5), t0);
    QCOMPARE(timeAt(Archive::Hourly, 0), t0 - 5 * 3600);
    QCOMPARE(timeAt(Archive::Hourly, 99), t0 - 6 * 3600);
    QCOMPARE(timeAt(Archive::Hourly, 6), t0 - 99 * 3600);
    // Two generated hourly records move the last index from 5 to 7 and the last time to t0 + 2 h;
    // the count stays 100.
    sim.appendGenerated(Archive::Hourly, 2);
    RingState st = sim.ringState(Archive::Hourly);
    QCOMPARE(int(st.number), 100);
    QCOMPARE(int(st.last), 7);
    QCOMPARE(st.lastTime, t0 + 2 * 3600);
    QCOMPARE(timeAt(Archive::Hourly, 7), t0 + 2 * 3600);
    // The hourly state block starts at 2000, so 2005..2006 hold the last time.
    QCOMPARE(sim.reg32(2005), st.lastTime);

    // A ring still filling grows with appends and then wraps.
    sim.configureRing(Archive::Sessions, 3, 2, 1700000000u, 4);
    QCOMPARE(int(sim.ringState(Archive::Sessions).number), 3);
    sim.appendRecord(Archive::Sessions, ComplexSim::makeSessRecord(1700003600u, 1.0f, 2.0f, 512));
    st = sim.ringState(Archive::Sessions);
    QCOMPARE(int(st.number), 4);
    QCOMPARE(int(st.last), 3);
    sim.appendRecord(Archive::Sessions, ComplexSim::makeSessRecord(1700007200u, 1.0f, 2.0f, 768));
    st = sim.ringState(Archive::Sessions);
    QCOMPARE(int(st.number), 4);
    QCOMPARE(int(st.last), 0);
    QCOMPARE(st.lastTime, 1700007200u);

    // An empty archive.
    sim.configureRing(Archive::Diagnostics, 0, 0);
    // Diagnostics' state block starts at 2021; its count register reads 0 for an empty ring.
    QCOMPARE(sim.reg(2021 + 3), quint16(0));
}

// mbpoll [options] device [values]: reads, or writes the values by function 16.
static QVector<quint16> runMbpoll(const QString& device, const QStringList& options, const QStringList& values,
                                  int* exitCode)
{
    QProcess p;
    // RTU at 19200 baud, no parity, slave 1, 16-bit holding registers (-t 4), one poll only (-1).
    QStringList args {"-m", "rtu", "-a", "1", "-b", "19200", "-P", "none", "-t", "4", "-1"};
    args << options << device << values;
    p.start("mbpoll", args);
    p.waitForFinished(20000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    QVector<quint16> read;
    // Value lines look like "[1059]: 123"; only the decimal value is kept, in output order.
    static const QRegularExpression line(R"(^\[(\d+)\]:\s+(\d+))");
    for (const QByteArray& l : p.readAllStandardOutput().split('\n')) {
        const auto m = line.match(QString::fromLatin1(l));
        if (m.hasMatch())
            read.append(quint16(m.captured(2).toUInt()));
    }
    return read;
}

void TestVaxSim::mbpollReadsStatusBlock()
{
    if (QStandardPaths::findExecutable("mbpoll").isEmpty())
        QSKIP("mbpoll is not installed");
    ComplexSim sim;
    sim.setFlag('A', 0, true);
    sim.setFlag('X', 3, true);
    sim.setOperatingMode(ComplexSim::Mode::Drip);
    QVERIFY(sim.start());
    int rc = 0;
    // mbpoll numbers registers from 1, so reference 1059 is register 1058, as the request log
    // confirms.
    const QVector<quint16> v = runMbpoll(sim.devicePath(), {"-r", "1059", "-c", "18"}, {}, &rc);
    QCOMPARE(rc, 0);
    QCOMPARE(v.size(), 18);
    for (int i = 0; i < 18; ++i) {
        // Indexes 12 and 13 are the clock registers 1070..1071, which tick between the read and
        // the comparison.
        if (i == 12 || i == 13)
            continue;   // the clock runs
        QCOMPARE(v[i], sim.reg(quint16(1058 + i)));
    }
    // Index 6 is register 1064, the low half of the A flags; bit 0 was set.
    QCOMPARE(v[6], quint16(1));       // flags A, bit 0 (low half first)
    QCOMPARE(v[16], quint16(0x40));   // flags C, drip
    const quint32 clock = quint32(v[12]) | (quint32(v[13]) << 16);
    QVERIFY(qAbs(qint64(clock) - qint64(sim.statusWord(6))) <= 3);
    QVERIFY(sim.slave().waitForRequests(1, 1000));
    QCOMPARE(sim.slave().requestLog().at(0).address, 1058u);
}

void TestVaxSim::mbpollWritesRegisters()
{
    if (QStandardPaths::findExecutable("mbpoll").isEmpty())
        QSKIP("mbpoll is not installed");
    ComplexSim sim;
    QVERIFY(sim.start());
    int rc = 0;
    // Norm = 20.0 (0x41A00000, low half first) by function 16.
    runMbpoll(sim.devicePath(), {"-r", "1053"}, {"0", "16800"}, &rc);
    QCOMPARE(rc, 0);
    QCOMPARE(sim.setting(0), 20.0f);
    // A read-only register is refused and stays unchanged.
    const quint16 before = sim.reg(1060);
    runMbpoll(sim.devicePath(), {"-r", "1061"}, {"5", "6"}, &rc);
    // The simulator answers a write to read-only 1060 with an exception, and mbpoll then exits
    // non-zero.
    QVERIFY(rc != 0);
    QCOMPARE(sim.reg(1060), before);
}

void TestVaxSim::commandLineProgram()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("port");
    QProcess p;
    p.start(VAXSIM_BIN, {"--link", link, "--address", "5", "--serial", "777", "--clock-offset", "-120"});
    QVERIFY(p.waitForStarted(5000));
    // The program prints its pty path as its first line once it is ready.
    QTRY_VERIFY_WITH_TIMEOUT(p.canReadLine(), 10000);
    const QString path = QString::fromLocal8Bit(p.readLine()).trimmed();
    QVERIFY(path.startsWith("/dev/"));
    QCOMPARE(QFileInfo(link).symLinkTarget(), path);
    {
        RawMaster m(link);
        // The program was started with --address 5, so a request to address 1 goes unanswered.
        QVERIFY(m.exchange(read3(1, 1536, 2), -1, 300).isEmpty());   // not its address
        const QByteArray r = m.exchange(read3(5, 1536, 2), 9);
        QCOMPARE(r.mid(3, 4), QByteArray("777\0", 4));
        const QByteArray c = m.exchange(read3(5, 1070, 2), 9);
        const qint64 clock = qint64(quint32(be16(c, 3)) | (quint32(be16(c, 5)) << 16));
        QVERIFY(qAbs(clock - (ComplexSim::pcStandardTime() - 120)) <= 3);
    }
    // Terminating it must end it normally with code 0 and remove the link it made.
    p.terminate();
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());

    // A stale link of an earlier run is replaced; a file that is no link is
    // never touched (the start fails instead).
    QVERIFY(QFile::link(QStringLiteral("/nonexistent/pts"), link));
    ComplexSim again;
    QVERIFY(again.start(link));
    QCOMPARE(QFileInfo(link).symLinkTarget(), again.slavePath());
    again.stop();
    QVERIFY(!QFileInfo(link).isSymLink());
    {
        QFile f(link);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write("keep"), qint64(4));
    }
    // A regular file at the link path makes the start fail, and its contents stay "keep".
    QVERIFY(!again.start(link));
    QFile f(link);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep"));
}

// The tests need no GUI, so the guiless test main is used.
QTEST_GUILESS_MAIN(TestVaxSim)
#include "tst_vaxsim.moc"
