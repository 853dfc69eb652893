// Folders and settings records of the service program, and the connection
// and link-parameter dialogs.
#include "consolefixture.h"

#include "connect.h"
#include "modbusbox.h"
#include "settingsrec.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRandomGenerator>

using namespace svc;

namespace {
// Ten folders must exist after a first start in an empty folder.
const char* const kFolders[] = {"CONFIG", "HOURDATA", "DAYDATA", "ALADATA", "AUDDATA",
                                "REPORT", "DB",       "SESSDATA", "TAGSDATA", "INI"};

// A file that is missing or cannot be opened reads as an empty array, so it compares unequal to
// any non-empty expected record.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& b)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

// A window whose start is left through "Выход" of the connection dialog.
struct OfflineRig : ConsoleRig {
    // The first connection dialog is left with "Выход" (BitBtn2). The run waits for the "not
    // connected" status text and then closes the window before the checks read the files.
    void run()
    {
        driver = std::make_unique<ModalDriver>([this](QWidget* m) {
            if (m->objectName() == "FormConnect" && !m->property("seen").toBool()) {
                m->setProperty("seen", true);
                clickChild(m, "BitBtn2");
            }
        });
        createWindow();
        QTRY_COMPARE(w->statusPanel(1), QString(" Связь с контроллером не установлена"));
        w->close();
    }
};

// Little-endian: 19200 is 0x00004B00, which gives the bytes 00 4B 00 00.
QByteArray le32(int32_t v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char(uint32_t(v) >> (8 * i));
    return b;
}
} // namespace

class TstConsoleSettings : public QObject {
    Q_OBJECT
private slots:
    void firstStartInEmptyFolder()
    {
        ScopedResponder resp(answerNo());
        OfflineRig rig;
        QVERIFY(rig.dir.isValid());
        rig.run();
        for (const char* f : kFolders)
            QVERIFY2(QFileInfo(rig.dir.path() + "/" + f).isDir(), f);
        const QByteArray c = readAll(rig.iniDir() + "connect.ini");
        const QByteArray a = readAll(rig.iniDir() + "rd_arh.ini");
        // The records have fixed sizes of 327 and 44 bytes.
        QCOMPARE(c.size(), 327);
        QCOMPARE(a.size(), 44);
        const ConnectSettings d;
        // The whole file must equal a default-constructed record; the field checks below then pin
        // single offsets.
        QCOMPARE(c, QByteArray(reinterpret_cast<const char*>(d.bytes.data()), 327));
        // Default fields at their offsets.
        QCOMPARE(c.mid(18, 2), QByteArray("\x01\x01", 2));
        // The offsets hold baud at 20, next-byte time-out at 25 and reply time-out at 29, each as
        // 32 bits.
        QCOMPARE(c.mid(20, 4), le32(19200));
        QCOMPARE(c.mid(25, 4), le32(100));
        QCOMPARE(c.mid(29, 4), le32(2));
        QCOMPARE(c.mid(323, 4), le32(1900));
        QCOMPARE(uint8_t(c[317]), uint8_t(230));
        ArhSettings arh;
        QVERIFY(arh.load(rig.iniDir() + "rd_arh.ini"));
        // The contract time is a fraction of a day: 0.375 × 24 = 9 hours.
        QCOMPARE(arh.contractTime(), 0.375);
        QCOMPARE(arh.contractHour(), 9);
        QVERIFY(arh.firstStart() > 40000);
    }

    // Records written elsewhere, with odd reserved bytes: a start and a close
    // give them back byte for byte.
    void recordsSurviveByteForByte()
    {
        ScopedResponder resp(answerNo());
        OfflineRig rig;
        QDir().mkpath(rig.iniDir());
        // A fixed seed makes the random reserved bytes the same on every run.
        QRandomGenerator rnd(4711);
        ConnectSettings c;
        for (size_t i = 0; i < c.size(); ++i)
            c.bytes[i] = uint8_t(rnd.bounded(256));
        // The setters put valid values over the random bytes, so loading keeps them instead of
        // resetting out-of-range fields to defaults.
        c.setLinkMode(1);
        c.setSlaveAddress(17);
        c.setPortNumber(3);
        c.setBaud(57600);
        c.setAttempts(4);
        c.setByteTimeoutMs(250);
        c.setReplyTimeoutS(7);
        c.setOpenTimeoutMs(1000);
        c.setDataBits(8);
        c.setParity(0);
        c.setStopBits(0);
        c.setReopen(0);
        const QByteArray cBytes(reinterpret_cast<const char*>(c.bytes.data()), 327);
        QByteArray aBytes(44, 0);
        for (int i = 0; i < 44; ++i)
            aBytes[i] = char(rnd.bounded(256));
        ArhSettings a;
        std::copy(aBytes.begin(), aBytes.end(), a.bytes.begin());
        // The fraction .25 of a day is 6 hours, which contractHour() must report.
        a.setContractTime(45000.25);   // 06:00
        // The expected bytes are taken after setContractTime, so they include the time just
        // written.
        aBytes = QByteArray(reinterpret_cast<const char*>(a.bytes.data()), 44);
        writeAll(rig.iniDir() + "connect.ini", cBytes);
        writeAll(rig.iniDir() + "rd_arh.ini", aBytes);
        rig.run();
        QCOMPARE(rig.w->contractHour(), 6);
        QCOMPARE(rig.w->statusPanel(0), QString(" COM3,   57600 бит/с"));
        // The files are compared after the window has closed and both records are unchanged.
        QCOMPARE(readAll(rig.iniDir() + "connect.ini"), cBytes);
        QCOMPARE(readAll(rig.iniDir() + "rd_arh.ini"), aBytes);
    }

    // A short or damaged "connect.ini": defaults under the file's bytes, and
    // fields out of range back to their defaults.
    void shortOrDamagedConnectIni()
    {
        QTemporaryDir dir;
        const QString p = dir.path() + "/connect.ini";
        // A 27-byte file covers offsets 0 to 26; every later field keeps its default.
        QByteArray b(27, 0);
        b[0] = 1;
        b[18] = 9;           // address
        b[19] = 2;           // COM2
        b.replace(20, 4, le32(9600));
        b[24] = 0;           // attempts 0: out of range
        b[25] = 0x2C;        // the two low bytes of the next-byte time-out only
        b[26] = 0x01;
        writeAll(p, b);
        ConnectSettings c;
        QVERIFY(c.load(p));
        QCOMPARE(int(c.slaveAddress()), 9);
        QCOMPARE(int(c.portNumber()), 2);
        QCOMPARE(c.baud(), 9600);
        QCOMPARE(int(c.attempts()), 1);
        QCOMPARE(c.byteTimeoutMs(), 300);     // 0x012C: the file's bytes over the default's zero high bytes
        QCOMPARE(c.replyTimeoutS(), 2);
        QCOMPARE(c.i32(323), 1900);           // the tail keeps its defaults

        // All bytes 0xFF put every field out of range; read as signed 32 bits, the baud is -1.
        QByteArray bad(327, char(0xFF));
        writeAll(p, bad);
        QVERIFY(c.load(p));
        const ConnectSettings d;
        QCOMPARE(int(c.slaveAddress()), 1);
        QCOMPARE(int(c.portNumber()), 1);
        QCOMPARE(int(c.attempts()), 1);
        QCOMPARE(c.byteTimeoutMs(), 100);
        QCOMPARE(c.replyTimeoutS(), 2);
        QCOMPARE(c.baud(), 19200);            // -1 is no baud at all
        QCOMPARE(int(c.u8(100)), 0xFF);       // reserved bytes are carried
        // A failed load leaves the defaults, not the 0xFF content of the load before.
        QVERIFY(!c.load(dir.path() + "/missing.ini"));
        QCOMPARE(c.bytes, d.bytes);
    }

    void connectDialogAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("line2");
        // The rows are an empty field plus 0 and 248, one value below and one above the range 1 to
        // 247.
        QTest::newRow("empty") << "" << "Введены не все параметры" << "";
        QTest::newRow("0") << "0" << "Адрес вне допустимого диапазона" << "(1...247)";
        QTest::newRow("248") << "248" << "Адрес вне допустимого диапазона" << "(1...247)";
    }
    void connectDialogAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, line1);
        QFETCH(QString, line2);
        MessageService::clearHistory();
        ScopedResponder resp(answerNo());
        const vaxtest::ExpectBoxes expected {{line1}};
        ConnectSettings s;
        modbusbox link;
        ComHandle port = nullptr;
        TFormConnect dlg(s, &link, port, {});
        dlg.findChild<QComboBox*>("ComboBox1")->setEditText(text);
        dlg.BitBtn1Click();
        QVERIFY(!dlg.ConnectOk());
        const auto h = MessageService::history();
        // Exactly one box, so a refused address raises no second message.
        QCOMPARE(h.size(), size_t(1));
        QCOMPARE(h[0].title, QString("Ошибка ввода параметров"));
        QCOMPARE(h[0].text, line1);
        // lines.value(0) gives an empty string when the box has no second line, which is what the
        // empty row expects.
        QCOMPARE(h[0].lines.value(0), line2);
        QVERIFY(port == nullptr);
    }

    // A first start's settings: address 1 on COM1 at 19200, one attempt, 100 ms,
    // 2 s; after "Связаться" the link waits 2000 ms for a reply.
    void connectDialogHandsThePortToTheLink()
    {
        ScopedResponder resp(answerNo());
        sim::ComplexSim sim;
        QVERIFY(sim.start());
        // The simulator's device path is put in the environment variable COM1 before the dialog
        // opens the port.
        qputenv("COM1", sim.devicePath().toLocal8Bit());
        ConnectSettings s;
        modbusbox link;
        ComHandle port = nullptr;
        QString panel0;
        TFormConnect dlg(s, &link, port, [&](const QString& t) { panel0 = t; });
        QCOMPARE(dlg.findChild<QComboBox*>("ComboBox1")->currentText(), QString("1"));
        QCOMPARE(dlg.findChild<QComboBox*>("ComboBox1")->count(), 247);
        dlg.findChild<QComboBox*>("ComboBox1")->setEditText("1");
        dlg.BitBtn1Click();
        QVERIFY(dlg.ConnectOk());
        QVERIFY(port != nullptr);
        QVERIFY(link.handle == port);
        // The reply time-out of 2 s reaches the link as 2000 ms.
        QCOMPARE(link.replyTimeout, 2000u);
        QCOMPARE(link.byteTimeout, 100u);
        QCOMPARE(int(link.retries), 1);
        QCOMPARE(link.baud, 19200u);
        QCOMPARE(int(link.slaveAddress), 1);
        // Reading two registers proves the opened port really talks to the simulator.
        QVERIFY(link.ReadRegisters(1100, 2));
        // A second "Связаться" closes the port first and opens it again.
        TFormConnect again(s, &link, port, {});
        again.BitBtn1Click();
        QVERIFY(again.ConnectOk());
        QVERIFY(link.ReadRegisters(1100, 2));
        // The port is closed and the link's handle cleared, so the link keeps no closed handle.
        CloseComPort(port);
        link.handle = nullptr;
    }

    void portThatCannotOpen()
    {
        MessageService::clearHistory();
        ScopedResponder resp(answerNo());
        const vaxtest::ExpectBoxes expected {{"Коммуникационный порт СОМ5 недоступен"}};
        // COM5 names a path that does not exist, so opening it must fail.
        qputenv("COM5", "/nonexistent/tty");
        ConnectSettings s;
        s.setPortNumber(5);
        modbusbox link;
        ComHandle port = nullptr;
        TFormConnect dlg(s, &link, port, {});
        dlg.BitBtn1Click();
        QVERIFY(!dlg.ConnectOk());
        QVERIFY(port == nullptr);
        const auto h = MessageService::history();
        QCOMPARE(h.size(), size_t(1));
        QCOMPARE(h[0].title, QString("Ошибка"));
        QCOMPARE(h[0].text, QString("Коммуникационный порт СОМ5 недоступен"));
    }

    void linkParameterRanges_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("error");
        // Rows sit on the bounds: next-byte times of 55 and 5000 ms are accepted while 54 and 5001
        // are refused; reply times of 0 and 121 s are refused while 120 is accepted.
        QTest::newRow("54 ms") << "2" << "54" << "Время ожидания следующих байтов ответа";
        QTest::newRow("55 ms") << "2" << "55" << "";
        QTest::newRow("5000 ms") << "2" << "5000" << "";
        QTest::newRow("5001 ms") << "2" << "5001" << "Время ожидания следующих байтов ответа";
        QTest::newRow("0 s") << "0" << "100" << "Время ожидания первого байта ответа";
        QTest::newRow("121 s") << "121" << "100" << "Время ожидания первого байта ответа";
        QTest::newRow("120 s") << "120" << "100" << "";
        QTest::newRow("empty") << "" << "100" << "Введены не все параметры";
    }
    void linkParameterRanges()
    {
        QFETCH(QString, reply);
        QFETCH(QString, next);
        QFETCH(QString, error);
        MessageService::clearHistory();
        ScopedResponder resp(answerNo());
        const vaxtest::ExpectBoxes expected {{error}};
        ConnectSettings s;
        TFormConn_Par dlg(s);
        QCOMPARE(dlg.windowTitle(), QString("Параметры связи с устройством (непосредственная связь)"));
        QCOMPARE(dlg.height(), 216);
        auto* e1 = dlg.findChild<QLineEdit*>("Edit1");
        auto* e2 = dlg.findChild<QLineEdit*>("Edit2");
        QCOMPARE(e1->text(), QString("2"));
        QCOMPARE(e2->text(), QString("100"));
        e1->setText(reply);
        e2->setText(next);
        // Port index 2, baud index 8 and attempt index 2 must come out as COM3, 57600 and 3
        // attempts when accepted.
        dlg.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(2);
        dlg.findChild<QComboBox*>("ComboBox2")->setCurrentIndex(8);
        dlg.findChild<QComboBox*>("ComboBox3")->setCurrentIndex(2);
        dlg.BitBtn1Click();
        const auto h = MessageService::history();
        if (error.isEmpty()) {
            QCOMPARE(h.size(), size_t(0));
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(int(s.portNumber()), 3);
            QCOMPARE(s.baud(), 57600);
            QCOMPARE(int(s.attempts()), 3);
            QCOMPARE(s.replyTimeoutS(), reply.toInt());
            QCOMPARE(s.byteTimeoutMs(), next.toInt());
        } else {
            QCOMPARE(h.size(), size_t(1));
            QCOMPARE(h[0].text, error);
            // A refused entry leaves the settings untouched: still COM1 at 19200.
            QCOMPARE(int(s.portNumber()), 1);
            QCOMPARE(s.baud(), 19200);
        }
    }

    // Only digits (and '%', '\'') can be typed into the time-out edits.
    void keyFilterOfTimeouts()
    {
        ConnectSettings s;
        TFormConn_Par dlg(s);
        auto* e2 = dlg.findChild<QLineEdit*>("Edit2");
        e2->clear();
        // Of "1a2.-3" only the digits remain: "123".
        QTest::keyClicks(e2, "1a2.-3");
        QCOMPARE(e2->text(), QString("123"));
    }

    // A stored baud outside the table: no selection, "Принять" refused.
    void storedBaudNotInTable()
    {
        MessageService::clearHistory();
        ScopedResponder resp(answerNo());
        const vaxtest::ExpectBoxes expected {{"Введены не все параметры"}};
        ConnectSettings s;
        s.setBaud(4800);
        TFormConn_Par dlg(s);
        // Index -1 means no rate is selected, which "Принять" treats as a missing parameter.
        QCOMPARE(dlg.findChild<QComboBox*>("ComboBox2")->currentIndex(), -1);
        dlg.BitBtn1Click();
        QCOMPARE(MessageService::history().back().text, QString("Введены не все параметры"));
        QCOMPARE(s.baud(), 4800);
        // Link type 2: the adapter's three rates.
        s.setLinkType(2);
        s.setBaud(4800);
        TFormConn_Par adapter(s);
        QCOMPARE(adapter.findChild<QComboBox*>("ComboBox2")->count(), 3);
        QCOMPARE(adapter.findChild<QComboBox*>("ComboBox2")->currentText(), QString("4800"));
        QCOMPARE(adapter.height(), 468);
    }
};

QTEST_MAIN(TstConsoleSettings)
#include "tst_console_settings.moc"
