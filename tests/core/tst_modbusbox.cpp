// Modbus RTU master: frames, texts, and the exchange against a simulated slave
// on a pseudo-terminal, with both option sets the programs use (the service
// console's and the loading posts').
#include "modbusbox.h"
#include "modbusslave.h"
#include "ptypair.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace std::chrono;
using Clock = steady_clock;
Q_DECLARE_METATYPE(LinkOptions)

namespace {

QByteArray hex(const char* s) { return QByteArray::fromHex(QByteArray(s)); }

// The service console's link: write time-outs at every attempt, the reply
// searched for among foreign bytes, no pause, the exchange log.
const LinkOptions kSearch{true, false, false, true};
// A loading post's link: the reply must start with address and function, a
// pause after every written attempt, no exchange log.
const LinkOptions kStrict{false, true, true, false};

// A clock that stands still but for the link's waits, which move it on at once.
struct VirtualClock : LinkClock {
    clock::time_point t {};
    bool spun = false;
    clock::time_point now() override { return t; }
    void sleepFor(clock::duration d) override
    {
        if (d > clock::duration::zero())
            t += d;
    }
    void sleepUntil(clock::time_point until) override { t = std::max(t, until); }
    void spinUntil(clock::time_point until) override
    {
        spun = true;
        t = std::max(t, until);
    }
};

// A slave with registers 100..119 (writable), 1632..1633, and a record area at
// word 0x100, on a fresh pseudo-terminal; the master opened on its other side.
// An answering slave is never taken for a silent one on a loaded machine;
// the tests of a slave that stays silent wait the short time out.
constexpr uint32_t kAnswerWaitMs = 3000;
constexpr uint32_t kSilenceWaitMs = 300;

// The slave's fault switches the table of faults() uses.
enum Fault { None, Silent, Late, LateInside, Gap, Cut, BadCrc, BadCount, Exception2, Exception11,
             Foreign, Noise, SecondAttempt, Length255 };

struct Rig {
    sim::PtyPair pty;
    sim::RegisterImage map;
    sim::ModbusSlave slave;
    std::unique_ptr<modbusbox> box;
    QByteArray records;

    explicit Rig(const LinkOptions& options, int retries = 2)
    {
        map.addRange(100, 20, true);
        for (int i = 0; i < 20; ++i)
            map.setReg(quint16(100 + i), quint16(0x2000 + 0x0101 * i));
        map.addRange(1632, 2, false);
        for (int i = 0; i < 64; ++i)
            records.append(char(0x40 + i));
        map.setRecordArea(0x100, records);
        slave.setRegisterMap(&map);
        box = std::make_unique<modbusbox>(options);
        box->baud = 19200;
        box->replyTimeout = kAnswerWaitMs;
        box->byteTimeout = 50;
        box->retries = uint8_t(retries);
        // A link that pauses sleeps after each attempt before purging, so a
        // reply that comes late is thrown away whole.
        box->pause = options.pauseAfterAttempt ? 30 : 0;
    }
    bool start()
    {
        if (!pty.open() || !slave.start(pty.masterFd()))
            return false;
        box->handle = OpenComDevice(pty.slavePath().toStdString(), 19200, 8, 0, 0, 64000, 64000, 1, 0);
        return box->handle != nullptr;
    }
    ~Rig()
    {
        slave.stop();
        if (box)
            CloseComPort(box->handle);
    }
};

} // namespace

class TstModbusBox : public QObject {
    Q_OBJECT
private slots:
    void crcAndWords()
    {
        QCOMPARE(modbusbox::Crc16(reinterpret_cast<const uint8_t*>("123456789"), 9), uint16_t(0x4B37));
        uint8_t b[4] = {};
        modbusbox::PutWordBE(b, 0x1234);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(b), 2), hex("1234"));
        QCOMPARE(modbusbox::GetWordBE(b), uint16_t(0x1234));
        modbusbox::PutLongBE(b, 0x01020304);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(b), 4), hex("01020304"));
        QCOMPARE(modbusbox::HexDump(hex("01ab00ff")), QStringLiteral("01 AB 00 FF "));
    }

    void requestFrames()
    {
        QCOMPARE(modbusbox::ReadRequest(1, 0, 1), hex("010300000001840A"));
        const uint16_t values[2] = { 0x1234, 0xABCD };
        const QByteArray w = modbusbox::WriteRequest(1, 0x10, values, 2);
        QCOMPARE(w.left(11), hex("0110001000020412 34ABCD"));
        QCOMPARE(w.size(), 2 * 2 + 9);
        QCOMPARE(sim::crc16(w), quint16(0));   // checked by the simulator's own CRC
        const QByteArray r = modbusbox::RecordRequest(1, 0x00010203, 0x11);
        QCOMPARE(r.left(10), hex("0114070400010203 0011"));
        QCOMPARE(r.size(), 12);
        QCOMPARE(sim::crc16(r), quint16(0));
    }

    void rtsHold()
    {
        // 8N1, 8 bytes: 8 x 9 / 1200 s = 60 ms whatever the baud.
        QVERIFY(abs(modbusbox::RtsHold(8, 0, 0, 8) - 60ms) < 10us);
        QVERIFY(abs(modbusbox::RtsHold(8, 1, 2, 8) - 82500us) < 10us);
        QVERIFY(abs(modbusbox::RtsHold(8, 0, 0, 13) - 93333us) < 10us);   // 8 x 14 / 1200 s
    }

    void errorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("function");
        QTest::addColumn<QString>("text");
        QTest::newRow("done") << 0 << 3 << "Команда выполнена";
        QTest::newRow("exception 2") << 2 << 3 << "Команда чтения не выполнена. Адрес данных, указанный в запросе недоступен";
        QTest::newRow("exception 8") << 8 << 20 << "Команда чтения не выполнена. Ошибка паритета при попытке чтения расширенной памяти";
        QTest::newRow("port") << 20 << 16 << "Команда записи не выполнена. СОМ-порт недоступен";
        QTest::newRow("write") << 23 << 16 << "Команда записи не выполнена. Не выполнена запись в СОМ-порт";
        QTest::newRow("no reply") << 21 << 3 << "Команда чтения не выполнена. Устройство не отвечает";
        QTest::newRow("short") << 25 << 20 << "Команда чтения не выполнена. Кол. прочитанных байтов не равно заданному";
        QTest::newRow("crc") << 27 << 3 << "Команда чтения не выполнена. Несовпадение КС ответа контроллера";
        QTest::newRow("abort") << 28 << 3 << "Команда чтения не выполнена. Обмен прерван по признаку завершения работы программы";
        QTest::newRow("data") << 29 << 16 << "Команда записи не выполнена. Несоответствие данных в ответе запрашиваемым данным";
        QTest::newRow("unknown 35") << 35 << 3 << "Команда чтения не выполнена. ?";
        QTest::newRow("unknown 9") << 9 << 16 << "Команда записи не выполнена. ?";
    }
    void errorTexts()
    {
        QFETCH(int, code);
        QFETCH(int, function);
        QFETCH(QString, text);
        QCOMPARE(modbusbox::ErrorText(code, uint8_t(function)), text);
        // "СОМ" is written in Cyrillic letters.
        if (code == 20)
            QVERIFY(text.contains(QString::fromUtf8("\xD0\xA1\xD0\x9E\xD0\x9C")));
    }

    // One row per fault switch: result code and the number of attempts, which
    // the simulator's request log must show as well.
    void faults_data()
    {
        QTest::addColumn<LinkOptions>("options");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("attempts");
        const struct { const char* name; int fault, fn, retries, vaxCode, vaxAttempts, ldCode, ldAttempts; } rows[] = {
            { "clean read", None, 3, 2, 0, 1, 0, 1 },
            { "clean write", None, 16, 2, 0, 1, 0, 1 },
            { "clean record", None, 20, 2, 0, 1, 0, 1 },
            { "silence", Silent, 3, 2, 21, 2, 21, 2 },
            { "silence, retries 0 still tries once", Silent, 3, 0, 21, 1, 21, 1 },
            { "late first byte", Late, 3, 1, 21, 1, 21, 1 },
            { "first byte inside the wait", LateInside, 3, 1, 0, 1, 0, 1 },
            { "gap inside reply", Gap, 3, 1, 25, 1, 25, 1 },
            { "cut reply", Cut, 3, 2, 25, 2, 25, 2 },
            { "cut record reply", Cut, 20, 2, 25, 2, 25, 2 },
            { "wrong crc", BadCrc, 3, 2, 27, 2, 27, 2 },
            { "wrong byte count", BadCount, 3, 2, 29, 1, 29, 1 },
            { "wrong echo", BadCount, 16, 2, 29, 1, 29, 1 },
            { "wrong sub-length", BadCount, 20, 2, 29, 1, 29, 1 },
            { "exception 2", Exception2, 3, 2, 2, 2, 2, 2 },
            { "exception 2 on record", Exception2, 20, 1, 2, 1, 2, 1 },
            { "exception 11 kept", Exception11, 16, 1, 11, 1, 11, 1 },
            { "foreign function", Foreign, 3, 2, 21, 2, 21, 2 },
            { "noise before reply", Noise, 3, 2, 0, 1, 21, 2 },
            { "answer on 2nd attempt", SecondAttempt, 3, 2, 0, 2, 0, 2 },
            { "length byte 255", Length255, 3, 2, 27, 2, 27, 2 },
            { "length byte 255 on record", Length255, 20, 1, 27, 1, 27, 1 },
        };
        for (const auto& r : rows) {
            QTest::addRow("vaxol22: %s", r.name) << kSearch << r.fault << r.fn << r.retries << r.vaxCode << r.vaxAttempts;
            QTest::addRow("loaddesk: %s", r.name) << kStrict << r.fault << r.fn << r.retries << r.ldCode << r.ldAttempts;
        }
    }
    void faults()
    {
        QFETCH(LinkOptions, options);
        QFETCH(int, fault);
        QFETCH(int, function);
        QFETCH(int, retries);
        QFETCH(int, code);
        QFETCH(int, attempts);
        Rig rig(options, retries);
        sim::SlaveFaults f;
        switch (fault) {
        case Silent: f.silent = true; break;
        // A first read waits 1000 ms x 1 byte + its constant (Win32 total
        // time-out), so "late" means later than that.
        case Late: f.firstByteDelayMs = 1800; break;
        case LateInside: f.firstByteDelayMs = 150; break;
        case Gap: f.gapAfterBytes = 4; f.gapMs = 250; break;
        case Cut: f.cutLastBytes = 1; break;
        case BadCrc: f.badCrc = true; break;
        case BadCount: f.badCountOrEcho = true; break;
        case Exception2: f.forcedException = 2; break;
        case Exception11: f.forcedException = 11; break;
        case Foreign: f.foreignFunction = 4; break;
        case Noise: f.noise = true; break;
        case SecondAttempt: f.answerOnAttempt = 2; break;
        case Length255: f.lengthByte255 = true; break;
        default: break;
        }
        rig.slave.setFaults(f);
        if (fault == Silent || fault == Late || fault == Foreign || fault == SecondAttempt)
            rig.box->replyTimeout = kSilenceWaitMs;   // an attempt that gets no reply of its own
        QVERIFY(rig.start());

        ModbusResult res;
        bool ok = false;
        const uint16_t values[3] = { 0x0A0B, 0x0C0D, 0x0E0F };
        if (function == 3)
            ok = rig.box->ReadRegisters(100, 4, res);
        else if (function == 16)
            ok = rig.box->WriteRegisters(102, 3, values, res);
        else
            ok = rig.box->ReadRecord(0x100 + 2, 5, res);

        QCOMPARE(res.code, code);
        QCOMPARE(ok, code == 0);
        QCOMPARE(res.attempts, attempts);
        QCOMPARE(res.function, uint8_t(function));
        QCOMPARE(res.errorText, modbusbox::ErrorText(code, uint8_t(function)));
        QCOMPARE(rig.box->ResultCode(), code);
        QVERIFY(rig.slave.waitForRequests(attempts, 5000));
        QCOMPARE(rig.slave.requestCount(), attempts);
        for (const sim::SlaveRequest& r : rig.slave.requestLog())
            QCOMPARE(int(r.function), function);
        if (ok && function == 3) {
            QCOMPARE(res.regs, (std::vector<uint16_t> { 0x2000, 0x2101, 0x2202, 0x2303 }));
            QCOMPARE(res.data, hex("2000210122022303"));
        }
        if (ok && function == 16) {
            QCOMPARE(rig.map.reg(102), quint16(0x0A0B));
            QCOMPARE(rig.map.reg(104), quint16(0x0E0F));
            QVERIFY(res.regs.empty());
        }
        if (ok && function == 20) {
            QCOMPARE(res.data, rig.records.mid(4, 10));
            QCOMPARE(res.regs.size(), size_t(5));
            QCOMPARE(res.regs[0], uint16_t(0x44 | (0x45 << 8)));   // bytes in arrival order
        }
        if (!ok)
            QVERIFY(res.regs.empty());
    }

    void rawCopy()
    {
        Rig rig(kSearch);
        rig.map.setReg(100, 0x4142);   // "AB" on the wire
        QVERIFY(rig.start());
        ModbusResult v, r, d;
        QVERIFY(rig.box->ReadRegisters(100, 1, v, modbusbox::Copy::Values));
        QVERIFY(rig.box->ReadRegisters(100, 1, r, modbusbox::Copy::Raw));
        rig.box->RawCopy = true;
        QVERIFY(rig.box->ReadRegisters(100, 1, d));
        QCOMPARE(v.regs[0], uint16_t(0x4142));
        QCOMPARE(r.regs[0], uint16_t(0x4241));
        QCOMPARE(d.regs[0], uint16_t(0x4241));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(r.regs.data()), 2), QByteArray("AB"));
        QCOMPARE(rig.box->Reg(0), uint16_t(0x4241));
    }

    // A request frame as it goes on the wire, and the last-operation accessors.
    void wireFrameAndAccessors()
    {
        Rig rig(kSearch);
        rig.map.addRange(0, 1, false);
        QVERIFY(rig.start());
        QVERIFY(rig.box->ReadRegisters(0, 1));
        QCOMPARE(rig.box->LastResult().request, hex("010300000001840A"));
        QCOMPARE(rig.box->LastFunction(), uint8_t(3));
        QCOMPARE(rig.box->ErrorText(), QStringLiteral("Команда выполнена"));
        QCOMPARE(rig.box->DumpText(), QStringLiteral("00 00 "));
        const auto log = rig.slave.requestLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(int(log[0].function), 3);
        QCOMPARE(int(log[0].address), 0);
        QCOMPARE(int(log[0].count), 1);
    }

    // Counts the frame cannot carry are refused before anything is sent.
    void countLimits()
    {
        Rig rig(kSearch);
        QVERIFY(rig.start());
        ModbusResult res;
        std::vector<uint16_t> many(124, 1);
        QVERIFY(!rig.box->ReadRegisters(100, 126, res));
        QCOMPARE(res.code, 3);
        QVERIFY(!rig.box->ReadRegisters(100, 0, res));
        QVERIFY(!rig.box->WriteRegisters(100, many, res));
        QCOMPARE(res.code, 3);
        // A record reply of 125 registers (257 bytes) would not fit the frame.
        QVERIFY(!rig.box->ReadRecord(0x100, 125, res));
        QCOMPARE(res.code, 3);
        QCOMPARE(rig.slave.requestCount(), 0);
    }

    void addressDiscovery()
    {
        Rig rig(kSearch, 1);
        rig.slave.setSlaveAddress(17);
        rig.slave.setDiscoveryRegister(1632);
        rig.map.setReg(1632, 17);
        QVERIFY(rig.start());
        rig.box->slaveAddress = 0;
        ModbusResult res;
        QVERIFY2(rig.box->ReadRegisters(1632, 2, res), qPrintable(res.errorText));
        QCOMPARE(rig.box->slaveAddress, uint8_t(17));
        QCOMPARE(res.regs[0], uint16_t(17));
        QVERIFY(rig.box->ReadRegisters(100, 1, res));
        QCOMPARE(int(rig.slave.requestLog().last().slave), 17);
        // A plain read to another address is not discovery: nobody answers.
        rig.box->replyTimeout = kSilenceWaitMs;
        rig.box->slaveAddress = 5;
        QVERIFY(!rig.box->ReadRegisters(1632, 2, res));
        QCOMPARE(res.code, 21);
        QCOMPARE(rig.box->slaveAddress, uint8_t(5));
    }

    // No port (null handle, reopen off): the write fails on every attempt.
    void noPort()
    {
        modbusbox box;
        box.replyTimeout = 100;
        ModbusResult res;
        QVERIFY(!box.ReadRegisters(100, 1, res));
        QCOMPARE(res.code, 23);
        QCOMPARE(res.attempts, 2);
    }

    void openPortAndReopen()
    {
        Rig rig(kSearch, 1);
        QVERIFY(rig.pty.open());
        QVERIFY(rig.slave.start(rig.pty.masterFd()));
        qputenv("COM37", rig.pty.slavePath().toLocal8Bit());
        QStringList lines;
        std::mutex m;
        rig.box->logSink = [&](const QString& l) { std::lock_guard<std::mutex> g(m); lines << l; };
        rig.box->ExchangeLogOn = true;
        rig.box->portNumber = 37;
        rig.box->openTimeout = 200;
        QVERIFY(rig.box->OpenPort());
        QVERIFY(rig.box->handle);
        QVERIFY(lines.last().endsWith(QStringLiteral(" - Порт открыт : com37")));
        QVERIFY(rig.box->ReadRegisters(100, 1));
        // A second object cannot open the port in use: code 20 after the open time-out.
        modbusbox other;
        other.portNumber = 37;
        other.openTimeout = 150;
        const auto t0 = Clock::now();
        QVERIFY(!other.OpenPort());
        QVERIFY(Clock::now() - t0 >= 140ms);
        QCOMPARE(other.ResultCode(), 20);
        QVERIFY(!other.handle);
        ModbusResult res;
        other.reopen = true;
        QVERIFY(!other.ReadRegisters(100, 1, res));
        QCOMPARE(res.code, 20);
        QCOMPARE(res.attempts, 0);
        // Reopen mode: each operation opens and closes the port itself.
        rig.box->ClosePort();
        QVERIFY(!rig.box->handle);
        rig.box->reopen = true;
        QVERIFY(rig.box->ReadRegisters(100, 2, res));
        QVERIFY(!rig.box->handle);
        ComHandle h = OpenComPort(37, 19200, 8, 0, 0, 64000, 64000, 1, 0);
        QVERIFY(h);   // nothing left open
        CloseComPort(h);
        qunsetenv("COM37");
    }

    void exchangeLog_data()
    {
        QTest::addColumn<LinkOptions>("options");
        QTest::newRow("vaxol22") << kSearch;
        QTest::newRow("loaddesk") << kStrict;
    }
    void exchangeLog()
    {
        QFETCH(LinkOptions, options);
        Rig rig(options);
        QVERIFY(rig.start());
        QStringList lines;
        std::mutex m;
        rig.box->logSink = [&](const QString& l) { std::lock_guard<std::mutex> g(m); lines << l; };
        rig.box->ExchangeLogOn = false;
        QVERIFY(rig.box->ReadRegisters(100, 2));
        QVERIFY(lines.isEmpty());
        rig.box->ExchangeLogOn = true;
        QVERIFY(rig.box->ReadRegisters(100, 2));
        if (!options.exchangeLog) {
            QVERIFY(lines.isEmpty());
            return;
        }
        QStringList texts;
        static const QRegularExpression stamp(QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d - "));
        for (const QString& l : lines) {
            QVERIFY2(stamp.match(l).hasMatch(), qPrintable(l));
            texts << l.mid(l.indexOf(QStringLiteral(" - ")) + 3);
        }
        const QStringList want = {
            "BaudRate= 19200", "Установлены задержки :", "Чтения : 3000 мсек.", "Разрыв ответа :50 мсек.",
            "DTR установлен", "RTS установлен", "Передано 8 байтов",
            modbusbox::HexDump(modbusbox::ReadRequest(1, 100, 2)), "RTS сброшен", "Принято 4 байтов",
            "20 00 21 01 ",
        };
        QCOMPARE(texts, want);
    }

    void timingProbe()
    {
        Rig rig(kSearch);
        QVERIFY(rig.start());
        ModbusResult res;
        QVERIFY(rig.box->ReadRegisters(100, 18, res));
        QVERIFY(res.timing.valid);
        QCOMPARE(res.timing.rtsHold, modbusbox::RtsHold(8, 0, 0, 8));
        QVERIFY(res.timing.rtsLate >= 0ns);
        QVERIFY(res.timing.attempt >= res.timing.rtsHold);
        // Mostly slept: the spun part is the last stretch only (generous bound
        // for a loaded machine).
        QVERIFY2(res.timing.rtsSpin < 20ms, qPrintable(QString::number(res.timing.rtsSpin.count())));
    }

    // The link's own waits go through its clock, the steady clock unless it
    // is given another: on a virtual one the RTS hold and a ten-minute pause
    // after the attempt pass at once, and the attempt lasts exactly as long
    // as they do (the port's reads took no virtual time).
    void waitsOnTheLinkClock()
    {
        QCOMPARE(modbusbox().linkClock, &LinkClock::system());
        Rig rig(kStrict, 1);
        QVERIFY(rig.start());
        VirtualClock clock;
        rig.box->linkClock = &clock;
        rig.box->pause = 600000;
        ModbusResult res;
        QVERIFY(rig.box->ReadRegisters(100, 2, res));
        QVERIFY(clock.spun);
        const auto hold = modbusbox::RtsHold(8, 0, 0, 8);
        QCOMPARE(res.timing.rtsHold, hold);
        QCOMPARE(res.timing.rtsLate, 0ns);
        QCOMPARE(res.timing.rtsSpin, nanoseconds(1500us));
        QCOMPARE(res.timing.attempt, nanoseconds(2ms + hold + 10min));
        QCOMPARE(clock.t.time_since_epoch(), res.timing.attempt);
    }

    // The abort flag ends a waiting exchange quickly with 28; raised before the
    // call, nothing is sent.
    void abortFlag()
    {
        Rig rig(kStrict, 3);
        sim::SlaveFaults f;
        f.silent = true;
        rig.slave.setFaults(f);
        QVERIFY(rig.start());
        rig.box->replyTimeout = 10000;
        rig.box->pause = 10000;
        std::thread t([&] {
            rig.slave.waitForRequests(1, 5000);
            std::this_thread::sleep_for(100ms);
            rig.box->abortFlag = true;
        });
        ModbusResult res;
        const auto t0 = Clock::now();
        QVERIFY(!rig.box->ReadRegisters(100, 1, res));
        const auto took = Clock::now() - t0;
        t.join();
        QCOMPARE(res.code, 28);
        QVERIFY2(took < 2s, qPrintable(QString::number(duration_cast<milliseconds>(took).count())));
        QCOMPARE(rig.slave.requestCount(), 1);
        QVERIFY(!rig.box->ReadRecord(0x100, 2, res));
        QCOMPARE(res.code, 28);
        QCOMPARE(rig.slave.requestCount(), 1);
        rig.box->abortFlag = false;
        rig.slave.clearFaults();
        QVERIFY(rig.box->ReadRegisters(100, 1, res));
    }

    // Two threads share one object: exchanges never mix, each call gets its own data.
    void twoThreadsShareOneObject()
    {
        Rig rig(kSearch, 1);
        rig.map.addRange(200, 10, false);
        for (int i = 0; i < 10; ++i)
            rig.map.setReg(quint16(200 + i), quint16(0x5000 + i));
        QVERIFY(rig.start());
        std::atomic<int> bad { 0 };
        auto worker = [&](uint16_t start, uint16_t base, int n) {
            for (int k = 0; k < n; ++k) {
                ModbusResult res;
                if (!rig.box->ReadRegisters(start, 6, res) || res.regs.size() != 6) {
                    ++bad;
                    continue;
                }
                for (int i = 0; i < 6; ++i)
                    if (res.regs[size_t(i)] != uint16_t(base + (start == 100 ? 0x0101 * i : i)))
                        ++bad;
            }
        };
        std::thread a(worker, 100, 0x2000, 12);
        std::thread b(worker, 200, 0x5000, 12);
        a.join();
        b.join();
        QCOMPARE(bad.load(), 0);
        QCOMPARE(rig.slave.requestCount(), 24);
    }

    // ReadRecord runs its hook outside the lock: another thread's exchange can
    // complete while the hook waits for it.
    void recordHookOutsideLock()
    {
        Rig rig(kSearch, 2);
        QVERIFY(rig.start());
        std::atomic<bool> otherDone { false };
        std::thread other;
        int hookRuns = 0;
        auto hook = [&] {
            if (hookRuns++ == 0) {
                other = std::thread([&] {
                    ModbusResult r;
                    otherDone = rig.box->ReadRegisters(100, 1, r);
                });
                const auto until = Clock::now() + 10s;
                while (!otherDone && Clock::now() < until)
                    std::this_thread::sleep_for(1ms);
            }
        };
        ModbusResult res;
        QVERIFY(rig.box->ReadRecord(0x100, 4, res, hook));
        other.join();
        QVERIFY(otherDone);
        QCOMPARE(hookRuns, 1);
        QCOMPARE(res.data, rig.records.left(8));
    }
};

QTEST_GUILESS_MAIN(TstModbusBox)
#include "tst_modbusbox.moc"
