// The simulated loading-post controller, seen from a Modbus master: register
// map, start/stop, run totals and session ring, tag entry read back
// pair-swapped; and the command-line program driven through standard input.
#include "comport.h"
#include "modbusbox.h"
#include "postsim.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

namespace {

// A Modbus master on the simulator's device at 19200 baud, with short reply and byte times so a
// missing reply fails quickly.
struct Master {
    // A loading post's link: strict reply header, pause after each attempt.
    modbusbox link{LinkOptions{false, true, true, false}};
    explicit Master(const QString& dev)
    {
        link.handle = OpenComDevice(dev.toStdString(), 19200, 8, 0, 0, 64000, 64000, 1, 0);
        link.baud = 19200;
        link.replyTimeout = 500;
        link.byteTimeout = 50;
        link.retries = 1;
    }
    ~Master() { link.ClosePort(); }
    // Two registers, low word first; 0xFFFFFFFF on failure, so a check expecting a clear bit then
    // fails.
    quint32 u32(quint16 reg)
    {
        ModbusResult r;
        if (!link.ReadRegisters(reg, 2, r))
            return 0xFFFFFFFF;
        return quint32(r.regs[0]) | (quint32(r.regs[1]) << 16);
    }
    bool write32(quint16 reg, quint32 v)
    {
        ModbusResult r;
        // Written low word first, as u32() reads it.
        return link.WriteRegisters(reg, {quint16(v & 0xFFFF), quint16(v >> 16)}, r);
    }
    // Newest record of an archive whose state block starts at stateReg.
    QByteArray newest(quint16 stateReg, int* code = nullptr)
    {
        ModbusResult st;
        if (!link.ReadRegisters(stateReg, 7, st))
            return {};
        const quint32 base = quint32(st.regs[0]) | (quint32(st.regs[1]) << 16);
        const int size = st.regs[2], newest = st.regs[4];
        ModbusResult rec;
        const bool ok = link.ReadRecord(base + quint32(size / 2 * newest), quint16(size / 2), rec);
        // The code is reported even when the read fails, e.g. 2 for an unavailable archive.
        if (code)
            *code = rec.code;
        return ok ? rec.data : QByteArray();
    }
};

// memcpy reads four bytes from any offset in host byte order without an unaligned access.
quint32 le32(const QByteArray& b, int at)
{
    quint32 v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}
float lef(const QByteArray& b, int at)
{
    float v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

} // namespace

class TstPostSim : public QObject {
    Q_OBJECT
private slots:
    void registerMapAndRun();
    void twoSimulatorsAtOnce();
    void commandLineProgram();
};

void TstPostSim::registerMapAndRun()
{
    sim::PostSim s;
    QVERIFY(s.start());
    Master m(s.devicePath());
    ModbusResult id;
    // Raw copy keeps each register's low byte first, which spells the identification text.
    QVERIFY(m.link.ReadRegisters(1536, 96, id, modbusbox::Copy::Raw));
    QByteArray text;
    for (quint16 r : id.regs) {
        text.append(char(r & 0xFF));
        text.append(char(r >> 8));
    }
    QCOMPARE(text.left(7), QByteArray("PS-0001"));
    QCOMPARE(text.mid(64, 8), QByteArray("PostOdor"));
    QCOMPARE(text.mid(128, 5), QByteArray("3.1.7"));

    // The status word; the checks below take bit 4 as idle and bit 22 as readiness.
    const quint16 w8 = 1058 + 16;
    QCOMPARE(m.u32(w8) & ((1u << 4) | (1u << 22)), 1u << 4);        // idle, no readiness
    // The write itself succeeds, but without readiness no run starts.
    QVERIFY(m.write32(1110, 1));                                    // no readiness: no run
    QVERIFY(!s.running());
    s.setReadiness(true);
    s.setSemiAuto(true);
    QCOMPARE(m.u32(w8) & ((1u << 4) | (1u << 5) | (1u << 22)), (1u << 4) | (1u << 5) | (1u << 22));
    QVERIFY(m.write32(1110, 1));
    QVERIFY(s.running());
    QCOMPARE(m.u32(w8) & (1u << 4), 0u);
    QTRY_VERIFY_WITH_TIMEOUT(s.totalVgas() > 0.0f, 3000);           // totals grow during a run
    QVERIFY(m.write32(1110, 0));                                    // stop ends the run
    QVERIFY(!s.running());
    // The end record of the session archive: 16 bytes, value 512 at bytes 12-13, total at bytes
    // 4-7; a CRC over the record including its own CRC bytes gives 0.
    const QByteArray end = m.newest(2042);
    QCOMPARE(end.size(), 16);
    QCOMPARE(int(quint8(end[12]) | (quint8(end[13]) << 8)), 512);
    QCOMPARE(lef(end, 4), s.totalVgas());
    QCOMPARE(modbusbox::Crc16(reinterpret_cast<const uint8_t*>(end.constData()), 16), 0);
    QCOMPARE(s.sessionRecords().front().ev, quint16(768));

    // Tag entry: key and text as registers; read back pair-swapped.
    std::vector<uint16_t> regs(13, 0);
    // The key goes low word first (0x12345678), then the plate two characters per register, low
    // byte first; the rest stays zero.
    regs[0] = 0x5678;
    regs[1] = 0x1234;
    const QByteArray plate = "AB123C";
    for (int i = 0; i < plate.size(); i += 2)
        regs[size_t(2 + i / 2)] = quint16(quint8(plate[i]) | (quint8(plate[i + 1]) << 8));
    ModbusResult wr;
    QVERIFY(m.link.WriteRegisters(1500, regs, wr));
    const QByteArray tag = m.newest(2035);
    QCOMPARE(tag.size(), 32);
    // Each character pair comes back swapped: "AB123C" reads "BA21C3"; the record time is at bytes
    // 0-3.
    QCOMPARE(tag.mid(8, 6), QByteArray("BA21C3"));
    QCOMPARE(s.tagRecords().back().key, 0x12345678u);
    QCOMPARE(s.tagRecords().back().text, plate);
    QCOMPARE(le32(tag, 0), s.tagRecords().back().time);

    // Rate and flow.
    s.setFlow(3.5f);
    ModbusResult mode;
    QVERIFY(m.link.ReadRegisters(1100, 10, mode));
    float flow;
    // The flow is a float in registers 1100-1101, low word first.
    const quint32 fv = quint32(mode.regs[0]) | (quint32(mode.regs[1]) << 16);
    std::memcpy(&flow, &fv, 4);
    QCOMPARE(flow, 3.5f);
    s.setArchiveUnavailable(sim::PostSim::Tags, true);
    int code = 0;
    // With the tag archive unavailable the record read fails with code 2 and newest() gives an
    // empty result.
    QVERIFY(m.newest(2035, &code).isEmpty());
    QCOMPARE(code, 2);
}

void TstPostSim::twoSimulatorsAtOnce()
{
    sim::PostSim::Config c2;
    // The second simulator answers only address 2, so its master must address 2 as well.
    c2.address = 2;
    sim::PostSim a, b(c2);
    QVERIFY(a.start());
    QVERIFY(b.start());
    Master ma(a.devicePath()), mb(b.devicePath());
    mb.link.slaveAddress = 2;
    a.setReadiness(true);
    QCOMPARE(ma.u32(1074) & (1u << 22), 1u << 22);
    QCOMPARE(mb.u32(1074) & (1u << 22), 0u);
    QVERIFY(ma.write32(1110, 1));
    QVERIFY(a.running());
    QVERIFY(!b.running());
    // Only a records sessions; b, never started, has none.
    QVERIFY(a.finishRun(1, 2));
    QCOMPARE(int(a.sessionRecords().size()), 2);
    QCOMPARE(int(b.sessionRecords().size()), 0);
}

void TstPostSim::commandLineProgram()
{
    // POSTSIM_EXE is defined by the build; the link is created inside a temporary folder, and the
    // test waits for it to appear.
    const QString exe = QStringLiteral(POSTSIM_EXE);
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("COM1"));
    QProcess p;
    p.start(exe, {QStringLiteral("--link"), link, QStringLiteral("--no-ready"), QStringLiteral("--auto-finish"),
                  QStringLiteral("0")});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(link), 5000);
    {
        Master m(link);
        QCOMPARE(m.u32(1074) & (1u << 22), 0u);
        // Commands go to the program's standard input and take effect later, hence the polling
        // checks.
        p.write("ready 1\n");
        QTRY_COMPARE_WITH_TIMEOUT(m.u32(1074) & (1u << 22), 1u << 22, 3000);
        QVERIFY(m.write32(1110, 1));
        QCOMPARE(m.u32(1074) & (1u << 4), 0u);
        p.write("finish 5 0.5\n");
        QTRY_COMPARE_WITH_TIMEOUT(m.u32(1074) & (1u << 4), 1u << 4, 3000);
        const QByteArray end = m.newest(2042);
        QCOMPARE(int(quint8(end[12]) | (quint8(end[13]) << 8)), 512);
        QVERIFY(lef(end, 4) >= 5.0f);
        p.write("diag 16705 9\n");
        QTRY_VERIFY_WITH_TIMEOUT(m.newest(2021).size() == 12, 3000);
        QCOMPARE(le32(m.newest(2021), 4), 16705u);
    }
    p.write("quit\n");
    // Closing the channel gives end of input as well; the program must then end with exit code 0.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitCode(), 0);
}

QTEST_MAIN(TstPostSim)
#include "tst_postsim.moc"
