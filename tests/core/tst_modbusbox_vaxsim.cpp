// The master against the simulated odorization-complex controller: status
// block, identification text copied raw, an archive record with its checksum,
// address discovery, and fault switches counted in the controller's request log.
#include "modbusbox.h"
#include "vaxsim.h"

#include <QtTest>

Q_DECLARE_METATYPE(LinkOptions)

class TstModbusBoxVaxsim : public QObject {
    Q_OBJECT

    static void setUp(modbusbox& box, const sim::ComplexSim& c)
    {
        box.baud = 19200;
        box.replyTimeout = 300;
        box.byteTimeout = 50;
        box.retries = 2;
        box.handle = OpenComDevice(c.devicePath().toStdString(), 19200, 8, 0, 0, 64000, 64000, 1, 0);
    }

private slots:
    void readsTheController()
    {
        sim::ComplexSim c;
        QVERIFY(c.start());
        c.setSerial("777");
        modbusbox box;
        setUp(box, c);
        QVERIFY(box.handle);

        ModbusResult st;
        QVERIFY2(box.ReadRegisters(sim::ComplexSim::RegStatus, 18, st), qPrintable(st.errorText));
        const quint32 clock = quint32(st.regs[12]) | (quint32(st.regs[13]) << 16);   // low half first
        QVERIFY(qAbs(qint64(clock) - qint64(c.controllerTime())) <= 2);

        ModbusResult id;
        QVERIFY(box.ReadRegisters(sim::ComplexSim::RegSerial, 32, id, modbusbox::Copy::Raw));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(id.regs.data()), 3), QByteArray("777"));
        QVERIFY(id.data.startsWith("777"));

        const sim::RingState hour = c.ringState(sim::Archive::Hourly);
        QVERIFY(hour.number > 0);
        ModbusResult rec;
        const quint32 at = hour.base + quint32(hour.last) * hour.recordSize / 2;
        QVERIFY2(box.ReadRecord(at, uint16_t(hour.recordSize / 2), rec), qPrintable(rec.errorText));
        QCOMPARE(rec.data, c.record(sim::Archive::Hourly, hour.last));
        QCOMPARE(modbusbox::Crc16(reinterpret_cast<const uint8_t*>(rec.data.constData()), uint16_t(rec.data.size())),
                 uint16_t(0));

        // An unmapped register answers exception 2.
        ModbusResult bad;
        QVERIFY(!box.ReadRegisters(9000, 1, bad));
        QCOMPARE(bad.code, 2);
        CloseComPort(box.handle);
    }

    void discovery()
    {
        sim::ComplexSim c;
        QVERIFY(c.start());
        c.setAddress(17);
        modbusbox box;
        setUp(box, c);
        box.slaveAddress = 0;
        ModbusResult r;
        QVERIFY2(box.ReadRegisters(sim::ComplexSim::RegAddress, 2, r), qPrintable(r.errorText));
        QCOMPARE(box.slaveAddress, uint8_t(17));
        QVERIFY(box.ReadRegisters(sim::ComplexSim::RegStatus, 18, r));
        CloseComPort(box.handle);
    }

    // Both option sets the programs use against the same faults: noise is
    // skipped by the service console's reply search and ends the attempt of a
    // loading post's link (strict reply header, pause after each attempt).
    void noiseAndRetries_data()
    {
        QTest::addColumn<LinkOptions>("options");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("attempts");
        QTest::newRow("vaxol22") << LinkOptions{true, false, false, true} << 0 << 1;
        QTest::newRow("loaddesk") << LinkOptions{false, true, true, false} << 21 << 2;
    }
    void noiseAndRetries()
    {
        QFETCH(LinkOptions, options);
        QFETCH(int, code);
        QFETCH(int, attempts);
        sim::ComplexSim c;
        QVERIFY(c.start());
        sim::SlaveFaults f;
        f.noise = true;
        c.slave().setFaults(f);
        modbusbox box{options};
        setUp(box, c);
        box.pause = 30;
        ModbusResult r;
        box.ReadRegisters(sim::ComplexSim::RegStatus, 18, r);
        QCOMPARE(r.code, code);
        QCOMPARE(r.attempts, attempts);
        QVERIFY(c.slave().waitForRequests(attempts, 5000));
        QCOMPARE(c.slave().requestCount(), attempts);
        CloseComPort(box.handle);
    }
};

QTEST_GUILESS_MAIN(TstModbusBoxVaxsim)
#include "tst_modbusbox_vaxsim.moc"
