// The master against a slave the project did not write: Qt's
// QModbusRtuSerialServer answering functions 3 and 16 on a pseudo-terminal.
// Two pseudo-terminals are joined back to back, so each side opens a device path.
#include "modbusbox.h"
#include "ptypair.h"
#include "../rtupeer.h"

#include <QModbusRtuSerialServer>
#include <QtTest>

#include <atomic>
#include <thread>

// Drives the project's Modbus master against Qt's RTU server, so replies come from code outside
// the project.
class TstModbusBoxQt : public QObject {
    Q_OBJECT
private slots:
    void qtServerAnswersFunctions3And16()
    {
        sim::PtyPair serverSide, masterSide;
        QVERIFY(serverSide.open());
        QVERIFY(masterSide.open());
        rtupeer::Bridge bridge;
        // Joins the two pseudo-terminals' master ends, so the server and the master each open a
        // slave path as if they shared one line.
        QVERIFY(bridge.start(serverSide.masterFd(), masterSide.masterFd()));

        QModbusRtuSerialServer server;
        rtupeer::setLine(server, serverSide.slavePath());
        QModbusDataUnitMap map;
        // Holding registers 0 to 39 only; a request reaching past 39 gets exception 2.
        map.insert(QModbusDataUnit::HoldingRegisters, { QModbusDataUnit::HoldingRegisters, 0, 40 });
        server.setMap(map);
        server.setServerAddress(1);
        // Register i holds 0x1000 + i, so reading 5 registers from 2 yields 0x1002 to 0x1006.
        for (int i = 0; i < 40; ++i)
            server.setData(QModbusDataUnit::HoldingRegisters, quint16(i), quint16(0x1000 + i));
        QVERIFY2(server.connectDevice(), qPrintable(server.errorString()));

        modbusbox box;
        box.baud = 19200;
        box.replyTimeout = 1000;
        box.byteTimeout = 100;
        box.handle = OpenComDevice(masterSide.slavePath().toStdString(), 19200, 8, 0, 0, 64000, 64000, 1, 0);
        QVERIFY(box.handle);

        // The master blocks its thread; the server needs this thread's event loop.
        std::atomic<bool> finished { false };
        ModbusResult read1, write, read2, bad;
        // Order matters: the write to 10 to 12 comes before reading 9 to 13, which must show the
        // written values between the untouched 0x1009 and 0x100D.
        std::thread master([&] {
            box.ReadRegisters(2, 5, read1);
            const uint16_t values[3] = { 0xBEEF, 0x0102, 0xFFFF };
            box.WriteRegisters(10, 3, values, write);
            box.ReadRegisters(9, 5, read2);
            // 38 + 5 reaches register 42, past the 40 in the map.
            box.ReadRegisters(38, 5, bad);   // beyond the map: exception 2
            finished = true;
        });
        // Polls while spinning this thread's event loop, which lets the server answer; fails after
        // 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(finished.load(), 30000);
        // Joined before any result is checked, since the thread fills them.
        master.join();
        CloseComPort(box.handle);

        QVERIFY2(read1.ok(), qPrintable(read1.errorText));
        QCOMPARE(read1.regs, (std::vector<uint16_t> { 0x1002, 0x1003, 0x1004, 0x1005, 0x1006 }));
        QVERIFY2(write.ok(), qPrintable(write.errorText));
        quint16 v = 0;
        // The write is checked in the server's own map as well as by reading it back.
        QVERIFY(server.data(QModbusDataUnit::HoldingRegisters, 10, &v));
        QCOMPARE(v, quint16(0xBEEF));
        QVERIFY(server.data(QModbusDataUnit::HoldingRegisters, 12, &v));
        QCOMPARE(v, quint16(0xFFFF));
        QVERIFY2(read2.ok(), qPrintable(read2.errorText));
        QCOMPARE(read2.regs, (std::vector<uint16_t> { 0x1009, 0xBEEF, 0x0102, 0xFFFF, 0x100D }));
        QCOMPARE(bad.code, 2);
        QCOMPARE(bad.errorText, QStringLiteral("Команда чтения не выполнена. Адрес данных, указанный в запросе недоступен"));
        server.disconnectDevice();
    }
};

QTEST_GUILESS_MAIN(TstModbusBoxQt)
#include "tst_modbusbox_qt.moc"
