// Main-window details: settings defaults, the rate field and its write, the
// state-flag button, severities from the distribution file, the post log.
#include "cp1251.h"
#include "ldrig.h"

#include <QFile>
#include <QLabel>
#include <QtTest>

using namespace ldtest;

class TstLdWindow : public QObject {
    Q_OBJECT
private slots:
    void settingsDefaultsAndComments();
    void rateFieldAndWrite();
    void severityAndStateFlags();
    void logKeepsNewestLines();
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
    f.write(vax::toCp1251(QStringLiteral("[Left]\r\nPort=COM12 ; the left post\r\nModbusAddr=  5 ;x\r\n"
                                         "Title=Пост А;комментарий\r\n[Right]\r\nRetries=abc\r\n")));
    f.close();
    QString err;
    QVERIFY(!ld::LoadPostSettings(ini, l, r, &err));
    QCOMPARE(l.port, 12u);
    QCOMPARE(int(l.slaveAddress), 5);
    QCOMPARE(l.title, QStringLiteral("Пост А"));
    QVERIFY(err.contains(QStringLiteral("abc")));
    QCOMPARE(ld::CutAtSemicolon(QStringLiteral("  COM3  ; c")), QStringLiteral("COM3"));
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
        f.write(vax::toCp1251(text));
    };
    put(QStringLiteral("Распределение признаков ! PS-0001 ! PostOdor ! 3.1.7 ! [01_01_2025_00_00_00].ini"),
        QStringLiteral("[Button1]\r\nname=Авария\r\nAA=3\r\n[Button2]\r\nAB=2\r\n"));
    put(QStringLiteral("Локаторы признаков ! PS-0001 ! PostOdor ! 3.1.7 ! [01_01_2025_00_00_00].ini"),
        QStringLiteral("[Локаторы признаков]\r\nAA=Утечка одоранта\r\nAB=Низкий уровень\r\n"));
    // Another build of the same serial number is not used.
    put(QStringLiteral("Распределение признаков ! PS-0001 ! PostOdor ! 9.9 ! [01_01_2025_00_00_00].ini"),
        QStringLiteral("[Button1]\r\nAC=3\r\n"));
    QList<vax::MsgRequest> asked;
    vax::ScopedResponder responder([&](const vax::MsgRequest& r) {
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

QTEST_MAIN(TstLdWindow)
#include "tst_ldwindow.moc"
