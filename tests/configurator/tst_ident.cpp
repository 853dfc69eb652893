// Identification and capability probe against the simulated controller.
#include "confrig.h"
#include "cp1251.h"
#include "ident.h"

#include <QKeyEvent>
#include <QWidget>

using namespace conf;

class TstIdent : public QObject, public SessionCases {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around every test function run, once per data row, so
    // beginCase and endCase bracket each case.
    void init() { beginCase(); }
    void cleanup() { endCase(); }
    void identification_data();
    void identification();
    void probeInputLimit_data();
    void probeInputLimit();
    void limitTextSearchedFromFirstByte();
    void probedStaysSetWhenMdeFails();
    void escDuringReplyGivesOneCancelMessage();
    void escBetweenExchangesIsACancel();
    void fileNameSafe_data();
    void fileNameSafe();
};

// Each row gives the version and number lines the simulator sends, the values expected in the
// link, and the one message box text expected.
void TstIdent::identification_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("expVersion");
    QTest::addColumn<QString>("expNumber");
    QTest::addColumn<QString>("box");

    QTest::newRow("version and number") << "2.1" << "0123" << "2.1" << "0123"
                                        << "Версия: 2.1; Номер устройства = 0123.";
    QTest::newRow("no number line") << "3.05b" << "" << "3.05b" << "" << "Версия: 3.05b";
    // Leading spaces are skipped and only the first word is kept: "  77 rev2" gives "77".
    QTest::newRow("number: first word") << "2.1" << "  77 rev2" << "2.1" << "77" << "Версия: 2.1; Номер устройства = 77.";
    // BEL and ESC are dropped while the printable "[1m" stays, and everything from the first CR LF
    // on is cut, so the version reads "4.2[1m".
    QTest::newRow("only the first line, no control characters")
        << QStringLiteral("4.2\x07\x1b[1m\r\nвторая строка") << "12" << "4.2[1m" << "12"
        << "Версия: 4.2[1m; Номер устройства = 12.";
    // Angle brackets reach the box unchanged, so markup is shown as literal text.
    QTest::newRow("markup stays text") << "<b>5</b>" << "<i>9</i>" << "<b>5</b>" << "<i>9</i>"
                                       << "Версия: <b>5</b>; Номер устройства = <i>9</i>.";
    const QString longVersion(200, u'7');
    // A 200-character version is cut to kMaxIdentText characters, both in the link and in the box.
    QTest::newRow("length capped") << longVersion << "1" << QString(kMaxIdentText, u'7') << "1"
                                   << "Версия: " + QString(kMaxIdentText, u'7') + "; Номер устройства = 1.";
}

// One identification sends the single read request "0", fills the version and number, sets
// DeviceIdentified and shows one box.
void TstIdent::identification()
{
    QFETCH(QString, version);
    QFETCH(QString, number);
    QFETCH(QString, expVersion);
    QFETCH(QString, expNumber);
    QFETCH(QString, box);
    const vaxtest::ExpectBoxes boxes {{box}};

    ConfRig rig(session());
    QVERIFY(rig.ok);
    rig.sim.setIdentification(version, number);
    QVERIFY(IdentifyDevice(session()));
    QCOMPARE(session().link.FirmwareVersion, expVersion);
    QCOMPARE(session().link.ControllerNumber, expNumber);
    QCOMPARE(session().link.DeviceIdentified, true);
    QCOMPARE(shownTexts(), QStringList {box});
    QCOMPARE(rig.sim.requestCount(), 1);
    QCOMPARE(rig.sim.log()[0].request, ConfRig::readLine("0"));
    // Identified: no second request.
    QVERIFY(IdentifyDevice(session()));
    QCOMPARE(rig.sim.requestCount(), 1);
}

// The input limit is accepted from 7 through 15; the rows test both bounds and the values just
// outside them.
void TstIdent::probeInputLimit_data()
{
    QTest::addColumn<int>("maxInput");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("6 refused") << 6 << false;
    QTest::newRow("7 accepted") << 7 << true;
    QTest::newRow("15 accepted") << 15 << true;
    QTest::newRow("16 refused") << 16 << false;
}

void TstIdent::probeInputLimit()
{
    QFETCH(int, maxInput);
    QFETCH(bool, accepted);
    const vaxtest::ExpectBoxes boxes {
        {accepted ? "Версия: 2.1; Номер устройства = 0123."
                  : "Ошибка максимального значения номера входа в пункте \"Прочие электрические подключения\"!"},
    };
    ConfRig rig(session());
    QVERIFY(rig.ok);
    // A zero fail pause keeps the three refused passes below from waiting between tries.
    session().exchange.timing.failPauseMs = 0;
    rig.sim.setMaxInputNumber(maxInput);
    QCOMPARE(ProbeDevice(session()), accepted);
    QCOMPARE(session().link.MaxInputNumber, maxInput);
    QCOMPARE(session().link.DeviceProbed, uint8_t(accepted ? 1 : 0));
    const QStringList shown = shownTexts();
    QStringList requests;
    for (const auto& e : rig.sim.log())
        requests << QString::fromLatin1(e.request.mid(5));
    if (accepted) {
        // Probe, then identification (its version box).
        QCOMPARE(requests, (QStringList {"SC.L", "PZA=999", "MDE", "0"}));
        QCOMPARE(shown, QStringList {"Версия: 2.1; Номер устройства = 0123."});
    } else {
        // Three passes; only the last one speaks.
        QCOMPARE(requests, (QStringList {"SC.L", "PZA=999", "SC.L", "PZA=999", "SC.L", "PZA=999"}));
        QCOMPARE(shown, QStringList {"Ошибка максимального значения номера входа в пункте "
                                     "\"Прочие электрические подключения\"!"});
    }
}

// The probe must find the limit text anywhere in the reply, even inside the echoed request line
// before the first CR LF.
void TstIdent::limitTextSearchedFromFirstByte()
{
    const vaxtest::ExpectBoxes boxes {
        {"Версия: 2.1; Номер устройства = 0123."},
        {"Не удалось распознать параметры входов из пункта \"Прочие электрические подключения\"!"},
    };
    ConfRig rig(session());
    QVERIFY(rig.ok);
    session().exchange.timing.failPauseMs = 0;
    // The limit text may stand in the echoed line itself, before the first CR LF.
    rig.sim.setReplyHook([](const QByteArray& req) -> std::optional<QByteArray> {
        // Every request other than PZA=999 gets nullopt, so only that reply is replaced.
        if (!req.endsWith("PZA=999"))
            return std::nullopt;
        return req + toCp1251(QStringLiteral(" должен быть 9")) + "\r\n\x1b[?25l\r\n\r\nPZ\r\n\x1b[?25h";
    });
    QVERIFY(ProbeDevice(session()));
    QCOMPARE(session().link.MaxInputNumber, 9);

    // Without a number behind the text the probe cannot recognise the limit
    // (another controller, probed anew).
    session().link.ForgetController();
    ConfRig rig2(session());
    QVERIFY(rig2.ok);
    session().exchange.timing.failPauseMs = 0;
    // The reply has the limit text but no number after it, so the probe fails with the "cannot
    // recognise" box.
    rig2.sim.setInputQueryText(QStringLiteral("A=999 должен быть меньше"));
    QVERIFY(!ProbeDevice(session()));
    QCOMPARE(shownTexts(), QStringList {"Не удалось распознать параметры входов из пункта "
                                        "\"Прочие электрические подключения\"!"});
}

// A failed MDE read makes ProbeDevice return false, but DeviceProbed stays true from the earlier
// steps.
void TstIdent::probedStaysSetWhenMdeFails()
{
    const vaxtest::ExpectBoxes boxes {
        {"Не удалось прочитать параметры из пункта \"Конфигурирование\" - "},
        {"\"Параметры управления капельницей\"!"},
    };
    ConfRig rig(session());
    QVERIFY(rig.ok);
    session().exchange.timing.failPauseMs = 0;
    // "MDE" is answered without ESC "[?25l": never accepted.
    rig.sim.setReplyHook([](const QByteArray& req) -> std::optional<QByteArray> {
        if (!req.endsWith("MDE"))
            return std::nullopt;
        return req + "\r\n\r\n\r\nMD\r\nE=1\r\n\x1b[?25h";
    });
    QVERIFY(!ProbeDevice(session()));
    QCOMPARE(session().link.DeviceProbed, true);
    QCOMPARE(shownTexts(), QStringList {"Не удалось прочитать параметры из пункта \"Конфигурирование\" - "
                                        "\"Параметры управления капельницей\"!"});
    // The next probe only reopens the link.
    const int before = rig.sim.requestCount();
    // The repeated probe succeeds without sending a request: after one Exchange the count has
    // grown by exactly one, and the last request is C.B.
    QVERIFY(ProbeDevice(session()));
    // The request of an exchange made now is the next the controller gets.
    rig.putRead("C.B");
    QCOMPARE(int(Exchange(session(), "C.B", "\r\n\r\nC", false)), 1);
    QCOMPARE(rig.sim.requestCount(), before + 1);
    QCOMPARE(rig.sim.log().back().request, ConfRig::readLine("C.B"));
}

// Replies are held and Esc goes to target when the request arrives, so identification is cancelled
// mid-reply.
void TstIdent::escDuringReplyGivesOneCancelMessage()
{
    const vaxtest::ExpectBoxes boxes {{"Отмена чтения пользователем!"}};
    ConfRig rig(session());
    QVERIFY(rig.ok);
    QWidget target;
    target.show();
    rig.holdReplies();
    rig.escapeOnRequest(target);
    bool identified = true;
    // IdentifyDevice runs off the window thread while the window thread delivers the key. The test
    // expects one cancel box and one request.
    QVERIFY(OffWindowThread([&] { identified = IdentifyDevice(session()); }));
    QVERIFY(!identified);
    QCOMPARE(shownTexts(), QStringList {"Отмена чтения пользователем!"});
    QCOMPARE(rig.sim.requestCount(), 1);
}

void TstIdent::escBetweenExchangesIsACancel()
{
    const vaxtest::ExpectBoxes boxes {{"Отмена записи пользователем!"}};
    ConfRig rig(session());
    QVERIFY(rig.ok);
    // With WriteInProgress set, the cancel box uses the write text "Отмена записи", not the read
    // text of the previous case.
    session().write.WriteInProgress = true;
    session().exchange.EscPressed = true;   // e.g. Esc closed a message box just before
    // A pending EscPressed makes ProbeDeviceOnce stop before any exchange and set UserCancelled.
    QVERIFY(!ProbeDeviceOnce(session(), true));
    QCOMPARE(session().exchange.UserCancelled, true);
    QCOMPARE(shownTexts(), QStringList {"Отмена записи пользователем!"});
    // Nothing reached the controller: the request of an exchange made now is
    // the first it gets.
    session().write.WriteInProgress = false;
    session().exchange.EscPressed = false;
    rig.putRead("C.B");
    QCOMPARE(int(Exchange(session(), "C.B", "\r\n\r\nC", false)), 1);
    QCOMPARE(rig.sim.requestCount(), 1);
    QCOMPARE(rig.sim.log().front().request, ConfRig::readLine("C.B"));
}

// Slashes, backslashes, colons and spaces become "_". Cyrillic letters stay.
void TstIdent::fileNameSafe_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain") << "2.1" << "2.1";
    QTest::newRow("separators") << "../x\\y:z" << ".._x_y_z";
    // A name made only of dots becomes underscores, while the dots in "../x" survive once the
    // separator is replaced.
    QTest::newRow("dots only") << ".." << "__";
    QTest::newRow("cyrillic kept") << "Вер 1" << "Вер_1";
}

void TstIdent::fileNameSafe()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(FileNameSafe(in), out);
}

// QTEST_MAIN is used here, not QTEST_APPLESS_MAIN, because these cases show a widget and send it
// key events, which need an application object.
QTEST_MAIN(TstIdent)
#include "tst_ident.moc"
