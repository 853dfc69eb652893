// Vehicle sessions end to end: the workstation against simulated controllers.
#include "dtfun.h"
#include "ldrig.h"
#include "cp1251.h"
#include "ldoptions.h"
#include "suplfunc.h"

#include <QSqlQuery>
#include <QtTest>
#include <ctime>

using namespace ldtest;

class TstLdSession : public QObject {
    Q_OBJECT
private slots:
    void fullSession_data();
    void fullSession();
    void idleEndAndShortPlate();
    void restartRestoresOpenSession();
    void runWayOddMassAndDatabaseError();
    void unstartedRunResetsPhase();
    void chainEndFreesPost_data();
    void chainEndFreesPost();
    void runWayMassTexts_data();
    void runWayMassTexts();
};

void TstLdSession::fullSession_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("three hours east") << QByteArray("Etc/GMT-3");
}

// Plate -> tag entry and read-back -> run start on readiness -> finish bit ->
// session-archive read -> second run ended by "Завершить сессию" with the mass
// -> end tag entry, diagnostics, tables.
void TstLdSession::fullSession()
{
    QFETCH(QByteArray, tz);
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", tz);
    tzset();

    DeskRig rig;
    sim::PostSim& s = rig.sim(1);
    s.addDiag(0x4141, 9);       // flag AA set
    s.addDiag(0x4241, 8);
    s.addDiag(0, 0);
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    QVERIFY(rig.logHas(1, "Зав.№:   PS-0001"));
    QCOMPARE(rig.edit("eNorma", 1)->text().trimmed(), QStringLiteral("16.000"));

    const QString plate = QStringLiteral("А123ВС77");
    rig.edit("eGosNumber", 1)->setText(plate);
    rig.button("btRec", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Запуск сессии"), 10000);
    QVERIFY(rig.logHas(1, "Госномер записан в архив"));
    QVERIFY(rig.logHas(1, "Госномер прочитан из архива"));

    // Run 1: readiness, start, finish while readiness stays.
    s.setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Одорирование начато"), 10000);
    QVERIFY(rig.logHas(1, "Запуск одоризации"));
    QVERIFY(s.finishRun(10.0f, 0.5f));
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Данные из контроллера прочитаны"), 10000);

    // Run 2 starts by itself (session open, readiness present); the operator
    // ends the session while it runs.
    QTRY_VERIFY_WITH_TIMEOUT(s.running() && rig.w->post(1).runSeen, 10000);
    rig.edit("eMassa", 1)->setText(QStringLiteral("12.34"));
    // The readiness stands: once the session has ended, the post asks for the
    // next plate (at a poll of its own time, so it is waited for).
    const QString nextPlate = QStringLiteral("Введите госномер и нажмите Начать сессию");
    const vaxtest::ExpectBoxes nextPlateBox {{nextPlate}};
    rig.button("btStop", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.warnings.contains(nextPlate), 5000);
    QCOMPARE(int(rig.warnings.count(nextPlate)), 1);
    QVERIFY(rig.logHas(1, "Одоризация остановлена"));
    QVERIFY(rig.logHas(1, "Сессия завершена"));
    QVERIFY(rig.logHas(1, "Масса СУГ введена"));
    QVERIFY(rig.logHas(1, "Данные записаны в архив тегов"));
    QVERIFY(rig.logHas(1, "Диагностика прочитана"));

    // The controller's session archive: two runs (768 ... 512 each).
    const auto recs = s.sessionRecords();
    QCOMPARE(int(recs.size()), 4);
    double runM[2], runV[2];
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(int(recs[size_t(2 * i)].ev), 768);
        QCOMPARE(int(recs[size_t(2 * i + 1)].ev), 512);
        runM[i] = double(recs[size_t(2 * i + 1)].modor) - double(recs[size_t(2 * i)].modor);
        runV[i] = double(recs[size_t(2 * i + 1)].vgas) - double(recs[size_t(2 * i)].vgas);
    }
    QVERIFY(runV[0] >= 10.0);

    // Tag entries: the start with the plate, the end keyed by the start's seconds.
    const auto tags = s.tagRecords();
    QCOMPARE(int(tags.size()), 2);
    QCOMPARE(tags[0].key, 0u);
    QCOMPARE(tags[0].text, toCp1251(plate));
    QCOMPARE(tags[1].key, tags[0].time);
    const double sumM = runM[0] + runM[1];
    // The mass as the operator typed it, then the session's odorant.
    QCOMPARE(QString::fromLatin1(tags[1].text),
             QStringLiteral("12.34;") + FloatToText(float(sumM), ld::MassFormat()).left(22 - 6));

    // Tables.
    {
    QSqlDatabase db = rig.db();
    const auto sessions = ld::allRows(db, ld::TblSessMain1);
    QCOMPARE(int(sessions.size()), 1);
    const ld::PostRow& ses = sessions[0];
    QCOMPARE(ses.index, 0);
    QCOMPARE(ses.gosNumb, plate);
    QCOMPARE(ses.dTimeB, ld::shownDateTime(tags[0].time));
    QCOMPARE(ses.dTimeE, ld::shownDateTime(tags[1].time));
    QCOMPARE(ses.mgas.toDouble(), 12.34);
    QVERIFY(qAbs(ses.mOdor.toDouble() - sumM) < 1e-3);
    QVERIFY(qAbs(ses.vgas.toDouble() - (runV[0] + runV[1])) < 1e-3);
    QCOMPARE(ses.norma.toDouble(), 16.0);

    const auto runs = ld::allRows(db, ld::TblSession1);
    QCOMPARE(int(runs.size()), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(runs[size_t(i)].index, i);
        QCOMPARE(runs[size_t(i)].gosNumb, plate);
        QCOMPARE(runs[size_t(i)].dTimeB, ld::shownDateTime(recs[size_t(2 * i)].time));
        QCOMPARE(runs[size_t(i)].dTimeE, ld::shownDateTime(recs[size_t(2 * i + 1)].time));
        QVERIFY(qAbs(runs[size_t(i)].mOdor.toDouble() - runM[i]) < 1e-3);
        QVERIFY(qAbs(runs[size_t(i)].vgas.toDouble() - runV[i]) < 1e-3);
    }
    QCOMPARE(ld::rowCount(db, ld::TblAla1), 3);
    QVERIFY(qAbs(rig.edit("eOdorantConc", 1)->text().toDouble() - sumM / 12.34) < 2e-3);
    // The report prints the mass as entered, and both runs.
    const vaxtest::ExpectBoxes preview {{"ReportPreview"}};
    rig.w->sessionReport(1, ses);
    const QStringList page = rig.w->lastReport().pageTexts(0);
    QVERIFY2(page.contains(QStringLiteral("12.34")), qPrintable(page.join(QLatin1Char('|'))));
    QCOMPARE(int(page.count(QStringLiteral("Начало налива"))), 2);

    // Post 2 took part in nothing.
    QVERIFY(!ld::tableExists(db, ld::TblSession2));
    }

    rig.w.reset();
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

// The idle way of ending a session, and the short-plate warning that returns
// the post to its idle controls.
void TstLdSession::idleEndAndShortPlate()
{
    DeskRig rig;
    const vaxtest::ExpectBoxes expected {{"Введите госномер (не менее 5 символов)"}};
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(2, "Степень одоризации прочитана"), 15000);

    // Four characters: warning, nothing queued, idle controls again.
    rig.edit("eGosNumber", 2)->setText(QStringLiteral("AB12"));
    rig.button("btRec", 2)->click();
    QTRY_COMPARE_WITH_TIMEOUT(rig.warnings.value(0), QStringLiteral("Введите госномер (не менее 5 символов)"), 5000);
    QVERIFY(rig.button("btRec", 2)->isEnabled());
    QVERIFY(!rig.button("btStop", 2)->isEnabled());
    QVERIFY(!rig.w->post(2).sessionRequested);

    rig.edit("eGosNumber", 2)->setText(QStringLiteral("AB123"));
    rig.button("btRec", 2)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(2, "Запуск сессии"), 10000);
    // Session ended while idle, with a mass typed.
    rig.edit("eMassa", 2)->setText(QStringLiteral("12,5"));
    rig.button("btStop", 2)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(2, "Формирование отчета завершено"), 15000);
    QVERIFY(rig.logHas(2, "Сеcсия завершена"));
    const auto tags = rig.sim(2).tagRecords();
    QCOMPARE(int(tags.size()), 2);
    QCOMPARE(tags[1].key, tags[0].time);
    QCOMPARE(QString::fromLatin1(tags[1].text), QStringLiteral(";0.0000;12,5"));
    QCOMPARE(rig.edit("eOdorantConc", 2)->text(), QStringLiteral("0.000"));
    QSqlDatabase db = rig.db();
    const auto rows = ld::allRows(db, ld::TblSessMain2);
    QCOMPARE(int(rows.size()), 1);
    QVERIFY(rows[0].dTimeE.isValid());
    QCOMPARE(rows[0].mgas.toDouble(), 12.5);
    QVERIFY(!rig.button("btStop", 2)->isEnabled());
}

// A program restart with an open session row restores it from the tables.
void TstLdSession::restartRestoresOpenSession()
{
    DeskRig rig;
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("X777XX"));
    rig.button("btRec", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Запуск сессии"), 10000);
    rig.w->close();
    rig.w.reset();

    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    QCOMPARE(rig.edit("eGosNumber", 1)->text(), QStringLiteral("X777XX"));
    QVERIFY(!rig.edit("eGosNumber", 1)->isEnabled());
    QVERIFY(!rig.button("btRec", 1)->isEnabled());
    QVERIFY(rig.button("btStop", 1)->isEnabled());
    QVERIFY(rig.w->post(1).sessionOpen);
    // The restored session runs on: readiness starts a run that is booked in it.
    rig.sim(1).setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).runSeen, 10000);
    rig.sim(1).setReadiness(false);
    QVERIFY(rig.sim(1).finishRun(4.0f, 0.25f));
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Данные из контроллера прочитаны"), 10000);
    QSqlDatabase db = rig.db();
    const auto ses = ld::allRows(db, ld::TblSessMain1);
    QCOMPARE(int(ses.size()), 1);
    QVERIFY(!ses[0].dTimeE.isValid());
    QVERIFY(ses[0].vgas.toDouble() >= 4.0);
}

// On the run way a mass that is not a number counts as an empty field: the
// session closes once, the run is booked once. A database error in the
// diagnostics copy is logged with its own text and the chain goes on.
void TstLdSession::runWayOddMassAndDatabaseError()
{
    DeskRig rig;
    {
        const QString dbDir = rig.dir.filePath(QStringLiteral("DB"));
        QDir().mkpath(dbDir);
        QSqlDatabase db = ld::threadDb(ld::databaseFile(dbDir));
        QVERIFY(ld::CreatePostTable(db, ld::TblAla1));
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TRIGGER refuse BEFORE INSERT ON \"AlaTable1\" BEGIN SELECT RAISE(ABORT, 'table locked by test'); END"));
    }
    ld::closeThreadDb(ld::databaseFile(rig.dir.filePath(QStringLiteral("DB"))));
    rig.sim(1).addDiag(0x4141, 9);
    rig.sim(1).setSemiAuto(true);             // the session ends with the flow read
    rig.sim(1).setFlow(7.5f);
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).controllerMode == 1, 10000);   // a poll has told the mode
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("M001MM"));
    rig.button("btRec", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Запуск сессии"), 10000);
    rig.sim(1).setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).runSeen, 10000);
    rig.edit("eMassa", 1)->setText(QStringLiteral("abc"));
    rig.button("btStop", 1)->click();
    rig.sim(1).setReadiness(false);           // no plate prompt for a next vehicle
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"), 15000);
    QVERIFY(rig.logHas(1, "Масса СУГ не введена"));
    QVERIFY(rig.logHas(1, "Режим ПОЛУАВТОМАТ.  Расход прочитан"));
    QVERIFY(!rig.w->post(1).runSeen && !rig.w->post(1).flowDue);
    QCOMPARE(rig.edit("eOdorantConc", 1)->text(), QStringLiteral("Нет данных"));
    QVERIFY(!rig.logHas(1, "Архив диагностики недоступен"));
    bool dbLogged = false;
    for (const QString& l : rig.w->logLines(1))
        dbLogged = dbLogged || l.contains(QStringLiteral("table locked by test"));
    QVERIFY(dbLogged);
    const auto recs = rig.sim(1).sessionRecords();
    QCOMPARE(int(recs.size()), 2);
    const float runM = recs[1].modor - recs[0].modor;
    const auto tags = rig.sim(1).tagRecords();
    QCOMPARE(int(tags.size()), 2);
    QCOMPARE(QString::fromLatin1(tags[1].text), ";" + FloatToText(runM, ld::MassFormat()));
    {
        QSqlDatabase db = rig.db();
        const auto ses = ld::allRows(db, ld::TblSessMain1);
        QCOMPARE(int(ses.size()), 1);
        QCOMPARE(ses[0].mgas.toDouble(), 0.0);
        QCOMPARE(ses[0].regim.toInt(), 1);
        QCOMPARE(ses[0].hRasx.toDouble(), 7.5);
        QVERIFY(qAbs(ses[0].mOdor.toDouble() - double(runM)) < 1e-3);
        QCOMPARE(int(ld::allRows(db, ld::TblSession1).size()), 1);
    }
    // The post is usable again: a new session starts.
    QTRY_VERIFY_WITH_TIMEOUT(rig.button("btRec", 1)->isEnabled(), 5000);
}

// A run the controller makes without a session ends with the run phase back
// at 0, so the next session's first run is started, not stopped.
void TstLdSession::unstartedRunResetsPhase()
{
    DeskRig rig;
    const vaxtest::ExpectBoxes expected {{"Введите госномер и нажмите Начать сессию"}};   // readiness without a session
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    rig.sim(1).setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.warnings.contains(QStringLiteral("Введите госномер и нажмите Начать сессию")), 5000);
    rig.sim(1).beginRun();
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).runSeen, 5000);
    QVERIFY(rig.sim(1).finishRun());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.w->post(1).runSeen, 5000);
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("P222PP"));
    rig.button("btRec", 1)->click();
    QTRY_VERIFY2_WITH_TIMEOUT(rig.sim(1).running(), qPrintable(rig.w->logLines(1).join('\n')), 10000);
    QCOMPARE(rig.sim(1).startWrites(), 1);
    QCOMPARE(rig.sim(1).stopWrites(), 0);
}

void TstLdSession::chainEndFreesPost_data()
{
    QTest::addColumn<bool>("semiAuto");
    QTest::newRow("automatic") << false;
    QTest::newRow("semi-automatic") << true;
}

// Whether the report chain ends with the diagnostics or, in the
// semi-automatic mode, with the flow: the post is free again afterwards. The
// rate can be edited and written, and the message panel no longer tells of
// the diagnostics read; "ОТЧЕТЫ" is enabled.
void TstLdSession::chainEndFreesPost()
{
    QFETCH(bool, semiAuto);
    DeskRig rig;
    sim::PostSim& s = rig.sim(1);
    s.setSemiAuto(semiAuto);
    s.setFlow(6.5f);
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    // The session takes the controller's mode from the status poll: it is
    // begun once a poll has told the mode.
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).controllerMode == (semiAuto ? 1 : 0) && rig.w->post(1).reportsHandled > 3,
                             10000);
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("K123KK"));
    rig.button("btRec", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Запуск сессии"), 10000);
    QVERIFY(!rig.edit("eNorma", 1)->isEnabled());          // locked while the session runs
    s.setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(s.running() && rig.w->post(1).runSeen, 10000);
    s.setReadiness(false);                                  // the stop comes first (6, then 4)
    rig.edit("eMassa", 1)->setText(QStringLiteral("2"));
    rig.button("btStop", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"), 15000);
    QCOMPARE(rig.logHas(1, "Режим ПОЛУАВТОМАТ.  Расход прочитан"), semiAuto);
    QVERIFY(rig.logHas(1, "Данные из контроллера прочитаны"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->statusPanelText(1) != QStringLiteral("Чтение диагностики"), 3000);
    QVERIFY(rig.edit("eNorma", 1)->isEnabled());
    QVERIFY(rig.button("btReport", 1)->isEnabled());
    // The controller odorized without readiness until the stop: "Начать
    // сессию" comes back once a poll finds it idle.
    QTRY_VERIFY_WITH_TIMEOUT(rig.button("btRec", 1)->isEnabled(), 5000);
    if (semiAuto) {
        QSqlDatabase db = rig.db();
        QCOMPARE(ld::allRows(db, ld::TblSessMain1)[0].hRasx.toDouble(), 6.5);
    }
    // A new rate is written and read back.
    rig.edit("eNorma", 1)->setText(QStringLiteral("18.5"));
    QVERIFY(rig.button("btStepOd_Write", 1)->isEnabled());
    rig.button("btStepOd_Write", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации записана"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(s.rate(), 18.5f, 10000);
    // The next session has no run: its report chain reads the flow (in the
    // semi-automatic mode) but books none, the stopped run's flow being
    // booked with its own session.
    s.setFlow(9.5f);
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("K124KK"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.button("btRec", 1)->isEnabled(), 5000);
    rig.button("btRec", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logCount(1, "Запуск сессии") == 2, 10000);
    rig.button("btStop", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logCount(1, "Формирование отчета завершено") == 2, 15000);
    QSqlDatabase db = rig.db();
    const auto sessions = ld::allRows(db, ld::TblSessMain1);
    QCOMPARE(int(sessions.size()), 2);
    QVERIFY2(sessions[1].hRasx.isNull(), qPrintable(sessions[1].hRasx.toString()));
    QCOMPARE(rig.logCount(1, "Режим ПОЛУАВТОМАТ.  Расход прочитан"), semiAuto ? 2 : 0);
}

void TstLdSession::runWayMassTexts_data()
{
    QTest::addColumn<QString>("typed");      // keys typed into the mass field
    QTest::addColumn<QString>("field");      // what the field takes
    QTest::addColumn<QString>("written");    // the mass in the end entry
    QTest::addColumn<QString>("printed");    // and in the session report (the value stored)
    QTest::newRow("fewer decimals than the format") << "10" << "10" << "10.0" << "10.0";
    QTest::newRow("more decimals than the format") << "12.345" << "12.345" << "12.345" << "12.345";
    QTest::newRow("longer than the field") << "1234.567890123456" << "1234.567890" << "1234.567890" << "1234.56789";
}

// A session ended after a run: the mass reaches the controller's end entry
// with at least the decimals of the format of masses, more as typed; the
// field takes no more than fits beside the odorant mass, which the entry
// holds whole; the session report prints the mass as written.
void TstLdSession::runWayMassTexts()
{
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, written);
    QFETCH(QString, printed);
    DeskRig rig;
    QVERIFY(rig.startWithSession(1, QStringLiteral("K777KK")));
    rig.sim(1).setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).runSeen, 10000);
    QVERIFY(rig.sim(1).finishRun(40.0f, 1234.5f));
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Данные из контроллера прочитаны"), 10000);
    // The next run starts by itself; the session is ended while it runs,
    // after readiness has dropped (else the post would ask for the next
    // plate once the session has ended).
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim(1).running() && rig.w->post(1).runSeen, 10000);
    rig.sim(1).setReadiness(false);
    QVERIFY(rig.seesController(1));
    QLineEdit* mass = rig.edit("eMassa", 1);
    mass->setFocus();
    QTest::keyClicks(mass, typed);
    QCOMPARE(mass->text(), field);
    rig.button("btStop", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"), 15000);
    const auto tags = rig.sim(1).tagRecords();
    QCOMPARE(int(tags.size()), 2);
    QSqlDatabase db = rig.db();
    const auto sessions = ld::allRows(db, ld::TblSessMain1);
    QCOMPARE(int(sessions.size()), 1);
    const QString odor = FloatToText(float(sessions[0].mOdor.toDouble()), ld::MassFormat());
    QVERIFY2(odor.size() >= 6, qPrintable(odor));      // 1234.5 g and more
    QCOMPARE(QString::fromLatin1(tags[1].text), written + QLatin1Char(';') + odor);
    QCOMPARE(sessions[0].mgas.toDouble(), field.toDouble());
    const vaxtest::ExpectBoxes preview {{"ReportPreview"}};
    rig.w->sessionReport(1, sessions[0]);
    QVERIFY2(rig.w->lastReport().pageTexts(0).contains(printed), qPrintable(rig.w->lastReport().pageTexts(0).join('|')));
}

QTEST_MAIN(TstLdSession)
#include "tst_ldsession.moc"
