// A post goes on through what could hold it up, against the simulated
// controller: a controller restarted during a run (keeping or replacing its archive), a run of the
// controller's own, the plate prompt left open, lamps while the link is down,
// the start-up question closed with the close box.
#include "dtfun.h"
#include "testwait.h"
#include "ldrig.h"

#include <QLabel>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <QtTest>

using namespace ldtest;

class TstLdFaults : public QObject {
    Q_OBJECT
private slots:
    void restartMidRun_data();
    void restartMidRun();
    void bothRestartedDuringRun();
    void ownRunWithoutReadiness();
    void platePromptKeepsPolling();
    void lampsWithoutLink();
    void startupQuestionCloseBox();
    void endWhileRunIsRead();
    void endWhileStartIsRefused();
    void sessionArchiveUnavailableAtEnd_data();
    void sessionArchiveUnavailableAtEnd();
    void programRestartAfterRunEnded_data();
    void programRestartAfterRunEnded();
    void startWaitsForEndEntry();
    void startDuringReportChain();
    void endAgainWhileClosing();
    void startDuringReconnection();
    void startWhileDiagnosticsFail();
};

void TstLdFaults::restartMidRun_data()
{
    QTest::addColumn<bool>("olderArchive");
    QTest::addColumn<qint64>("clockOffset");   // the controller's clock ahead of the workstation's, s
    QTest::addColumn<qint64>("clockStep");     // its clock moved in the restart, s
    QTest::newRow("archive kept") << false << qint64(0) << qint64(0);
    QTest::newRow("older archive") << true << qint64(0) << qint64(0);
    QTest::newRow("archive kept, clock 3 h behind") << false << qint64(-3 * 3600) << qint64(0);
    QTest::newRow("older archive, clock 2 days ahead") << true << qint64(2 * 86400) << qint64(0);
    QTest::newRow("archive kept, clock back an hour in the restart") << false << qint64(0) << qint64(-3600);
    QTest::newRow("archive kept, clock back 6 s in the restart") << false << qint64(0) << qint64(-6);
    QTest::newRow("older archive, clock ahead 15 s in the restart") << true << qint64(0) << qint64(15);
    QTest::newRow("older archive, clock back a day in the restart") << true << qint64(-3 * 3600) << qint64(-86400);
}

// The controller restarts while it odorizes: no end of the run ever comes.
// The post polls on (link shown as it is, readiness followed, no new run),
// and when the session ends the open run is closed: with the start record
// as the newest record ("archive kept") and without one ("older archive")
// alike, the run keeps its own start and ends where the post last saw it
// odorize, on the controller's clock before the restart (it is booked no
// longer than the controller odorized, whatever came after); its amounts and
// the session's, never read, are unknown, not zeros, in the tables, on the
// post and in the report. The run's times are the controller's, as the
// session's are, whatever the workstation's clock says: the run lies within
// its session and the session's report lists it, also when the controller's
// clock went back in the restart.
void TstLdFaults::restartMidRun()
{
    QFETCH(bool, olderArchive);
    QFETCH(qint64, clockOffset);
    QFETCH(qint64, clockStep);
    DeskRig rig;
    sim::PostSim& s = rig.sim(1);
    const QDateTime now = QDateTime::currentDateTime();
    s.setClock(quint32(qint64(ld::controllerSeconds(QDateTime(now.date(), now.time(), Qt::UTC))) + clockOffset));
    QVERIFY(rig.startWithSession(1, QStringLiteral("R777RR")));
    s.setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(s.running() && rig.w->post(1).runSeen, 10000);
    QDateTime bookedStart, sessionStart;                // the run's start as booked when it began
    {
        QSqlDatabase db = rig.db();
        const auto open = ld::allRows(db, ld::TblSession1);
        QCOMPARE(int(open.size()), 1);
        bookedStart = open[0].dTimeB;
        QVERIFY(bookedStart.isValid() && !open[0].dTimeE.isValid());
        sessionStart = ld::allRows(db, ld::TblSessMain1).at(0).dTimeB;
    }
    // Booked in the controller's clock: at its start record's time, within
    // the seconds a poll may lag, and not before the session.
    const QDateTime startRecord = ld::shownDateTime(s.sessionRecords().back().time);
    QVERIFY2(qAbs(bookedStart.secsTo(startRecord)) <= 3 && bookedStart >= sessionStart,
             qPrintable(bookedStart.toString(Qt::ISODate) + " / " + startRecord.toString(Qt::ISODate)));
    // The controller odorizes four seconds, and is cut there.
    const quint32 began = s.sessionRecords().back().time;
    VAX_WAIT(s.clock() >= began + 4, QStringLiteral("four seconds of the run"));
    const QDateTime cut = ld::shownDateTime(s.clock());
    s.restart(olderArchive, clockStep);
    const QString waitText = QStringLiteral("Конец налива в архиве сессий не найден: чтение будет повторено");
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, waitText), 10000);
    // Polls go on between the tries; the link is shown as it is.
    const int handled = rig.w->post(1).reportsHandled;
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).reportsHandled > handled + 20, 5000);
    QCOMPARE(rig.find<QLabel>("pSost1")->text(), QStringLiteral("Норма"));
    QVERIFY(!rig.w->post(1).linkLost);
    QVERIFY(!rig.logHas(1, "Не удалось прочитать данные из контроллера"));
    QCOMPARE(rig.logCount(1, waitText), 1);
    s.setReadiness(false);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ"), 5000);
    s.setReadiness(true);
    const int seen = rig.w->post(1).reportsHandled;
    VAX_WAIT(rig.w->post(1).reportsHandled > seen + 3, QStringLiteral("three polls with readiness back"));
    QCOMPARE(s.startWrites(), 1);                      // no new run over the open one
    QVERIFY(!s.running());
    // The operator ends the session.
    rig.edit("eMassa", 1)->setText(QStringLiteral("3"));
    rig.button("btStop", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"), 15000);
    QVERIFY(rig.logHas(1, "Конец налива в архиве сессий не найден: налив закрыт по данным архива"));
    QSqlDatabase db = rig.db();
    const auto runs = ld::allRows(db, ld::TblSession1);
    QCOMPARE(int(runs.size()), 1);
    QVERIFY(runs[0].dTimeB.isValid() && runs[0].dTimeE.isValid());
    QCOMPARE(runs[0].dTimeB, bookedStart);              // the run keeps its own start
    // It ends at the last poll that saw it odorize, a moment before the cut.
    QVERIFY2(runs[0].dTimeE <= cut && runs[0].dTimeE.secsTo(cut) <= 3 && runs[0].dTimeE > runs[0].dTimeB,
             qPrintable(runs[0].dTimeB.toString(Qt::ISODate) + " " + runs[0].dTimeE.toString(Qt::ISODate) + " cut "
                        + cut.toString(Qt::ISODate)));
    QVERIFY(runs[0].mOdor.isNull() && runs[0].vgas.isNull());
    if (!olderArchive) {
        const auto recs = s.sessionRecords();
        QCOMPARE(int(recs.size()), 1);                 // the start, never an end
        QCOMPARE(recs[0].ev, quint16(768));
    }
    const auto ses = ld::allRows(db, ld::TblSessMain1);
    QCOMPARE(int(ses.size()), 1);
    QVERIFY(ses[0].dTimeE.isValid());
    // The session's end is its end entry as the controller booked it; on a
    // clock that went on, the run lies within its session.
    QCOMPARE(ses[0].dTimeE, ld::shownDateTime(s.tagRecords().back().time));
    const QString span = ses[0].dTimeB.toString(Qt::ISODate) + " [" + runs[0].dTimeB.toString(Qt::ISODate) + ", "
                         + runs[0].dTimeE.toString(Qt::ISODate) + "] " + ses[0].dTimeE.toString(Qt::ISODate);
    if (clockStep >= 0)
        QVERIFY2(ses[0].dTimeB <= runs[0].dTimeB && runs[0].dTimeB < ses[0].dTimeE && runs[0].dTimeE <= ses[0].dTimeE,
                 qPrintable(span));
    QCOMPARE(ses[0].mgas.toDouble(), 3.0);
    QVERIFY(ses[0].mOdor.isNull() && ses[0].vgas.isNull());
    QCOMPARE(rig.edit("eOdorantMassa", 1)->text(), ld::kUnknownAmount);
    QCOMPARE(rig.edit("eOdorantConc", 1)->text(), ld::kUnknownAmount);
    // The end entry: the mass typed (3) with the decimals of the format of
    // masses, no odorant mass known.
    QCOMPARE(s.tagRecords().back().text, QByteArray("3.00;-"));
    // The report lists the run, its amounts and the totals unknown: the
    // run's three values and the four totals of the odorant and the volume.
    const vaxtest::ExpectBoxes preview {{"ReportPreview"}};
    rig.w->sessionReport(1, ses[0]);
    const QStringList texts = rig.w->lastReport().pageTexts(0);
    const QString report = texts.join(QLatin1Char('\n'));
    QVERIFY2(texts.contains(QStringLiteral("Начало налива")) && texts.contains(DateTimeToText(runs[0].dTimeB)),
             qPrintable(report));
    QVERIFY2(!report.contains(QStringLiteral("NAN")) && texts.count(ld::kUnknownAmount) == 7, qPrintable(report));
    // The post serves the next vehicle.
    QTRY_VERIFY_WITH_TIMEOUT(rig.button("btRec", 1)->isEnabled(), 5000);
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("S888SS"));
    rig.button("btRec", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logCount(1, "Запуск сессии") == 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(s.running() && rig.w->post(1).runSeen, 10000);
    QVERIFY(s.finishRun(2.0f, 0.1f));
    QTRY_VERIFY2_WITH_TIMEOUT(rig.logCount(1, "Данные из контроллера прочитаны") == 2, qPrintable(rig.w->logLines(1).mid(rig.w->logLines(1).size() - 9).join("|").remove(QRegularExpression("14.12.2026 "))), 10000);
    QSqlDatabase db2 = rig.db();
    const auto runs2 = ld::allRows(db2, ld::TblSession1);
    QCOMPARE(int(runs2.size()), 2);
    QVERIFY(runs2[1].dTimeE >= runs2[1].dTimeB);
    QVERIFY(runs2[1].vgas.toDouble() >= 2.0);
    // The next session begins on the controller's clock as it is now.
    const auto ses2 = ld::allRows(db2, ld::TblSessMain1);
    QCOMPARE(ses2.at(1).dTimeB, ld::shownDateTime(s.tagRecords().back().time));
    QVERIFY(ses2[1].dTimeB <= runs2[1].dTimeB);
}

// The program and the controller are both restarted during a run; the
// operator ends the restored session: after a few tries for the run's end the
// open run is closed with what the archive holds, and the session ends.
void TstLdFaults::bothRestartedDuringRun()
{
    DeskRig rig;
    sim::PostSim& s = rig.sim(1);
    QVERIFY(rig.startWithSession(1, QStringLiteral("T999TT")));
    s.setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(s.running() && rig.w->post(1).runSeen, 10000);
    rig.w->close();
    rig.w.reset();
    s.restart();
    s.setReadiness(false);
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    QVERIFY(rig.w->post(1).sessionOpen && rig.w->post(1).odorStarted);
    rig.edit("eMassa", 1)->setText(QStringLiteral("2"));
    rig.button("btStop", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"), 20000);
    QVERIFY(rig.logHas(1, "Конец налива в архиве сессий не найден: налив закрыт по данным архива"));
    QSqlDatabase db = rig.db();
    const auto runs = ld::allRows(db, ld::TblSession1);
    QCOMPARE(int(runs.size()), 1);
    QVERIFY(runs[0].dTimeE.isValid() && runs[0].dTimeE >= runs[0].dTimeB);
    QVERIFY(runs[0].mOdor.isNull() && runs[0].vgas.isNull());   // never read: unknown
    const auto ses = ld::allRows(db, ld::TblSessMain1);
    QVERIFY(ses[0].dTimeE.isValid());
    QVERIFY(ses[0].mOdor.isNull());
}

// The controller runs by itself without readiness and without a session:
// "Несанкционированное одорирование" while it runs, the post idle again when
// it has stopped (the log keeps the message); a second such run is told again.
void TstLdFaults::ownRunWithoutReadiness()
{
    DeskRig rig;
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.button("btRec", 1)->isEnabled(), 5000);
    for (int run = 1; run <= 2; ++run) {
        rig.sim(1).beginRun();
        QTRY_COMPARE_WITH_TIMEOUT(rig.w->statusPanelText(1), QStringLiteral("Несанкционированное одорирование"), 5000);
        QVERIFY(!rig.button("btRec", 1)->isEnabled());
        QVERIFY(rig.sim(1).finishRun());
        QTRY_VERIFY_WITH_TIMEOUT(rig.button("btRec", 1)->isEnabled(), 5000);
        QVERIFY(!rig.button("btStop", 1)->isEnabled());
        QVERIFY(rig.edit("eGosNumber", 1)->isEnabled());
        QCOMPARE(rig.w->statusPanelText(1), QString());
        QCOMPARE(rig.logCount(1, "Несанкционированное одорирование"), run);
    }
    QCOMPARE(rig.sim(1).stopWrites(), 0);
}

// While the plate prompt is open (modal), the post polls on: a short run of
// the controller's own is seen beginning and ending.
void TstLdFaults::platePromptKeepsPolling()
{
    DeskRig rig;
    const vaxtest::ExpectBoxes expected {{"Введите госномер и нажмите Начать сессию"}};
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    bool seen = false;
    rig.onAsk = [&](const MsgRequest& m) {
        if (m.source == QLatin1String("TFormGosNo1") && m.text.startsWith(QStringLiteral("Введите госномер и"))) {
            // The prompt is up: the modal loop runs meanwhile.
            rig.sim(1).beginRun();
            seen = vaxtest::waitFor([&] { return rig.w->post(1).runSeen; }, QStringLiteral("the run to begin"));
            rig.sim(1).finishRun();
            seen = seen && vaxtest::waitFor([&] { return !rig.w->post(1).runSeen; }, QStringLiteral("the run to end"));
        }
        return int(QMessageBox::No);
    };
    rig.sim(1).setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.warnings.contains(QStringLiteral("Введите госномер и нажмите Начать сессию")), 5000);
    QVERIFY(seen);
    QVERIFY(rig.logHas(1, "Одорирование начато"));
}

// With the link down the lamps show no state.
void TstLdFaults::lampsWithoutLink()
{
    DeskRig rig;
    const vaxtest::ExpectBoxes expected {{"Введите госномер и нажмите Начать сессию"}};   // readiness without a session
    rig.sim(1).setReadiness(true);
    rig.sim(1).setSemiAuto(true);
    rig.start();
    auto colour = [&](const char* name) { return rig.find<QLabel>(name)->property("bgColor").value<QColor>(); };
    QTRY_COMPARE_WITH_TIMEOUT(colour("pCW1"), QColor(0, 255, 0), 15000);
    QCOMPARE(colour("pRegim1"), QColor(0, 255, 0));
    QCOMPARE(colour("pOdor1"), QColor(255, 255, 0));
    auto f = rig.sim(1).slave().faults();
    f.silent = true;
    rig.sim(1).slave().setFaults(f);
    QTRY_COMPARE_WITH_TIMEOUT(rig.find<QLabel>("pSost1")->text(), QStringLiteral("Нет связи"), 5000);
    for (const char* l : {"pCW1", "pRegim1", "pOdor1"})
        QCOMPARE(colour(l), QColor(192, 192, 192));
    rig.sim(1).slave().clearFaults();
    QTRY_COMPARE_WITH_TIMEOUT(colour("pCW1"), QColor(0, 255, 0), 5000);
}

// "Отсутствует файл ..." closed with the window's close box: no file dialog,
// nothing imported; only "Да" goes on.
void TstLdFaults::startupQuestionCloseBox()
{
    DeskRig rig;
    int chosen = 0;
    rig.chooser = [&](const QString&, const QString&, const QString&) {
        ++chosen;
        return QString();
    };
    MessageService::clearResponder();                  // the real boxes
    int closed = 0;
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++closed;
            box->close();                              // the close box
        }
    });
    closer.start();
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(closed >= 4, 20000);      // two questions per post
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 5000);
    QCOMPARE(chosen, 0);
    QVERIFY(!rig.logHas(1, "Отсутствует файл локаторов признаков"));
    QVERIFY(rig.w->post(1).locatorFile.isEmpty());
    closer.stop();
}

// The run has just ended by itself and its data are being read from the
// session archive when the operator presses "Завершить сессию": the session
// is closed once, after the read, with the run's amounts in its totals and in
// its end entry.
void TstLdFaults::endWhileRunIsRead()
{
    DeskRig rig;
    sim::PostSim& s = rig.sim(1);
    s.setTotalsGrow(false);
    QVERIFY(rig.startWithSession(1, QStringLiteral("E555EE")));
    s.setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(s.running() && rig.w->post(1).runSeen, 10000);
    QVERIFY(!rig.button("btReport", 1)->isEnabled());   // no reports while it odorizes
    // The first record read from now on waits until the button is pressed.
    std::atomic<int> hold{1};
    std::atomic<bool> held{false};
    s.slave().setRequestObserver([&](const sim::SlaveRequest& r) {
        if (r.function == 20 && hold.exchange(0) == 1) {
            held = true;
            while (held)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    s.setReadiness(false);                    // no next run after this one
    QVERIFY(s.finishRun(4.0f, 50.0f));
    VAX_WAIT(held.load(), QStringLiteral("the exchange to be held"));
    rig.edit("eMassa", 1)->setText(QStringLiteral("10"));
    rig.button("btStop", 1)->click();
    held = false;
    QTRY_VERIFY2_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"),
                              qPrintable(rig.w->logLines(1).join(QLatin1String(" | "))), 15000);
    const int seen = rig.w->post(1).reportsHandled;
    VAX_WAIT(rig.w->post(1).reportsHandled > seen + 2, QStringLiteral("two polls after the report"));
    s.slave().setRequestObserver({});
    QVERIFY(rig.button("btReport", 1)->isEnabled());
    QCOMPARE(rig.logCount(1, "Сессия завершена") + rig.logCount(1, QStringLiteral("Сеcсия завершена")), 1);
    QSqlDatabase db = rig.db();
    const auto runs = ld::allRows(db, ld::TblSession1);
    QCOMPARE(int(runs.size()), 1);
    QCOMPARE(runs[0].mOdor.toDouble(), 50.0);
    const auto ses = ld::allRows(db, ld::TblSessMain1);
    QCOMPARE(int(ses.size()), 1);
    QCOMPARE(ses[0].mOdor.toDouble(), 50.0);
    QCOMPARE(ses[0].mgas.toDouble(), 10.0);
    const auto tags = s.tagRecords();
    QCOMPARE(int(tags.size()), 2);                    // the start and one end
    QCOMPARE(tags[1].text, QByteArray("10.0;50.0"));   // the mass typed (10) with the decimals of masses
}

// The controller refuses to start (the start command fails again and again)
// and the operator ends the session: the start is replaced by the stop, no
// run is booked, and the run booked before keeps its data.
void TstLdFaults::endWhileStartIsRefused()
{
    DeskRig rig;
    sim::PostSim& s = rig.sim(1);
    s.setTotalsGrow(false);
    QVERIFY(rig.startWithSession(1, QStringLiteral("H321HH")));
    s.setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(s.running() && rig.w->post(1).runSeen, 10000);
    s.setReadiness(false);
    QVERIFY(s.finishRun(3.0f, 40.0f));
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Данные из контроллера прочитаны"), 10000);
    s.setClock(s.clock() + 60);
    s.setStartRefused(true);
    s.setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Не удалось начать одоризацию"), 10000);
    // The readiness stands: once the session has ended, the post asks for the
    // next plate (at a poll of its own time, so it is waited for).
    const QString nextPlate = QStringLiteral("Введите госномер и нажмите Начать сессию");
    const vaxtest::ExpectBoxes nextPlateBox {{nextPlate}};
    rig.button("btStop", 1)->click();
    QTRY_VERIFY2_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"),
                              qPrintable(rig.w->logLines(1).join(QLatin1String(" | "))), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.warnings.contains(nextPlate), 5000);
    QCOMPARE(s.startWrites(), 1);
    QSqlDatabase db = rig.db();
    const auto runs = ld::allRows(db, ld::TblSession1);
    QCOMPARE(int(runs.size()), 1);
    QCOMPARE(runs[0].mOdor.toDouble(), 40.0);
    QCOMPARE(runs[0].vgas.toDouble(), 3.0);
    QCOMPARE(runs[0].dTimeE, ld::shownDateTime(s.sessionRecords()[1].time));
    const auto ses = ld::allRows(db, ld::TblSessMain1);
    QCOMPARE(ses[0].mOdor.toDouble(), 40.0);
    QVERIFY(ses[0].dTimeE.isValid());
}

// The controller refuses its session archive when the session ends during a
// run: "Архив сессий недоступен", yet the session ends (end entry,
// diagnostics), the run's row is closed, and the next start of the program
// takes no run for one under way.
void TstLdFaults::sessionArchiveUnavailableAtEnd_data()
{
    QTest::addColumn<bool>("brokenState");
    QTest::newRow("records refused") << false;
    // A state whose ring would run round the address range: refused with a
    // message, no record of it read.
    QTest::newRow("ring past the address range") << true;
}

void TstLdFaults::sessionArchiveUnavailableAtEnd()
{
    QFETCH(bool, brokenState);
    DeskRig rig;
    sim::PostSim& s = rig.sim(1);
    QVERIFY(rig.startWithSession(1, QStringLiteral("U100UU")));
    s.setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(s.running() && rig.w->post(1).runSeen, 10000);
    if (brokenState)
        s.setRingBase(sim::PostSim::Sessions, 0xFFFFFFF8u);
    else
        s.setArchiveUnavailable(sim::PostSim::Sessions, true);
    s.slave().clearRequestLog();
    s.setReadiness(false);
    rig.edit("eMassa", 1)->setText(QStringLiteral("4"));
    rig.button("btStop", 1)->click();
    QTRY_VERIFY2_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"),
                              qPrintable(rig.w->logLines(1).join(QLatin1String(" | "))), 15000);
    QVERIFY(rig.logHas(1, "Архив сессий недоступен"));
    QCOMPARE(rig.logHas(1, "Неверное состояние архива: записи выходят за пределы памяти контроллера."), brokenState);
    for (const auto& q : s.slave().requestLog())
        QVERIFY(q.function != 20 || q.address < 0xFFFF0000u);
    QCOMPARE(rig.logCount(1, "Сессия завершена"), 1);
    QCOMPARE(int(s.tagRecords().size()), 2);
    // The last poll before the stop may have seen the controller odorize
    // without readiness: "Начать сессию" comes back once a poll finds it idle.
    QTRY_VERIFY_WITH_TIMEOUT(rig.button("btRec", 1)->isEnabled(), 5000);
    {
        QSqlDatabase db = rig.db();
        const auto runs = ld::allRows(db, ld::TblSession1);
        QCOMPARE(int(runs.size()), 1);
        QVERIFY(runs[0].dTimeE.isValid());
        QVERIFY(runs[0].mOdor.isNull() && runs[0].vgas.isNull());   // never read
        const auto ses = ld::allRows(db, ld::TblSessMain1);
        QVERIFY(ses[0].dTimeE.isValid());
        QCOMPARE(ses[0].mgas.toDouble(), 4.0);
        QVERIFY(ses[0].mOdor.isNull());
    }
    rig.w->close();
    rig.w.reset();
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    QVERIFY(!rig.w->post(1).odorStarted);
    QVERIFY(!rig.w->post(1).sessionOpen);
}

void TstLdFaults::programRestartAfterRunEnded_data()
{
    QTest::addColumn<bool>("readiness");
    QTest::newRow("readiness stays") << true;
    QTest::newRow("readiness dropped") << false;
}

// The program is closed while its controller odorizes, and the run ends
// while the program is down. At the next start the open run is read from the
// session archive and booked in the restored session, and the next run of
// that session starts on readiness as usual.
void TstLdFaults::programRestartAfterRunEnded()
{
    QFETCH(bool, readiness);
    DeskRig rig;
    sim::PostSim& s = rig.sim(1);
    s.setTotalsGrow(false);
    QVERIFY(rig.startWithSession(1, QStringLiteral("P555PP")));
    s.setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(s.running() && rig.w->post(1).runSeen, 10000);
    rig.w->close();
    rig.w.reset();
    QVERIFY(s.finishRun(4.0f, 0.5f));
    s.setReadiness(readiness);
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Данные из контроллера прочитаны"), 15000);
    QVERIFY(rig.w->post(1).sessionOpen);
    {
        QSqlDatabase db = rig.db();
        const auto runs = ld::allRows(db, ld::TblSession1);
        QCOMPARE(int(runs.size()), 1);
        QVERIFY(runs[0].dTimeE.isValid() && runs[0].dTimeE >= runs[0].dTimeB);
        QCOMPARE(runs[0].vgas.toDouble(), 4.0);
        QCOMPARE(runs[0].mOdor.toDouble(), 0.5);
        const auto ses = ld::allRows(db, ld::TblSessMain1);
        QCOMPARE(int(ses.size()), 1);
        QVERIFY(!ses[0].dTimeE.isValid());
        QCOMPARE(ses[0].vgas.toDouble(), 4.0);
    }
    // The session goes on: readiness starts its next run.
    s.setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(s.running() && s.startWrites() == 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).runSeen, 10000);
    QVERIFY(s.finishRun(2.0f, 0.25f));
    QTRY_VERIFY_WITH_TIMEOUT(rig.logCount(1, "Данные из контроллера прочитаны") == 2, 10000);
    QSqlDatabase db = rig.db();
    const auto runs = ld::allRows(db, ld::TblSession1);
    QCOMPARE(int(runs.size()), 2);
    QCOMPARE(runs[1].vgas.toDouble(), 2.0);
    QCOMPARE(ld::allRows(db, ld::TblSessMain1)[0].vgas.toDouble(), 6.0);
}

// The controller refuses every request while a session's end entry is to be
// written: "Начать сессию" stays off (the plate may be typed) until the entry
// has been written and read back, so that a new start cannot take its place.
// Then the next session starts, and its run starts on readiness.
void TstLdFaults::startWaitsForEndEntry()
{
    DeskRig rig;
    sim::PostSim& s = rig.sim(1);
    QVERIFY(rig.startWithSession(1, QStringLiteral("N100NN")));
    auto f = s.slave().faults();
    f.forcedException = 4;
    s.slave().setFaults(f);
    rig.edit("eMassa", 1)->setText(QStringLiteral("3"));
    rig.button("btStop", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Не удалось записать данные в архив тегов"), 10000);
    QVERIFY(rig.logHas(1, "Сеcсия завершена"));
    QVERIFY(!rig.button("btRec", 1)->isEnabled());
    QVERIFY(!rig.button("btStop", 1)->isEnabled());
    QVERIFY(rig.edit("eGosNumber", 1)->isEnabled());
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("N200NN"));
    rig.button("btRec", 1)->click();                     // off: nothing is started
    QVERIFY(!rig.w->post(1).sessionRequested);
    s.slave().clearFaults();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"), 15000);
    QVERIFY(rig.button("btRec", 1)->isEnabled());
    rig.button("btRec", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logCount(1, "Запуск сессии") == 2, 10000);
    const auto tags = s.tagRecords();
    QCOMPARE(int(tags.size()), 3);
    QCOMPARE(tags[1].key, tags[0].time);                 // the first session's end entry
    QCOMPARE(tags[2].text, QByteArray("N200NN"));
    {
        QSqlDatabase db = rig.db();
        const auto ses = ld::allRows(db, ld::TblSessMain1);
        QCOMPARE(int(ses.size()), 2);
        QCOMPARE(ses[0].dTimeE, ld::shownDateTime(tags[1].time));
        QCOMPARE(ses[0].mgas.toDouble(), 3.0);
        QVERIFY(!ses[1].dTimeE.isValid());
    }
    s.setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(s.running() && rig.w->post(1).runSeen, 10000);
}

// In the semi-automatic mode a session is started while the ended one's
// diagnostics are still read ("Начать сессию" is enabled once its end entry
// is in the tag archive): the new session opens with its own row, "Запуск
// сессии" logged, although its start entry is read back before the ended
// session's flow; the ended one's report chain still completes.
void TstLdFaults::startDuringReportChain()
{
    DeskRig rig;
    rig.replyTimeoutMs = 8000;
    sim::PostSim& s = rig.sim(1);
    s.setSemiAuto(true);
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).controllerMode == 1, 10000);   // a poll has told the mode
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("D100DD"));
    rig.button("btRec", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Запуск сессии"), 10000);
    // The diagnostics archive's state is held on the wire.
    s.slave().setStatusRegister(2021);
    auto f = s.slave().faults();
    f.statusDelayMs = 60000;
    s.slave().setFaults(f);
    rig.button("btStop", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Чтение диагностики"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        for (const auto& r : s.slave().requestLog())
            if (r.function == 3 && r.address == 2021)
                return true;
        return false;
    }(), 5000);
    QVERIFY(rig.button("btRec", 1)->isEnabled());
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("D200DD"));
    rig.button("btRec", 1)->click();
    f.statusDelayMs = 0;
    s.slave().setFaults(f);                                  // the held reply goes out
    QTRY_VERIFY_WITH_TIMEOUT(rig.logCount(1, "Запуск сессии") == 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"), 10000);
    QVERIFY(rig.w->post(1).sessionOpen);
    QVERIFY(rig.button("btStop", 1)->isEnabled());
    const auto tags = s.tagRecords();
    QCOMPARE(int(tags.size()), 3);
    QCOMPARE(tags[2].text, QByteArray("D200DD"));
    QSqlDatabase db = rig.db();
    const auto ses = ld::allRows(db, ld::TblSessMain1);
    QCOMPARE(int(ses.size()), 2);
    QCOMPARE(ses[0].gosNumb, QStringLiteral("D100DD"));
    QVERIFY(ses[0].dTimeE.isValid());
    QCOMPARE(ses[1].gosNumb, QStringLiteral("D200DD"));
    QCOMPARE(ses[1].dTimeB, ld::shownDateTime(tags[2].time));
    QVERIFY(!ses[1].dTimeE.isValid());
    QCOMPARE(ses[1].regim.toInt(), 1);
}

// "Завершить сессию" given again while the session's end entry is repeated
// (the link fails) changes nothing: the entry is written once the link works,
// and the report chain (diagnostics) follows as usual.
void TstLdFaults::endAgainWhileClosing()
{
    DeskRig rig;
    sim::PostSim& s = rig.sim(1);
    QVERIFY(rig.startWithSession(1, QStringLiteral("E100EE")));
    auto f = s.slave().faults();
    f.forcedException = 4;
    s.slave().setFaults(f);
    rig.button("btStop", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Не удалось записать данные в архив тегов"), 10000);
    rig.w->btStopClick(1);                               // the button is off; the command is refused
    QCOMPARE(rig.logCount(1, "Сеcсия завершена"), 1);
    s.slave().clearFaults();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"), 15000);
    QVERIFY(rig.logHas(1, "Чтение диагностики"));
    QCOMPARE(rig.logCount(1, "Сеcсия завершена"), 1);
    const auto tags = s.tagRecords();
    QCOMPARE(int(tags.size()), 2);
    QCOMPARE(tags[1].key, tags[0].time);                 // the session's end entry
    QSqlDatabase db = rig.db();
    const auto ses = ld::allRows(db, ld::TblSessMain1);
    QCOMPARE(int(ses.size()), 1);
    QCOMPARE(ses[0].dTimeE, ld::shownDateTime(tags[1].time));
    QVERIFY(rig.button("btRec", 1)->isEnabled());
}

// The link dialog has moved post 1 to a port that does not open: while the
// post reconnects, "Начать сессию" and "Завершить сессию" are off, and a
// start given all the same is refused (nothing is started that no worker
// would write). Back on the controller's port, the post identifies it, and
// the session starts at the next press.
void TstLdFaults::startDuringReconnection()
{
    DeskRig rig;
    sim::PostSim& s = rig.sim(1);
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.button("btRec", 1)->isEnabled(), 5000);
    const int away = rig.ports[0] + 300;
    qputenv(QByteArray("COM") + QByteArray::number(away), rig.dir.filePath(QStringLiteral("nowhere")).toLocal8Bit());
    ld::PostSettings settings = rig.w->postSettings(1);
    settings.port = uint32_t(away);
    rig.w->controller(1).setSettings(settings);
    QVERIFY(!rig.button("btRec", 1)->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(rig.w->statusPanelText(1), QStringLiteral("Коммуникационный порт СОМ%1 недоступен").arg(away),
                              5000);
    QVERIFY(!rig.button("btRec", 1)->isEnabled());
    QVERIFY(!rig.button("btStop", 1)->isEnabled());
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("K100KK"));
    rig.w->btRecClick(1);                                // the button is off: refused
    QVERIFY(!rig.w->post(1).sessionRequested);
    settings.port = uint32_t(rig.ports[0]);
    rig.w->controller(1).setSettings(settings);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logCount(1, "Степень одоризации прочитана") == 2, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.button("btRec", 1)->isEnabled(), 5000);
    QCOMPARE(s.tagWrites(), 0);
    rig.button("btRec", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Запуск сессии"), 10000);
    QCOMPARE(int(s.tagRecords().size()), 1);
    QCOMPARE(s.tagRecords()[0].text, QByteArray("K100KK"));
    QVERIFY(rig.button("btStop", 1)->isEnabled());
}

// "Начать сессию" is pressed while the ended session's diagnostics cannot be
// read (the controller refuses the records, the read is repeated): the new
// session's start entry waits for that read instead of taking its place.
// Once the controller answers again, the ended session's diagnostics are
// read and its report chain completes, and then the new session starts.
void TstLdFaults::startWhileDiagnosticsFail()
{
    DeskRig rig;
    sim::PostSim& s = rig.sim(1);
    QVERIFY(rig.startWithSession(1, QStringLiteral("F100FF")));
    s.addDiag(0x4241, 9);                                // a record to read: flag AB set
    // From the diagnostics archive's state on, every request is refused.
    s.slave().setRequestObserver([&s](const sim::SlaveRequest& r) {
        if (r.function == 3 && r.address == 2021) {
            auto f = s.slave().faults();
            f.forcedException = 4;
            s.slave().setFaults(f);
        }
    });
    rig.button("btStop", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Не удалось прочитать диагностику"), 10000);
    s.slave().setRequestObserver({});
    QVERIFY(rig.button("btRec", 1)->isEnabled());
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("F200FF"));
    rig.button("btRec", 1)->click();
    QVERIFY(rig.w->post(1).sessionRequested);
    const int seen = rig.w->post(1).reportsHandled;
    VAX_WAIT(rig.w->post(1).reportsHandled > seen + 2, QStringLiteral("the diagnostics read repeated"));
    QCOMPARE(s.tagWrites(), 2);                          // the start waits
    s.slave().clearFaults();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logCount(1, "Запуск сессии") == 2, 10000);
    QVERIFY(rig.logHas(1, "Диагностика прочитана"));
    QVERIFY(rig.logHas(1, "Формирование отчета завершено"));
    const QStringList lines = rig.w->logLines(1);
    int reportDone = -1, started = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].endsWith(QStringLiteral(" Формирование отчета завершено")))
            reportDone = i;
        if (lines[i].endsWith(QStringLiteral(" Запуск сессии")))
            started = i;
    }
    QVERIFY2(reportDone >= 0 && reportDone < started, qPrintable(lines.join(QLatin1String(" | "))));
    const auto tags = s.tagRecords();
    QCOMPARE(int(tags.size()), 3);
    QCOMPARE(tags[2].text, QByteArray("F200FF"));
    QVERIFY(rig.w->post(1).sessionOpen);
    QVERIFY(rig.button("btStop", 1)->isEnabled());
}

QTEST_MAIN(TstLdFaults)
#include "tst_ldfaults.moc"
