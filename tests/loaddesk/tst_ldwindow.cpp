// Main-window details: settings defaults, the rate field and its write, the
// state-flag button, severities from the distribution file, the post log.
#include "cp1251.h"
#include "ldrig.h"
#include "testwait.h"
#include "ldimportdialog.h"
#include "tformgosno.h"

#include <QFile>
#include "firm.h"
#include "inifile.h"
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

using namespace ldtest;

class TstLdWindow : public QObject {
    Q_OBJECT
private slots:
    void settingsDefaultsAndComments();
    void settingsValues_data();
    void settingsValues();
    void rateFieldAndWrite();
    void severityAndStateFlags();
    void logKeepsNewestLines();
    void connectionFailures();
    void unauthorisedOdorisationAndModeChange();
    void importFlagFiles();
    void corruptIniKeepsFile();
    void goodPostPollsWhileBoxIsOpen();
    void settingsThatWorkedStart_data();
    void settingsThatWorkedStart();
    void databaseUnusable_data();
    void databaseUnusable();
    void screenshot();
    void serviceMenuKeys();
    void plateWarningsSideBySide();
    void longTitlesAndMessages();
    void importDialogFilters();
};

void TstLdWindow::settingsDefaultsAndComments()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("x.ini"));
    ld::PostSettings l, r;
    QVERIFY(ld::LoadPostSettings(ini, l, r, nullptr));
    QCOMPARE(int(l.slaveAddress), 1);
    QCOMPARE(l.port, 1u);
    QCOMPARE(r.port, 2u);
    QCOMPARE(l.baud, 19200u);
    QCOMPARE(int(l.retries), 2);
    QCOMPARE(l.pause, 10u);
    QCOMPARE(l.byteTimeout, 200u);
    QCOMPARE(l.replyTimeout, 2u);
    QCOMPARE(l.title, QStringLiteral("Наливной пост №1"));
    QCOMPARE(r.title, QStringLiteral("Наливной пост №2"));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(toCp1251(QStringLiteral("[Left]\r\nPort=COM12 ; the left post\r\nModbusAddr=  5 ;x\r\n"
                                         "Title=Пост А;комментарий\r\n[Right]\r\nRetries=abc\r\n")));
    f.close();
    QStringList refused;
    QVERIFY(!ld::LoadPostSettings(ini, l, r, &refused));
    QCOMPARE(l.port, 12u);
    QCOMPARE(int(l.slaveAddress), 5);
    QCOMPARE(l.title, QStringLiteral("Пост А"));
    QCOMPARE(refused, QStringList{QStringLiteral("Файл настроек x.ini, раздел [Right], ключ Retries: 'abc' не является "
                                                 "целым числом")});
    QCOMPARE(r.refused.value(QStringLiteral("Retries")), QStringLiteral("abc"));
    QCOMPARE(int(r.retries), 2);                         // the field keeps its default
    QCOMPARE(ld::CutAtSemicolon(QStringLiteral("  COM3  ; c")), QStringLiteral("COM3"));
    // A port without its number: the message shows the value as written.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[Left]\r\nPort=COM ; no number\r\n");
    f.close();
    QVERIFY(!ld::LoadPostSettings(ini, l, r, &refused));
    QVERIFY2(refused.value(0).endsWith(QStringLiteral("ключ Port: 'COM' не является целым числом")),
             qPrintable(refused.join(QLatin1Char('/'))));
}

void TstLdWindow::settingsValues_data()
{
    // A value as written in the section of post 2, and why it is refused
    // (empty: the post connects on it, as read).
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("why");
    auto uses = [](const char* key, const char* text) {
        QTest::newRow(qPrintable(QStringLiteral("%1=%2 starts").arg(QLatin1String(key), QLatin1String(text))))
            << QString::fromLatin1(key) << QString::fromLatin1(text) << QString();
    };
    auto refuses = [](const char* key, const char* text, const QString& why) {
        QTest::newRow(qPrintable(QStringLiteral("%1=%2 named").arg(QLatin1String(key), QLatin1String(text))))
            << QString::fromLatin1(key) << QString::fromLatin1(text) << why;
    };
    auto range = [](const char* written, const char* r) {
        return QStringLiteral("значение %1 вне допустимого диапазона %2").arg(QLatin1String(written), QLatin1String(r));
    };
    // Values outside the link dialog's ranges that worked: used as they are.
    for (const char* v : {"0", "9", "86400000"})
        uses("Pause_msec", v);
    for (const char* v : {"0", "1", "54", "86400000"})
        uses("ByteTimeout_msec", v);
    for (const char* v : {"121", "86400"})
        uses("ReplyTimeout_sec", v);
    for (const char* v : {"51", "255"})
        uses("Retries", v);
    // A rate and a port the serial layer takes (it sets a rate within
    // 110...256000 itself); an address no controller can have, which its
    // post tells when it tries to connect.
    for (const char* v : {"1", "110", "19201", "256000", "460800", "921600", "2147483647"})
        uses("Baudrate", v);
    for (const char* v : {"COM33", "COM255", "COM256", "COM300", "COM2147483647"})
        uses("Port", v);
    for (const char* v : {"0", "247", "248", "300", "4294967295"})
        uses("ModbusAddr", v);
    // What the link cannot run with: named with the value as written and why.
    refuses("Port", "COM2147483648", range("COM2147483648", "COM1...COM2147483647"));
    refuses("Port", "COM4294967295", range("COM4294967295", "COM1...COM2147483647"));
    refuses("Port", "COM0", range("COM0", "COM1...COM2147483647"));
    refuses("Port", "COM-3", range("COM-3", "COM1...COM2147483647"));
    refuses("Baudrate", "0", range("0", "1...2147483647"));
    refuses("Baudrate", "-9600", range("-9600", "1...2147483647"));
    refuses("Baudrate", "2147483648", range("2147483648", "1...2147483647"));
    refuses("Baudrate", "4294967295", range("4294967295", "1...2147483647"));
    refuses("ModbusAddr", "-1", range("-1", "0...4294967295"));
    refuses("ModbusAddr", "4294967296", range("4294967296", "0...4294967295"));
    refuses("Retries", "0", range("0", "1...255"));
    refuses("Retries", "300", range("300", "1...255"));
    refuses("ReplyTimeout_sec", "0", range("0", "1...86400"));
    refuses("ReplyTimeout_sec", "86401", range("86401", "1...86400"));
    refuses("ReplyTimeout_sec", "4294967295", range("4294967295", "1...86400"));
    refuses("Pause_msec", "-5", range("-5", "0...86400000"));
    refuses("Pause_msec", "86400001", range("86400001", "0...86400000"));
    refuses("ByteTimeout_msec", "99999999999999999999", range("99999999999999999999", "0...86400000"));
    refuses("Baudrate", "fast", QStringLiteral("'fast' не является целым числом"));
    refuses("ReplyTimeout_sec", "2.5", QStringLiteral("'2.5' не является целым числом"));
    refuses("Port", "7", QStringLiteral("'7' не является целым числом"));
}

// Each link value of the settings file: used as read when the link can run
// with it (also outside the link dialog's ranges; written back and read again
// unchanged), else named with its key, value and why, and kept as written
// for its post, which does not connect on it; the other post is untouched.
void TstLdWindow::settingsValues()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("LoadDesk.ini"));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[Right]\r\n%1=%2 ; set by hand\r\n").arg(key, text).toLatin1());
    f.close();
    ld::PostSettings l, r;
    QStringList refused;
    const bool ok = ld::LoadPostSettings(ini, l, r, &refused);
    QVERIFY(l.refused.isEmpty());
    if (!why.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(refused, QStringList{QStringLiteral("Файл настроек LoadDesk.ini, раздел [Right], ключ %1: %2").arg(key, why)});
        QCOMPARE(r.refused, (QMap<QString, QString>{{key, text}}));
        QCOMPARE(ld::RefusedTexts(r), QStringList{QStringLiteral("ключ %1: %2").arg(key, why)});
        return;
    }
    QVERIFY2(ok && refused.isEmpty(), qPrintable(refused.join(QLatin1Char('/'))));
    auto valueOf = [&](const ld::PostSettings& s) -> qint64 {
        return key == QLatin1String("Baudrate")           ? s.baud
               : key == QLatin1String("Pause_msec")       ? s.pause
               : key == QLatin1String("ByteTimeout_msec") ? s.byteTimeout
               : key == QLatin1String("ReplyTimeout_sec") ? s.replyTimeout
               : key == QLatin1String("Retries")          ? s.retries
               : key == QLatin1String("ModbusAddr")       ? s.slaveAddress
                                                          : s.port;
    };
    const QString number = key == QLatin1String("Port") ? text.mid(3) : text;
    QCOMPARE(QString::number(valueOf(r)), number);
    QVERIFY(ld::SavePostSettings(ini, l, r));
    ld::PostSettings l2, r2;
    QVERIFY(ld::LoadPostSettings(ini, l2, r2, &refused));
    QCOMPARE(QString::number(valueOf(r2)), number);
}

void TstLdWindow::rateFieldAndWrite()
{
    DeskRig rig;
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    QLineEdit* e = rig.edit("eNorma", 1);
    QPushButton* write = rig.button("btStepOd_Write", 1);
    e->setText(QStringLiteral("16.00001"));
    QVERIFY(!write->isEnabled());
    e->setText(QStringLiteral("16.00002"));
    QVERIFY(write->isEnabled());
    e->setText(QStringLiteral("15,99998"));
    QVERIFY(write->isEnabled());
    e->setText(QStringLiteral("x1"));
    QVERIFY(!write->isEnabled());
    write->click();                           // disabled: nothing
    rig.w->btStepOd_WriteClick(1);
    QVERIFY(rig.logHas(1, "Ошибка ввода степени одоризации"));
    e->setText(QStringLiteral("18.5"));
    write->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации записана"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(e->text(), QStringLiteral("18.500").rightJustified(17, ' '), 5000);
    QCOMPARE(rig.sim(1).rate(), 18.5f);
    QVERIFY(!write->isEnabled());
}

void TstLdWindow::severityAndStateFlags()
{
    DeskRig rig;
    // A distribution file and a locator file that belong to post 1's controller.
    const QString iniDir = rig.dir.filePath(QStringLiteral("INI"));
    auto put = [&](const QString& name, const QString& text) {
        QFile f(QDir(iniDir).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(toCp1251(text));
    };
    put(QStringLiteral("Распределение признаков ! PS-0001 ! PostOdor ! 3.1.7 ! [01_01_2025_00_00_00].ini"),
        QStringLiteral("[Button1]\r\nname=Авария\r\nAA=3\r\n[Button2]\r\nAB=2\r\n"));
    put(QStringLiteral("Локаторы признаков ! PS-0001 ! PostOdor ! 3.1.7 ! [01_01_2025_00_00_00].ini"),
        QStringLiteral("[Локаторы признаков]\r\nAA=Утечка одоранта\r\nAB=Низкий уровень\r\n"));
    // Another build of the same serial number is not used.
    put(QStringLiteral("Распределение признаков ! PS-0001 ! PostOdor ! 9.9 ! [01_01_2025_00_00_00].ini"),
        QStringLiteral("[Button1]\r\nAC=3\r\n"));
    const vaxtest::ExpectBoxes boxes {{"TFormSitPrz"}};
    QList<MsgRequest> asked;
    ScopedResponder responder([&](const MsgRequest& r) {
        asked << r;
        return int(QMessageBox::No);
    });
    rig.sim(1).setStatusWord(3, 1u << 2);     // AC: no class here
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    QVERIFY(!rig.logHas(1, "Отсутствует файл распределения признаков"));
    QVERIFY(rig.logHas(2, "Отсутствует файл распределения признаков"));
    auto state = [&] { return rig.find<QLabel>(QStringLiteral("pSost1"))->text(); };
    QTRY_COMPARE_WITH_TIMEOUT(state(), QStringLiteral("Норма"), 5000);
    rig.sim(1).setStatusWord(3, 1u << 1);     // AB: warning
    QTRY_COMPARE_WITH_TIMEOUT(state(), QStringLiteral("Предупреждение"), 5000);
    rig.sim(1).setStatusWord(3, 3u);          // AA and AB: alarm
    QTRY_COMPARE_WITH_TIMEOUT(state(), QStringLiteral("Авария"), 5000);

    asked.clear();
    rig.button("btSost", 1)->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].source, QStringLiteral("TFormSitPrz"));
    // Without link the button does nothing.
    auto f = rig.sim(1).slave().faults();
    f.silent = true;
    rig.sim(1).slave().setFaults(f);
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).linkLost, 5000);
    asked.clear();
    rig.button("btSost", 1)->click();
    QCOMPARE(asked.size(), 0);
}

void TstLdWindow::logKeepsNewestLines()
{
    QTemporaryDir dir;
    ld::TFormMain::Options o;
    o.baseDir = dir.path();
    ld::TFormMain w(o);
    for (int i = 0; i < 150; ++i)
        w.LogPost1(QStringLiteral("line %1").arg(i));
    const QStringList lines = w.logLines(1);
    QCOMPARE(lines.size(), 101);
    QVERIFY(lines.last().endsWith(QStringLiteral(" line 149")));
    QVERIFY(lines.first().endsWith(QStringLiteral(" line 49")));
    QCOMPARE(lines.first().indexOf(' '), 10);
    QCOMPARE(lines.first().mid(19, 1), QStringLiteral(" "));
}

void TstLdWindow::connectionFailures()
{
    DeskRig rig;
    {
        IniFile ini(rig.iniPath());
        ini.writeString(QStringLiteral("Right"), QStringLiteral("Port"), QStringLiteral("COM%1").arg(rig.ports[1] + 100));
        qputenv(QByteArray("COM") + QByteArray::number(rig.ports[1] + 100), rig.dir.filePath("nowhere").toLocal8Bit());
        ini.save();
    }
    rig.start();
    // An address no controller can have, set before the first attempt (one
    // second after the start; one read from the settings file is tried in
    // settingsThatWorkedStart).
    ld::PostSettings s = rig.w->postSettings(1);
    s.slaveAddress = 248;
    rig.w->controller(1).setSettings(s);
    QTRY_COMPARE_WITH_TIMEOUT(rig.w->statusPanelText(1), QStringLiteral("Адрес вне допустимого диапазона"), 5000);
    QCOMPARE(rig.find<QLabel>("pSost1")->text(), QStringLiteral("Нет связи"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.w->statusPanelText(3),
                              QStringLiteral("Коммуникационный порт СОМ%1 недоступен").arg(rig.ports[1] + 100), 5000);
    QVERIFY(rig.w->post(2).worker == nullptr);
    QVERIFY(rig.w->post(1).worker == nullptr);
    // The next attempt takes the settings as they are then.
    s.slaveAddress = 1;
    rig.w->controller(1).setSettings(s);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 10000);
    QCOMPARE(rig.w->statusPanelText(0), QStringLiteral(" COM%1,   19200 Бод").arg(rig.ports[0]));
    QVERIFY(rig.w->post(2).worker == nullptr);
}

void TstLdWindow::unauthorisedOdorisationAndModeChange()
{
    DeskRig rig;
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("H100HH"));
    rig.button("btRec", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Запуск сессии"), 10000);
    rig.sim(1).setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).runSeen, 10000);
    // Readiness drops while the controller odorizes.
    rig.sim(1).setReadiness(false);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Несанкционированное одорирование"), 5000);
    QCOMPARE(rig.w->statusPanelText(1), QStringLiteral("Несанкционированное одорирование"));
    const int seen = rig.w->post(1).reportsHandled;
    VAX_WAIT(rig.w->post(1).reportsHandled > seen + 3, QStringLiteral("three more polls"));
    QCOMPARE(rig.logCount(1, "Несанкционированное одорирование"), 1);
    QVERIFY(rig.sim(1).finishRun());
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Данные из контроллера прочитаны"), 10000);
    QVERIFY(rig.logHas(1, "Одоризация остановлена"));
    QCOMPARE(rig.sim(1).stopWrites(), 1);
    // The controller's mode changes while the session is open: it is ended.
    rig.sim(1).setSemiAuto(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Сеcсия завершена"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"), 10000);
    QVERIFY(!rig.w->post(1).sessionOpen);
    QCOMPARE(int(rig.sim(1).tagRecords().size()), 2);
}

void TstLdWindow::importFlagFiles()
{
    DeskRig rig;
    QList<QString> titles;
    const QString src = rig.dir.filePath(QStringLiteral("loc.txt"));
    const QString dist = rig.dir.filePath(QStringLiteral("dist.ini"));
    {
        QFile f(src);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(toCp1251(QStringLiteral("#AA Утечка одоранта\r\n#AB Низкий уровень\r\n#\r\n#AC lost\r\n")));
        QFile d(dist);
        QVERIFY(d.open(QIODevice::WriteOnly));
        d.write("[Button1]\r\nAA=3\r\n");
    }
    QStringList shownFilters;
    rig.chooser = [&](const QString& title, const QString&, const QString& filter) {
        titles << title;
        shownFilters << filter;
        return title.contains(QStringLiteral("локаторов")) ? src : dist;
    };
    int asked = 0;
    ScopedResponder yes([&](const MsgRequest& r) {
        if (r.text.startsWith(QStringLiteral("Отсутствует файл")))
            ++asked;
        return int(QMessageBox::Yes);
    });
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    QCOMPARE(rig.logCount(1, "Файл успешно скопирован"), 2);
    QVERIFY(titles.contains(QStringLiteral("Выберите файл локаторов признаков")));
    QVERIFY(titles.contains(QStringLiteral("Выберите файл распределения признаков")));
    QVERIFY(shownFilters.contains(QStringLiteral("Локаторы (Локаторы признаков*.ini)")));
    QVERIFY(shownFilters.contains(QStringLiteral("Распределение (Распределение признаков*.ini)")));
    const QStringList files = QDir(rig.dir.filePath("INI")).entryList({"*PS-0001 ! PostOdor ! 3.1.7 ! *.ini"}, QDir::Files);
    QCOMPARE(files.size(), 2);
    QString locator;
    for (const QString& f : files)
        if (f.startsWith(QStringLiteral("Локаторы признаков ! ")))
            locator = f;
    QVERIFY(!locator.isEmpty());
    QFile lf(QDir(rig.dir.filePath("INI")).filePath(locator));
    QVERIFY(lf.open(QIODevice::ReadOnly));
    QCOMPARE(fromCp1251(lf.readAll()),
             QStringLiteral("[Локаторы признаков]\r\nAA =  Утечка одоранта\r\nAB =  Низкий уровень\r\n"));
    QCOMPARE(rig.w->post(1).distributionFile, dist);
    rig.sim(1).setStatusWord(3, 1);
    QTRY_COMPARE_WITH_TIMEOUT(rig.find<QLabel>("pSost1")->text(), QStringLiteral("Авария"), 5000);

    // A restart finds the imported files by name, without asking for post 1.
    rig.w.reset();
    const int askedBefore = asked;
    titles.clear();
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logCount(1, "Степень одоризации прочитана") == 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(2, "Степень одоризации прочитана"), 15000);
    QCOMPARE(asked, askedBefore);         // both posts imported their files the first time
    QVERIFY(!rig.logHas(1, "Отсутствует файл распределения признаков"));
}

// A value that does not convert (after stray bytes at the top of the file):
// a clear message naming the key, no connection, and closing leaves the file
// as the operator wrote it.
void TstLdWindow::corruptIniKeepsFile()
{
    DeskRig rig;
    QByteArray bytes;
    {
        QFile f(rig.iniPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytes = QByteArray("\x00\xff\xfe garbage\r\n") + f.readAll();
    }
    bytes.replace("Baudrate=19200", "Baudrate=fast");
    {
        QFile f(rig.iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    const vaxtest::ExpectBoxes boxes {{"раздел [Left], ключ Baudrate: 'fast' не является целым числом"}};
    QList<MsgRequest>& asked = rig.asked;
    rig.start();
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].text.contains(QStringLiteral("Baudrate")));
    QVERIFY(asked[0].text.contains(QStringLiteral("'fast' не является целым числом")));
    QCOMPARE(asked[0].title, QStringLiteral("TANKO (The TAN KOm)"));
    QVERIFY(!rig.find<QTimer>("tmrStart1")->isActive());
    QVERIFY(!rig.find<QTimer>("tmrStart2")->isActive());
    QTest::qWait(1200);                        // a start timer would have fired by now
    QVERIFY(rig.w->post(1).worker == nullptr && rig.w->post(2).worker == nullptr);
    rig.w->close();
    QFile f(rig.iniPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
}

// One section the line cannot run with: the other post connects and polls
// while the box that names the value waits for the operator (an unattended
// start never leaves both posts without polling).
void TstLdWindow::goodPostPollsWhileBoxIsOpen()
{
    DeskRig rig;
    rig.writeSettings({{"Right", "Retries", "abc"}});
    const vaxtest::ExpectBoxes boxes {{"раздел [Right], ключ Retries: 'abc' не является целым числом"}};
    bool boxShown = false, polledWhileOpen = false;
    int requestsSeen = 0;
    rig.onAsk = [&](const MsgRequest& m) {
        if (!m.text.contains(QStringLiteral("Файл настроек")))
            return int(QMessageBox::No);
        boxShown = true;
        // The operator is away: the box stays open until post 1 has read
        // its rate and polled its controller.
        polledWhileOpen = vaxtest::waitFor([&] { return rig.logHas(1, QStringLiteral("Степень одоризации прочитана")); },
                                           QStringLiteral("post 1 to read its rate while the box is open"), 30000)
                          && rig.seesController(1);
        requestsSeen = rig.sim(1).slave().requestCount();
        return int(QMessageBox::Ok);
    };
    rig.start();
    QVERIFY(boxShown);
    QVERIFY(polledWhileOpen);
    QVERIFY(requestsSeen >= 4);                     // identification, rate, two polls
    // Post 2 waits for values it can connect on; its controller heard nothing.
    QVERIFY(rig.w->controller(2).stage().linkIs<ld::Refused>());
    QCOMPARE(rig.sim(2).slave().requestCount(), 0);
    QCOMPARE(rig.w->statusPanelText(3), QStringLiteral("ключ Retries: 'abc' не является целым числом"));
}

void TstLdWindow::settingsThatWorkedStart_data()
{
    QTest::addColumn<QString>("address");   // post 2's, no controller can have it
    QTest::newRow("address 0") << "0";
    QTest::newRow("address 248") << "248";
}

// Values the line takes, outside what the link dialog offers, start their
// post without a box: a port past COM255 and a rate the serial layer sets as
// its highest. An address no controller can have is no start box either: its
// post tells "Адрес вне допустимого диапазона" at every attempt, and connects
// at the next attempt once the address is put right.
void TstLdWindow::settingsThatWorkedStart()
{
    QFETCH(QString, address);
    DeskRig rig;
    rig.usePorts(300, nextPortNumber());
    rig.writeSettings({{"Left", "Baudrate", "921600"}, {"Right", "ModbusAddr", address + " ; none"}});
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    QCOMPARE(rig.w->statusPanelText(0), QStringLiteral(" COM300,   921600 Бод"));
    QCOMPARE(rig.w->postSettings(1).port, 300u);
    QCOMPARE(rig.w->postSettings(1).baud, 921600u);
    QVERIFY(rig.seesController(1));
    QTRY_COMPARE_WITH_TIMEOUT(rig.w->statusPanelText(3), QStringLiteral("Адрес вне допустимого диапазона"), 5000);
    QCOMPARE(rig.find<QLabel>("pSost2")->text(), QStringLiteral("Нет связи"));
    QVERIFY(rig.w->controller(2).stage().linkIs<ld::Connecting>());
    QVERIFY(rig.w->post(2).worker == nullptr);
    QCOMPARE(rig.sim(2).slave().requestCount(), 0);
    QCOMPARE(QString::number(rig.w->postSettings(2).slaveAddress), address);
    for (const MsgRequest& m : rig.asked)
        QVERIFY2(!m.text.contains(QStringLiteral("Файл настроек")), qPrintable(m.text));
    // The address put right: the next attempt connects.
    ld::PostSettings s = rig.w->postSettings(2);
    s.slaveAddress = 1;
    rig.w->controller(2).setSettings(s);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(2, "Степень одоризации прочитана"), 15000);
    rig.w->close();
    IniFile ini(rig.iniPath());
    QCOMPARE(ini.readString(QStringLiteral("Left"), QStringLiteral("Port"), QString()), QStringLiteral("COM300"));
    QCOMPARE(ini.readString(QStringLiteral("Left"), QStringLiteral("Baudrate"), QString()), QStringLiteral("921600"));
}

void TstLdWindow::databaseUnusable_data()
{
    QTest::addColumn<bool>("dbIsFile");
    QTest::newRow("DB folder is a file") << true;
    QTest::newRow("database file is not a database") << false;
}

// A database that cannot be written: one clear message at start-up, the posts
// still connect and show their state, and no session starts (nothing could be
// booked).
void TstLdWindow::databaseUnusable()
{
    QFETCH(bool, dbIsFile);
    DeskRig rig;
    {
        QString path = rig.dir.filePath(QStringLiteral("DB"));
        if (!dbIsFile) {
            QDir().mkpath(path);
            path = ld::databaseFile(path);
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const vaxtest::ExpectBoxes boxes {
        {"LoadDesk.sqlite недоступна"},
        {"База данных недоступна, начать сессию нельзя"},
    };
    QList<MsgRequest>& asked = rig.asked;
    rig.start();
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].text.startsWith(QStringLiteral("База данных")));
    QVERIFY(asked[0].text.endsWith(QStringLiteral("недоступна")));
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.find<QLabel>("pSost1")->text(), QStringLiteral("Норма"), 5000);
    bool logged = false;
    for (const QString& l : rig.w->logLines(1))
        logged = logged || l.contains(QStringLiteral("База данных недоступна, начать сессию нельзя"));
    QVERIFY(logged);
    QVERIFY(!rig.button("btRec", 1)->isEnabled());
    // Even when reached (say, after the readiness prompt), nothing is queued.
    asked.clear();
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("A777AA"));
    rig.w->btRecClick(1);
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 5000);           // shown once the click is handled
    QCOMPARE(asked[0].text, QStringLiteral("База данных недоступна, начать сессию нельзя"));
    QVERIFY(!rig.w->post(1).sessionRequested);
    const int seen = rig.w->post(1).reportsHandled;
    VAX_WAIT(rig.w->post(1).reportsHandled > seen + 3, QStringLiteral("three more polls"));
    QCOMPARE(rig.sim(1).tagWrites(), 0);
    rig.w->close();
}

// The main window with both posts up, grabbed offscreen: the picture is kept
// as ldwindow.png in the test's folder; the state panels carry their colours
// and every caption fits its control.
void TstLdWindow::screenshot()
{
    DeskRig rig;
    rig.start();
    for (int p = 1; p <= 2; ++p)
        QTRY_COMPARE_WITH_TIMEOUT(rig.find<QLabel>(QStringLiteral("pSost%1").arg(p))->text(), QStringLiteral("Норма"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(2, "Степень одоризации прочитана"), 5000);
    const QImage img = rig.w->grab().toImage();
    QVERIFY(!img.isNull());
    QVERIFY(vaxtest::savePicture(img, QStringLiteral("ldwindow.png")));
    for (int p = 1; p <= 2; ++p) {
        QLabel* sost = rig.find<QLabel>(QStringLiteral("pSost%1").arg(p));
        const QPoint c = sost->mapTo(rig.w.get(), QPoint(4, sost->height() / 2));
        QCOMPARE(img.pixelColor(c * img.devicePixelRatio()).rgb(), QColor(5, 255, 5).rgb());
        QCOMPARE(rig.w->statusPanelText(p == 1 ? 0 : 2), QStringLiteral(" COM%1,   19200 Бод").arg(rig.ports[p - 1]));
    }
    for (QLabel* l : rig.w->findChildren<QLabel*>()) {
        if (l->isVisible() && !l->text().isEmpty() && !l->wordWrap())
            QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width(),
                     qPrintable(l->objectName() + ": " + l->text()));
    }
    for (QPushButton* b : rig.w->findChildren<QPushButton*>())
        QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(b->objectName()));
}

// The hidden service menu: F2 edits the report requisites (section "Report",
// Windows-1251, the post sections kept), F1 shows the about box, Esc the
// link dialog.
void TstLdWindow::serviceMenuKeys()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("INI"));
    const QString iniPath = dir.filePath(QStringLiteral("INI/LoadDesk.ini"));
    {
        QFile f(iniPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A port the line allows that no device stands behind.
        f.write(toCp1251(QStringLiteral("[Left]\r\nPort=COM250\r\n[Report]\r\nTitle1=ГРС Северная\r\n")));
    }
    const vaxtest::ExpectBoxes boxes {{"TFormFirm"}, {"TFormAbout"}, {"TFormConn_Par"}};
    QList<MsgRequest> asked;
    QString shown1;
    ScopedResponder responder([&](const MsgRequest& r) {
        asked << r;
        if (r.source != QLatin1String("TFormFirm"))
            return int(QMessageBox::Ok);
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* f = qobject_cast<TFormFirm*>(w)) {
                auto* e1 = f->findChild<QLineEdit*>(QStringLiteral("Edit1"));
                auto* e2 = f->findChild<QLineEdit*>(QStringLiteral("Edit2"));
                auto* ok = f->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
                if (!e1 || !e2 || !ok)
                    return int(QDialog::Rejected);
                shown1 = f->objectField();       // what the dialog shows when it opens
                e1->setText(QStringLiteral("АГЗС №7"));
                e2->setText(QStringLiteral("ООО «Газ»"));
                ok->click();
                return f->result();
            }
        }
        return int(QDialog::Rejected);
    });
    ld::TFormMain::Options o;
    o.baseDir = dir.path();
    o.programName = QStringLiteral("LoadDesk");
    ld::TFormMain w(o);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.FormActivate();
    QTest::keyClick(&w, Qt::Key_F2);
    QTRY_VERIFY_WITH_TIMEOUT(!asked.isEmpty(), 2000);
    QCOMPARE(asked.last().source, QStringLiteral("TFormFirm"));
    QCOMPARE(shown1, QStringLiteral("ГРС Северная"));
    {
        IniFile ini(iniPath);
        QCOMPARE(ini.readString(QStringLiteral("Report"), QStringLiteral("Title1"), QString()), QStringLiteral("АГЗС №7"));
        QCOMPARE(ini.readString(QStringLiteral("Report"), QStringLiteral("Title2"), QString()), QStringLiteral("ООО «Газ»"));
        QVERIFY(ini.readString(QStringLiteral("Left"), QStringLiteral("Port"), QString()).startsWith(QStringLiteral("COM")));
    }
    QFile f(iniPath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains(toCp1251(QStringLiteral("Title1=АГЗС №7"))));
    asked.clear();
    QTest::keyClick(&w, Qt::Key_F1);
    QTRY_VERIFY_WITH_TIMEOUT(!asked.isEmpty(), 2000);
    QCOMPARE(asked.last().source, QStringLiteral("TFormAbout"));
    // Esc opens the link dialog, also from a post's field.
    asked.clear();
    QLineEdit* mass = w.findChild<QLineEdit*>(QStringLiteral("eMassa1"));
    QVERIFY(mass);
    mass->setFocus();
    QTest::keyClick(mass, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!asked.isEmpty(), 2000);
    QCOMPARE(asked.last().source, QStringLiteral("TFormConn_Par"));
    QCOMPARE(asked.last().title, QStringLiteral("Параметры связи с контроллерами"));
    w.close();
}

// Both posts ask for a plate at once: the two blinking warnings stand side
// by side over their own posts, neither covers the other, and each shows its
// whole text.
void TstLdWindow::plateWarningsSideBySide()
{
    QWidget main;
    main.setGeometry(0, 0, 1000, 700);
    main.show();
    const QString text = QStringLiteral("Введите госномер и нажмите Начать сессию");
    ld::TFormGosNo w1(1, text, &main), w2(2, text, &main);
    w1.show();
    w2.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w2));
    QCOMPARE(w1.frameGeometry().left(), 4);
    QCOMPARE(w2.frameGeometry().left(), 508);
    QVERIFY2(!w1.frameGeometry().intersects(w2.frameGeometry()),
             qPrintable(QStringLiteral("%1 .. %2").arg(w1.frameGeometry().right()).arg(w2.frameGeometry().left())));
    for (ld::TFormGosNo* w : {&w1, &w2}) {
        QLabel* l = w->Label1;
        QCOMPARE(l->text(), text);
        QVERIFY2(l->heightForWidth(l->contentsRect().width()) <= l->contentsRect().height(),
                 qPrintable(QStringLiteral("%1 > %2").arg(l->heightForWidth(l->contentsRect().width())).arg(l->contentsRect().height())));
        for (const QString& word : text.split(QLatin1Char(' ')))
            QVERIFY(l->fontMetrics().horizontalAdvance(word) <= l->contentsRect().width());
    }
}

// Titles of the longest kind and a long message: the two posts stay equal
// halves of the window (so each plate warning stands over its own post), the
// titles wrap instead of being cut, and post 2's panels of the status bar stay
// under post 2 whatever post 1's message says (a long one ends in "…").
void TstLdWindow::longTitlesAndMessages()
{
    DeskRig rig;
    {
        IniFile ini(rig.iniPath());
        ini.writeString(QStringLiteral("Left"), QStringLiteral("Title"),
                        QStringLiteral("Наливной пост №1 АГЗС «Северная», площадка налива автоцистерн"));
        ini.writeString(QStringLiteral("Right"), QStringLiteral("Title"), QStringLiteral("Пост 2"));
        ini.save();
    }
    rig.start();
    QVERIFY(QTest::qWaitForWindowExposed(rig.w.get()));
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    auto f = rig.sim(1).slave().faults();
    f.badCountOrEcho = true;                   // the longest kind of link message
    rig.sim(1).slave().setFaults(f);
    const QString text = QStringLiteral("Команда чтения не выполнена. Несоответствие данных в ответе запрашиваемым данным");
    QTRY_COMPARE_WITH_TIMEOUT(rig.w->statusPanelText(1), text, 5000);
    QCoreApplication::processEvents();
    QCOMPARE(rig.w->width(), 1000);
    auto* b1 = rig.find<QWidget>("gbxPost1");
    auto* b2 = rig.find<QWidget>("gbxPost2");
    QVERIFY2(qAbs(b1->width() - b2->width()) <= 1, qPrintable(QStringLiteral("%1 %2").arg(b1->width()).arg(b2->width())));
    for (int p = 1; p <= 2; ++p) {
        QLabel* t = rig.find<QLabel>(QStringLiteral("lblNaliv%1").arg(p));
        QVERIFY(t->heightForWidth(t->contentsRect().width()) <= t->contentsRect().height());
    }
    auto* panel1 = rig.find<QLabel>("statBarPanel1");
    auto* panel2 = rig.find<QLabel>("statBarPanel2");
    QCOMPARE(panel1->toolTip(), text);
    const int p2Left = panel2->mapTo(rig.w.get(), QPoint(0, 0)).x();
    QVERIFY2(p2Left >= b2->x() - 12 && p2Left <= b2->x() + 12,
             qPrintable(QStringLiteral("%1 vs %2").arg(p2Left).arg(b2->x())));
    QVERIFY(panel1->width() < panel1->fontMetrics().horizontalAdvance(text));
    QCOMPARE(panel2->text(), QStringLiteral(" COM%1,   19200 Бод").arg(rig.ports[1]));
    QVERIFY(panel2->fontMetrics().horizontalAdvance(panel2->text()) <= panel2->contentsRect().width());
    rig.sim(1).slave().clearFaults();
}

// The import dialog's entries "Локаторы" and "Распределение" list the files
// of their kind (patterns with Cyrillic letters and a blank, any letter case),
// "Импорт(*.*)" every file; the dialog opens on the entry asked for, and the
// operator's choice of another entry filters anew.
void TstLdWindow::importDialogFilters()
{
    QTemporaryDir dir;
    const QStringList names = {QStringLiteral("Локаторы признаков ! PS-1 ! Post ! 3.1 ! [01_02_2025_10_00_00].ini"),
                               QStringLiteral("ЛОКАТОРЫ ПРИЗНАКОВ old.ini"),
                               QStringLiteral("Распределение признаков ! PS-1 ! Post ! 3.1 ! [x].ini"),
                               QStringLiteral("LoadDesk.ini"), QStringLiteral("Локаторы признаков.txt"),
                               QStringLiteral("calib.dat")};
    for (const QString& n : names) {
        QFile f(dir.filePath(n));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ld::ImportFileDialog dlg(nullptr, QStringLiteral("Выберите файл локаторов признаков"), dir.path(),
                             ld::ImportFileDialog::Locators);
    dlg.show();
    auto* list = dlg.findChild<QListView*>(QStringLiteral("listView"));
    QVERIFY(list);
    auto shown = [&] {
        QStringList out;
        QAbstractItemModel* m = list->model();
        for (int r = 0; r < m->rowCount(list->rootIndex()); ++r)
            out << m->index(r, 0, list->rootIndex()).data().toString();
        out.sort();
        return out;
    };
    auto expect = [&](std::initializer_list<int> which) {
        QStringList want{QStringLiteral("sub")};
        for (int i : which)
            want << names[i];
        want.sort();
        return want;
    };
    QTRY_COMPARE_WITH_TIMEOUT(shown(), expect({0, 1}), 5000);
    auto* combo = dlg.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(combo);
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->currentText(), QStringLiteral("Локаторы"));
    QCOMPARE(combo->itemText(0), QStringLiteral("Импорт(*.*)"));
    QCOMPARE(combo->itemText(2), QStringLiteral("Распределение"));
    // The operator picks "Распределение", then "Импорт(*.*)".
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    emit combo->textActivated(combo->itemText(2));
    QTRY_COMPARE_WITH_TIMEOUT(shown(), expect({2}), 5000);
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    emit combo->textActivated(combo->itemText(0));
    QTRY_COMPARE_WITH_TIMEOUT(shown(), expect({0, 1, 2, 3, 4, 5}), 5000);
    ld::ImportFileDialog dist(nullptr, QStringLiteral("Выберите файл распределения признаков"), dir.path(),
                              ld::ImportFileDialog::Distribution);
    QCOMPARE(dist.selectedNameFilter(), QStringLiteral("Распределение"));
    QCOMPARE(dist.entry(), ld::ImportFileDialog::Distribution);
}

QTEST_MAIN(TstLdWindow)
#include "tst_ldwindow.moc"
