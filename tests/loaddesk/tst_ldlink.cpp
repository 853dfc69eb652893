// The link-parameter dialog: its checks, and what a change does to a post
// that runs (a new address between two exchanges, a new port reconnects and
// switching back works), the settings file rewritten on every close.
#include "inifile.h"
#include "ldrig.h"
#include "testwait.h"
#include "tformconnpar.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QtTest>

using namespace ldtest;

namespace {
// Puts pauses and next-byte time-outs at values the dialog accepts.
void inRange(ld::TFormConn_Par* d)
{
    for (QLineEdit* e : {d->ePause1, d->ePause2})
        e->setText(QStringLiteral("10"));
    for (QLineEdit* e : {d->eTimeNext1, d->eTimeNext2})
        e->setText(QStringLiteral("60"));
}
} // namespace

class TstLdLink : public QObject {
    Q_OBJECT
private slots:
    void checks_data();
    void checks();
    void baudNotInTable();
    void newAddressGoesLive();
    void newPortAndBack();
    void storedValueShownWhole_data();
    void storedValueShownWhole();
    void valueOutsideDialogRangeConnects();
    void refusedSettingsKeepPostOff();
    void storedValuesShownAsWritten();
};

// One table: the edits' texts for post 1 and post 2 (wait, next, retries,
// pause), and the message expected (empty: accepted).
void TstLdLink::checks_data()
{
    QTest::addColumn<QStringList>("p1");
    QTest::addColumn<QStringList>("p2");
    QTest::addColumn<QString>("line1");
    QTest::addColumn<QString>("line2");
    const QString range = QStringLiteral("Параметр вне допустимого диапазона");
    const QStringList ok = {"2", "200", "2", "10"};
    auto with = [&](int i, const QString& v) { QStringList l = ok; l[i] = v; return l; };
    QTest::newRow("valid") << ok << ok << QString() << QString();
    QTest::newRow("lowest") << QStringList{"1", "55", "1", "10"} << ok << QString() << QString();
    QTest::newRow("highest") << QStringList{"120", "5000", "50", "10000"} << ok << QString() << QString();
    QTest::newRow("reply 0") << with(0, "0") << ok << "Время ожидания первого байта ответа" << range;
    QTest::newRow("reply 121") << with(0, "121") << ok << "Время ожидания первого байта ответа" << range;
    QTest::newRow("next 54") << with(1, "54") << ok << "Время ожидания следующих байтов ответа" << range;
    QTest::newRow("next 5001") << ok << with(1, "5001") << "Время ожидания следующих байтов ответа" << range;
    QTest::newRow("retries 0") << with(2, "0") << ok << "Число попыток обмена" << range;
    QTest::newRow("retries 51") << ok << with(2, "51") << "Число попыток обмена" << range;
    QTest::newRow("pause 9") << with(3, "9") << ok << "Пауза между запросами" << range;
    QTest::newRow("pause 10001") << ok << with(3, "10001") << "Пауза между запросами" << range;
    QTest::newRow("not a number counts as 0") << with(3, "%'") << ok << "Пауза между запросами" << range;
    // Both posts fail: both named at the first press, in the order of the
    // checks (post 2's next-byte time-out comes before post 1's retries).
    QTest::newRow("every failure named") << with(2, "0") << with(1, "1") << "Параметры вне допустимого диапазона"
                                         << "Время ожидания следующих байтов ответа поста 2 (1); Число попыток обмена "
                                            "поста 1 (0)";
    // An empty edit is told first, then every value outside its range.
    QTest::newRow("empty before range") << with(0, "999") << with(3, "") << "Введены не все параметры"
                                        << "Пауза между запросами поста 2; Время ожидания первого байта ответа поста 1 "
                                           "(999)";
}

void TstLdLink::checks()
{
    QFETCH(QStringList, p1);
    QFETCH(QStringList, p2);
    QFETCH(QString, line1);
    QFETCH(QString, line2);
    const vaxtest::ExpectBoxes boxes {{line1}};
    QList<MsgRequest> asked;
    ScopedResponder r([&](const MsgRequest& m) {
        asked << m;
        return int(QMessageBox::Ok);
    });
    ld::PostSettings s1 = ld::PostSettings::defaults(1), s2 = ld::PostSettings::defaults(2);
    ld::TFormConn_Par dlg(s1, s2);
    QCOMPARE(dlg.cbPort2->currentText(), QStringLiteral("COM2"));
    QCOMPARE(dlg.cbBoud1->currentText(), QStringLiteral("19200"));
    QCOMPARE(dlg.eTimeWait1->text(), QStringLiteral("2"));
    auto fill = [](const QStringList& v, QLineEdit* w, QLineEdit* n, QLineEdit* r, QLineEdit* p) {
        w->setText(v[0]);
        n->setText(v[1]);
        r->setText(v[2]);
        p->setText(v[3]);
    };
    fill(p1, dlg.eTimeWait1, dlg.eTimeNext1, dlg.eRpt1, dlg.ePause1);
    fill(p2, dlg.eTimeWait2, dlg.eTimeNext2, dlg.eRpt2, dlg.ePause2);
    dlg.cbAddr2->setCurrentIndex(4);
    const bool accepted = dlg.BitBtn1Click();
    if (line1.isEmpty()) {
        QVERIFY(accepted);
        QVERIFY(asked.isEmpty());
        QCOMPARE(dlg.settings(1).replyTimeout, p1[0].toUInt());
        QCOMPARE(dlg.settings(1).byteTimeout, p1[1].toUInt());
        QCOMPARE(int(dlg.settings(1).retries), p1[2].toInt());
        QCOMPARE(dlg.settings(1).pause, p1[3].toUInt());
        QCOMPARE(int(dlg.settings(2).slaveAddress), 5);
        return;
    }
    QVERIFY(!accepted);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].source, QStringLiteral("TFormQues"));
    QCOMPARE(asked[0].text, line1);
    QCOMPARE(asked[0].lines.value(0), line2);
    QCOMPARE(dlg.settings(1).replyTimeout, 2u);   // nothing stored
    QCOMPARE(int(dlg.settings(2).slaveAddress), 1);
}

// A stored rate outside the table is shown as an item of its own and kept
// when the operator leaves it; a rate of the table chosen instead is stored.
void TstLdLink::baudNotInTable()
{
    ld::PostSettings s1 = ld::PostSettings::defaults(1), s2 = ld::PostSettings::defaults(2);
    s2.baud = 4800;
    ld::TFormConn_Par dlg(s1, s2);
    QCOMPARE(dlg.cbBoud2->currentText(), QStringLiteral("4800"));
    QCOMPARE(dlg.cbBoud2->count(), 11);
    QVERIFY(dlg.BitBtn1Click());
    QCOMPARE(dlg.settings(2).baud, 4800u);
    dlg.cbBoud2->setCurrentIndex(9);
    QVERIFY(dlg.BitBtn1Click());
    QCOMPARE(dlg.settings(2).baud, 115200u);
}

// The controller of post 1 moves to address 7: the post loses its link; the
// dialog sets address 7 and the same worker talks to it from its next
// exchange on. The settings file is rewritten when the dialog closes.
void TstLdLink::newAddressGoesLive()
{
    DeskRig rig;
    rig.usePorts(11, 12);
    const vaxtest::ExpectBoxes boxes {{"TFormConn_Par"}};
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    // The post's worker on a serial port is its thread.
    const QPointer<const ld::TmyThread> worker = dynamic_cast<const ld::TmyThread*>(rig.w->post(1).worker);
    QVERIFY(worker);
    rig.sim(1).slave().setSlaveAddress(7);
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).linkLost, 5000);
    rig.onAsk = [&](const MsgRequest& m) {
        if (m.source == QLatin1String("TFormConn_Par")) {
            ld::TFormConn_Par* d = rig.w->connDialog();
            inRange(d);
            d->cbAddr1->setCurrentIndex(6);
            d->eTimeNext1->setText(QStringLiteral("60"));
            d->BitBtn1->click();
            return d->result();
        }
        return int(QMessageBox::No);
    };
    rig.w->nConfigClick();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.w->post(1).linkLost, 5000);
    QVERIFY(worker);                                   // no reconnection: the same worker
    QCOMPARE(rig.w->post(1).worker, static_cast<const ld::PostWorker*>(worker.data()));
    QCOMPARE(rig.w->statusPanelText(0), QStringLiteral(" COM11,   19200 Бод"));
    IniFile ini(rig.iniPath());
    QCOMPARE(ini.readString(QStringLiteral("Left"), QStringLiteral("ModbusAddr"), QString()), QStringLiteral("7"));
    QCOMPARE(ini.readString(QStringLiteral("Left"), QStringLiteral("ByteTimeout_msec"), QString()),
             QStringLiteral("60"));
    // "Отменить" stores nothing but still rewrites the file.
    QFile::remove(rig.iniPath());
    rig.onAsk = [&](const MsgRequest& m) {
        if (m.source == QLatin1String("TFormConn_Par")) {
            rig.w->connDialog()->cbAddr1->setCurrentIndex(0);
            rig.w->connDialog()->BitBtn2->click();
            return rig.w->connDialog()->result();
        }
        return int(QMessageBox::No);
    };
    rig.w->nConfigClick();
    QCOMPARE(int(rig.w->postSettings(1).slaveAddress), 7);
    QVERIFY(QFile::exists(rig.iniPath()));
}

// Post 1 moves to another port (another simulated controller) and back: each
// change stops and joins the worker, closes the port and connects anew.
void TstLdLink::newPortAndBack()
{
    DeskRig rig;
    rig.usePorts(13, 14);
    const vaxtest::ExpectBoxes boxes {{"TFormConn_Par"}};
    sim::PostSim::Config c3;
    c3.serial = "PS-0003";
    sim::PostSim third(c3);
    QVERIFY(third.start());
    qputenv("COM15", third.devicePath().toLocal8Bit());
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    auto movePort = [&](int port) {
        rig.onAsk = [&, port](const MsgRequest& m) {
            if (m.source == QLatin1String("TFormConn_Par")) {
                inRange(rig.w->connDialog());
                rig.w->connDialog()->cbPort1->setCurrentIndex(port - 1);
                rig.w->connDialog()->BitBtn1->click();
                return rig.w->connDialog()->result();
            }
            return int(QMessageBox::No);
        };
        rig.w->nConfigClick();
    };
    movePort(15);
    QCOMPARE(rig.w->statusPanelText(0), QStringLiteral(" COM15,   19200 Бод"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Зав.№:   PS-0003"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.find<QLabel>("pSost1")->text(), QStringLiteral("Норма"), 5000);
    const int before = rig.sim(1).slave().requestCount();
    movePort(13);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logCount(1, "Зав.№:   PS-0001") == 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim(1).slave().requestCount() > before + 5, 5000);
    const int thirdCount = third.slave().requestCount();
    const int polls = rig.sim(1).slave().requestCount();
    VAX_WAIT(rig.sim(1).slave().requestCount() > polls + 3, QStringLiteral("three more polls on the new port"));
    QCOMPARE(third.slave().requestCount(), thirdCount);   // the other port is left alone
    rig.w.reset();
    third.stop();
}

void TstLdLink::storedValueShownWhole_data()
{
    QTest::addColumn<QString>("field");      // reply, next, retries, pause
    QTest::addColumn<uint>("value");
    QTest::addColumn<bool>("kept");          // the post connects on it: kept when left as it is
    QTest::addColumn<QString>("line1");
    QTest::newRow("reply time-out 1000 s") << "reply" << 1000u << true << "Время ожидания первого байта ответа";
    QTest::newRow("reply time-out 4294967295 s") << "reply" << 4294967295u << false
                                                 << "Время ожидания первого байта ответа";
    QTest::newRow("next-byte time-out 50000 ms") << "next" << 50000u << true << "Время ожидания следующих байтов ответа";
    QTest::newRow("retries 100") << "retries" << 100u << true << "Число попыток обмена";
    QTest::newRow("pause 100000 ms") << "pause" << 100000u << true << "Пауза между запросами";
}

// A stored value wider than its edit takes when typed is shown whole. Left as
// it is, "Принять" (pressed to change something else) keeps it when the post
// connects on it (outside the dialog's range or not) and refuses it by name
// when the post does not; changed by the operator, a value outside the range
// is refused by name; put right, it is stored.
void TstLdLink::storedValueShownWhole()
{
    QFETCH(QString, field);
    QFETCH(uint, value);
    QFETCH(bool, kept);
    QFETCH(QString, line1);
    const vaxtest::ExpectBoxes boxes {{line1}};
    QList<MsgRequest> asked;
    ScopedResponder r([&](const MsgRequest& m) {
        asked << m;
        return int(QMessageBox::Ok);
    });
    ld::PostSettings s1 = ld::PostSettings::defaults(1), s2 = ld::PostSettings::defaults(2);
    if (field == QLatin1String("reply"))
        s2.replyTimeout = value;
    else if (field == QLatin1String("next"))
        s2.byteTimeout = value;
    else if (field == QLatin1String("retries"))
        s2.retries = uint8_t(value);
    else
        s2.pause = value;
    ld::TFormConn_Par dlg(s1, s2);
    QLineEdit* e = field == QLatin1String("reply")     ? dlg.eTimeWait2
                   : field == QLatin1String("next")    ? dlg.eTimeNext2
                   : field == QLatin1String("retries") ? dlg.eRpt2
                                                       : dlg.ePause2;
    QCOMPARE(e->text(), QString::number(value));
    dlg.cbAddr1->setCurrentIndex(4);                   // something else is changed
    const QString key = field == QLatin1String("reply")     ? QStringLiteral("ReplyTimeout_sec")
                        : field == QLatin1String("next")    ? QStringLiteral("ByteTimeout_msec")
                        : field == QLatin1String("retries") ? QStringLiteral("Retries")
                                                            : QStringLiteral("Pause_msec");
    // Refused by name, with why at the dialog's top; nothing stored.
    auto refusedWith = [&](const QString& why) {
        const bool ok = asked.size() == 1 && asked[0].text == line1
                        && asked[0].lines.value(0) == QStringLiteral("Параметр вне допустимого диапазона")
                        && dlg.lblRefused->isVisibleTo(&dlg) && dlg.lblRefused->text().contains(why);
        if (!ok)
            qWarning("asked %d: %s / %s; told: %s", int(asked.size()), qPrintable(asked.value(0).text),
                     qPrintable(asked.value(0).lines.value(0)), qPrintable(dlg.lblRefused->text()));
        asked.clear();
        return ok;
    };
    if (kept) {
        QVERIFY(dlg.BitBtn1Click());
        QVERIFY(asked.isEmpty());
        QCOMPARE(int(dlg.settings(1).slaveAddress), 5);
        QCOMPARE(ld::StoredText(dlg.settings(2), key), QString::number(value));
        // Changed to another value outside the range: refused by name.
        dlg.cbAddr1->setCurrentIndex(6);
        e->setText(QString::number(value - 1));
        QVERIFY(!dlg.BitBtn1Click());
        QVERIFY(refusedWith(QStringLiteral("значение %1 вне допустимого диапазона").arg(value - 1)));
        QCOMPARE(int(dlg.settings(1).slaveAddress), 5);
    } else {
        QVERIFY(!dlg.BitBtn1Click());
        QVERIFY(refusedWith(QStringLiteral("значение %1 вне допустимого диапазона 1...86400").arg(value)));
        QCOMPARE(int(dlg.settings(1).slaveAddress), 1);
    }
    // The operator puts it right.
    e->setText(field == QLatin1String("next") ? QStringLiteral("200") : QStringLiteral("10"));
    QVERIFY(dlg.BitBtn1Click());
    QVERIFY(asked.isEmpty());
    QCOMPARE(int(dlg.settings(1).slaveAddress), kept ? 7 : 5);
}

// Link values of the settings file outside the link dialog's ranges that the
// line can take (a pause of 0 ms, a reply time-out of 1000 s): the post
// connects on them as they are, no box; the dialog shows them whole and keeps
// them when "Принять" is pressed with them left as they are.
void TstLdLink::valueOutsideDialogRangeConnects()
{
    DeskRig rig;
    rig.usePorts(18, 19);                              // ports the dialog lists
    const vaxtest::ExpectBoxes expected {{"TFormConn_Par"}};
    rig.writeSettings({{"Left", "Pause_msec", "0"}, {"Left", "ReplyTimeout_sec", "1000 ; long"}});
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    for (const MsgRequest& m : rig.asked)
        QVERIFY2(!m.text.contains(QStringLiteral("Файл настроек")), qPrintable(m.text));
    QCOMPARE(rig.w->postSettings(1).pause, 0u);
    QCOMPARE(rig.w->postSettings(1).replyTimeout, 1000u);
    const ld::PostWorker* worker = rig.w->post(1).worker;
    QStringList shown, refusals;
    rig.onAsk = [&](const MsgRequest& m) {
        if (m.source == QLatin1String("TFormConn_Par")) {
            ld::TFormConn_Par* d = rig.w->connDialog();
            shown << d->ePause1->text() << d->eTimeWait1->text() << d->lblRefused->text();
            d->BitBtn1->click();
            return d->result();
        }
        if (m.source == QLatin1String("TFormQues"))
            refusals << m.text + QLatin1Char('|') + m.lines.value(0);
        return int(QMessageBox::Ok);
    };
    rig.w->nConfigClick();
    rig.onAsk = nullptr;
    QCOMPARE(shown, (QStringList{"0", "1000", QString()}));   // nothing refused
    QCOMPARE(refusals, QStringList());
    QCOMPARE(rig.w->postSettings(1).pause, 0u);
    QCOMPARE(rig.w->postSettings(1).replyTimeout, 1000u);
    QCOMPARE(rig.w->post(1).worker, worker);           // the post goes on as it was
    QVERIFY(rig.seesController(1));
    IniFile ini(rig.iniPath());
    QCOMPARE(ini.readString(QStringLiteral("Left"), QStringLiteral("Pause_msec"), QString()), QStringLiteral("0"));
    QCOMPARE(ini.readString(QStringLiteral("Left"), QStringLiteral("ReplyTimeout_sec"), QString()),
             QStringLiteral("1000"));
}

// Link values the line cannot take (a port number past an int, a baud rate
// of 0) in post 2's section, and a pause of 0 ms that works in post 1's: one
// box names both of post 2's keys with their values and why; post 2 is not
// connected (its message panel says why), post 1 polls. The link dialog says
// why at its top and shows post 2's port and rate as written; "Отменить"
// leaves post 2 off; "Принять" names both at the first press; once post 2's
// port and rate are chosen (post 1's pause left as it is) post 2 connects
// and the file is written.
void TstLdLink::refusedSettingsKeepPostOff()
{
    DeskRig rig;
    rig.usePorts(16, 17);                              // ports the dialog lists
    const vaxtest::ExpectBoxes expected {
        {"ключ Port: значение COM2147483648 вне допустимого диапазона COM1...COM2147483647"},
        {"TFormConn_Par"},
        {"Параметры вне допустимого диапазона"},
    };
    rig.writeSettings({{"Left", "Pause_msec", "0"}, {"Right", "Port", "COM2147483648"}, {"Right", "Baudrate", "0 ; none"}});
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    QList<MsgRequest> boxes;
    for (const MsgRequest& m : rig.asked)
        if (m.text.contains(QStringLiteral("Файл настроек")))
            boxes << m;
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("Файл настроек LoadDesk.ini, раздел [Right], ключ Port: значение "
                                           "COM2147483648 вне допустимого диапазона COM1...COM2147483647\n"
                                           "Файл настроек LoadDesk.ini, раздел [Right], ключ Baudrate: значение 0 вне "
                                           "допустимого диапазона 1...2147483647"));
    const QString why = QStringLiteral("ключ Port: значение COM2147483648 вне допустимого диапазона COM1...COM2147483647; "
                                       "ключ Baudrate: значение 0 вне допустимого диапазона 1...2147483647");
    QVERIFY(rig.logHas(2, QStringLiteral("Пост не подключен. ") + why));
    QCOMPARE(rig.w->statusPanelText(3), why);
    QCOMPARE(rig.find<QLabel>("statBarPanel3")->toolTip(), why);
    QCOMPARE(rig.find<QLabel>("statBarPanel2")->toolTip(), QStringLiteral(" COM2147483648,   0 Бод"));   // as written
    QVERIFY(!rig.w->post(2).worker);
    QCOMPARE(rig.sim(2).slave().requestCount(), 0);
    // The dialog, cancelled: it said why and showed every value as written;
    // nothing changes.
    QString told;
    QStringList refusals, shown;
    bool choose = false;
    rig.onAsk = [&](const MsgRequest& m) {
        if (m.source == QLatin1String("TFormConn_Par")) {
            ld::TFormConn_Par* d = rig.w->connDialog();
            told = d->lblRefused->text();
            shown = QStringList{d->cbPort2->currentText(), d->cbBoud2->currentText(), d->ePause1->text()};
            if (!choose)
                return int(QDialog::Rejected);
            d->BitBtn1->click();                       // both of post 2's values named at once
            d->cbPort2->setCurrentIndex(16);           // COM17
            d->cbBoud2->setCurrentText(QStringLiteral("19200"));
            d->BitBtn1->click();                       // post 1's pause of 0 ms is kept as it is
            return d->result();
        }
        if (m.source == QLatin1String("TFormQues"))
            refusals << m.text + QLatin1Char('|') + m.lines.value(0);
        return int(QMessageBox::Ok);
    };
    rig.w->nConfigClick();
    QCOMPARE(told, QStringLiteral("Наливной пост №2 не подключен: ключ Port: значение COM2147483648 вне допустимого "
                                  "диапазона COM1...COM2147483647\nНаливной пост №2 не подключен: ключ Baudrate: "
                                  "значение 0 вне допустимого диапазона 1...2147483647\nВведите допустимые значения и "
                                  "нажмите «Принять»."));
    QCOMPARE(shown, (QStringList{"COM2147483648", "0", "0"}));
    QVERIFY(!rig.w->post(2).worker);
    QCOMPARE(rig.w->statusPanelText(3), why);
    QCOMPARE(rig.find<QLabel>("statBarPanel2")->toolTip(), QStringLiteral(" COM2147483648,   0 Бод"));
    {
        IniFile ini(rig.iniPath());                    // the file as the operator left it
        QCOMPARE(ini.readString(QStringLiteral("Right"), QStringLiteral("Port"), QString()), QStringLiteral("COM2147483648"));
    }
    // Accepted once the port and the baud rate are chosen.
    choose = true;
    rig.w->nConfigClick();
    rig.onAsk = nullptr;
    QCOMPARE(refusals, QStringList{"Параметры вне допустимого диапазона|Порт подключения поста 2 (COM2147483648); "
                                   "Скорость обмена поста 2 (0)"});
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(2, "Степень одоризации прочитана"), 15000);
    IniFile ini(rig.iniPath());
    QCOMPARE(ini.readString(QStringLiteral("Right"), QStringLiteral("Port"), QString()), QStringLiteral("COM17"));
    QCOMPARE(ini.readString(QStringLiteral("Right"), QStringLiteral("Baudrate"), QString()), QStringLiteral("19200"));
    QCOMPARE(ini.readString(QStringLiteral("Left"), QStringLiteral("Pause_msec"), QString()), QStringLiteral("0"));
    QCOMPARE(rig.w->postSettings(1).pause, 0u);
}

// Every stored value is shown as the settings file writes it: a port past
// the list, an address no controller can have, a rate outside the table, and
// values the post was refused on. "Принять" names every refused one at the
// first press (the others, left as stored, pass); put right, all are stored,
// the values left as stored as they were.
void TstLdLink::storedValuesShownAsWritten()
{
    const vaxtest::ExpectBoxes boxes {{"Параметры вне допустимого диапазона"}};
    QList<MsgRequest> asked;
    ScopedResponder r([&](const MsgRequest& m) {
        asked << m;
        return int(QMessageBox::Ok);
    });
    ld::PostSettings s1 = ld::PostSettings::defaults(1), s2 = ld::PostSettings::defaults(2);
    s1.refused = {{"Port", "COM0"}, {"ModbusAddr", "-1"}, {"Baudrate", "fast"}, {"Retries", "abc"}};
    s2.port = 300;
    s2.slaveAddress = 248;
    s2.baud = 921600;
    s2.pause = 0;
    ld::TFormConn_Par dlg(s1, s2);
    const QStringList shown {dlg.cbPort1->currentText(), dlg.cbAddr1->currentText(), dlg.cbBoud1->currentText(),
                             dlg.eRpt1->text(), dlg.cbPort2->currentText(), dlg.cbAddr2->currentText(),
                             dlg.cbBoud2->currentText(), dlg.ePause2->text()};
    QCOMPARE(shown, (QStringList{"COM0", "-1", "fast", "abc", "COM300", "248", "921600", "0"}));
    QVERIFY2(dlg.lblRefused->text().contains(
                 QStringLiteral("Наливной пост №2 не подключен: адрес устройства 248 вне допустимого диапазона 1...247")),
             qPrintable(dlg.lblRefused->text()));
    QVERIFY(!dlg.BitBtn1Click());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].lines.value(0), QStringLiteral("Порт подключения поста 1 (COM0); Адрес устройства поста 1 (-1); "
                                                     "Скорость обмена поста 1 (fast); Число попыток обмена поста 1 (abc)"));
    QCOMPARE(dlg.lblRefused->text(),
             QStringLiteral("Наливной пост №1: Порт подключения: значение COM0 вне допустимого диапазона "
                            "COM1...COM2147483647\nНаливной пост №1: Адрес устройства: значение -1 вне допустимого "
                            "диапазона 0...4294967295\nНаливной пост №1: Скорость обмена: 'fast' не является целым "
                            "числом\nНаливной пост №1: Число попыток обмена: 'abc' не является целым числом\nВведите "
                            "допустимые значения и нажмите «Принять»."));
    QCOMPARE(dlg.settings(1).refused.size(), 4);       // nothing stored
    // The operator chooses post 1's values; post 2's are left as stored.
    dlg.cbPort1->setCurrentIndex(0);
    dlg.cbAddr1->setCurrentIndex(0);
    dlg.cbBoud1->setCurrentText(QStringLiteral("19200"));
    dlg.eRpt1->setText(QStringLiteral("3"));
    QVERIFY(dlg.BitBtn1Click());
    QCOMPARE(asked.size(), 1);
    const ld::PostSettings& p1 = dlg.settings(1);
    const ld::PostSettings& p2 = dlg.settings(2);
    QVERIFY(p1.refused.isEmpty());
    QCOMPARE(QList<uint32_t>({p1.port, p1.slaveAddress, p1.baud, p1.retries}), QList<uint32_t>({1, 1, 19200, 3}));
    QCOMPARE(QList<uint32_t>({p2.port, p2.slaveAddress, p2.baud, p2.pause}), QList<uint32_t>({300, 248, 921600, 0}));
    // A list keeps one item of its own for the stored value: shown again, it
    // is not added twice.
    dlg.FormShow();
    QCOMPARE(dlg.cbPort2->count(), 33);
    QCOMPARE(dlg.cbPort2->currentText(), QStringLiteral("COM300"));
    QCOMPARE(dlg.cbPort1->count(), 32);
}

QTEST_MAIN(TstLdLink)
#include "tst_ldlink.moc"
