// Two vehicle sessions on one post while the controller's clock steps in a
// restart (back, ahead, to just before the earlier session's run), between
// the two sessions or inside the second one between its two runs: each
// session keeps the runs booked while it was open, with the amounts the
// controller recorded, and ends at its own end entry; closing the second
// changes no row of the first; the restart's power-on record is in the
// report of the session it fell in, and in no other. A clock set back a few
// seconds inside a session (an adjustment) changes no run the controller
// booked.
#include "ldreportdata.h"
#include "ldrig.h"

#include <QtTest>

#include <limits>

using namespace ldtest;

class TstLdClock : public QObject {
    Q_OBJECT
private slots:
    void clockSteps_data();
    void clockSteps();
    void smallSetBackKeepsBookedRun_data();
    void smallSetBackKeepsBookedRun();
};

namespace {

// Where the controller is restarted.
enum class Restart { BetweenSessions, BetweenRuns };

// A run of the open session that lasts `seconds` on the controller's clock
// (readiness starts it; readiness drops and the controller ends it); the post
// reads it.
bool pourLongRun(DeskRig& rig, sim::PostSim& s, quint32 seconds, float vgas, float modor)
{
    const int read = rig.logCount(1, QStringLiteral("Данные из контроллера прочитаны"));
    s.setReadiness(true);
    if (!vaxtest::waitFor([&] { return s.running() && rig.w->post(1).runSeen; }, QStringLiteral("the run to begin")))
        return false;
    if (seconds > 0) {
        const quint32 began = s.sessionRecords().back().time;
        if (!vaxtest::waitFor([&] { return s.clock() >= began + seconds; }, QStringLiteral("the run to last")))
            return false;
    }
    s.setReadiness(false);
    if (!s.finishRun(vgas, modor))
        return false;
    return vaxtest::waitFor([&] { return rig.logCount(1, QStringLiteral("Данные из контроллера прочитаны")) == read + 1; },
                            QStringLiteral("the run to be read"));
}

// One run of the open session: readiness starts it, the controller pours the
// amounts given and ends it after readiness dropped; the post reads it.
bool pourRun(DeskRig& rig, sim::PostSim& s, float vgas, float modor)
{
    return pourLongRun(rig, s, 0, vgas, modor);
}

bool endSession(DeskRig& rig, const QString& mass)
{
    const int done = rig.logCount(1, QStringLiteral("Формирование отчета завершено"));
    rig.edit("eMassa", 1)->setText(mass);
    rig.button("btStop", 1)->click();
    return vaxtest::waitFor(
        [&] { return rig.logCount(1, QStringLiteral("Формирование отчета завершено")) == done + 1; },
        QStringLiteral("the session's report chain to end"));
}

bool startSession(DeskRig& rig, const QString& plate)
{
    const int started = rig.logCount(1, QStringLiteral("Запуск сессии"));
    if (!vaxtest::waitFor([&] { return rig.button("btRec", 1)->isEnabled(); }, QStringLiteral("\"Начать сессию\"")))
        return false;
    rig.edit("eGosNumber", 1)->setText(plate);
    rig.button("btRec", 1)->click();
    return vaxtest::waitFor([&] { return rig.logCount(1, QStringLiteral("Запуск сессии")) == started + 1; },
                            QStringLiteral("the session to start"));
}

// The controller restarts, its clock moved by `step` seconds (to just
// before the first run ever booked, for kBeforeFirstRun); the post has seen it
// once a status poll begun after it has been handled.
constexpr qint64 kBeforeFirstRun = std::numeric_limits<qint64>::min();
bool restart(DeskRig& rig, sim::PostSim& s, qint64 step)
{
    if (step == kBeforeFirstRun)
        step = qint64(s.sessionRecords().front().time) - 5 - qint64(s.clock());
    const int seen = rig.w->post(1).reportsHandled;
    s.restart(false, step);
    return vaxtest::waitFor([&] { return rig.w->post(1).reportsHandled > seen + 2; },
                            QStringLiteral("a poll on the controller's new clock"));
}

bool samePostRow(const ld::PostRow& a, const ld::PostRow& b)
{
    auto same = [](const QVariant& x, const QVariant& y) { return x.isNull() == y.isNull() && x == y; };
    return a.rowid == b.rowid && a.index == b.index && a.dTimeB == b.dTimeB && a.dTimeE == b.dTimeE
           && a.gosNumb == b.gosNumb && same(a.norma, b.norma) && same(a.mgas, b.mgas) && same(a.mOdor, b.mOdor)
           && same(a.vgas, b.vgas) && same(a.regim, b.regim) && same(a.hRasx, b.hRasx);
}

QString rowText(const ld::PostRow& r)
{
    return QStringLiteral("#%1 %2..%3 %4 g %5 m3")
        .arg(r.rowid)
        .arg(r.dTimeB.toString(Qt::ISODate), r.dTimeE.toString(Qt::ISODate))
        .arg(r.mOdor.toString(), r.vgas.toString());
}

int powerOnRecords(const ld::SessionReportData& d)
{
    int n = 0;
    for (const ld::DiagReportRow& r : d.diag)
        n += r.prizn == 0 && r.type == 0 ? 1 : 0;
    return n;
}

} // namespace

void TstLdClock::clockSteps_data()
{
    QTest::addColumn<int>("where");
    QTest::addColumn<qint64>("step");          // seconds, or kBeforeFirstRun
    const qint64 beforeFirstRun = kBeforeFirstRun;
    const int between = int(Restart::BetweenSessions), inside = int(Restart::BetweenRuns);
    QTest::newRow("none, between two runs") << inside << qint64(0);
    QTest::newRow("back an hour between two sessions") << between << qint64(-3600);
    QTest::newRow("back an hour inside a session between two runs") << inside << qint64(-3600);
    QTest::newRow("set to just before the previous run, between two sessions") << between << beforeFirstRun;
    QTest::newRow("set to just before the previous session's run, between two runs") << inside << beforeFirstRun;
    QTest::newRow("forward a day between two sessions") << between << qint64(86400);
    QTest::newRow("forward a day inside a session between two runs") << inside << qint64(86400);
}

void TstLdClock::clockSteps()
{
    QFETCH(int, where);
    QFETCH(qint64, step);
    DeskRig rig;
    sim::PostSim& s = rig.sim(1);
    s.setTotalsGrow(false);                   // the amounts are the ones poured
    QVERIFY(rig.startWithSession(1, QStringLiteral("A111AA")));
    QVERIFY(pourRun(rig, s, 10.0f, 0.5f));
    QVERIFY(endSession(rig, QStringLiteral("5")));
    QSqlDatabase db = rig.db();
    const std::vector<ld::PostRow> firstSession = ld::allRows(db, ld::TblSessMain1);
    const std::vector<ld::PostRow> firstRuns = ld::allRows(db, ld::TblSession1);
    QCOMPARE(int(firstSession.size()), 1);
    QCOMPARE(int(firstRuns.size()), 1);

    if (where == int(Restart::BetweenSessions)) {
        QVERIFY(restart(rig, s, step));
        // The next session begins after the power-on record's second (its
        // records are told from the session's by their seconds).
        const quint32 powerOn = s.diagRecords().back().time;
        VAX_WAIT(s.clock() > powerOn, QStringLiteral("the controller's clock past the power-on record"));
    }
    QVERIFY(startSession(rig, QStringLiteral("B222BB")));
    QVERIFY(pourRun(rig, s, 20.0f, 0.75f));
    if (where == int(Restart::BetweenRuns))
        QVERIFY(restart(rig, s, step));
    QVERIFY(pourRun(rig, s, 20.005f, 0.3201f));
    QVERIFY(endSession(rig, QStringLiteral("7")));
    QVERIFY(!rig.logHas(1, "Конец налива в архиве сессий не найден: чтение будет повторено"));

    // Each session ends at its own end entry, as the controller booked it.
    const auto tags = s.tagRecords();
    QCOMPARE(int(tags.size()), 4);            // start and end of each session
    const std::vector<ld::PostRow> sessions = ld::allRows(db, ld::TblSessMain1);
    QCOMPARE(int(sessions.size()), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(sessions[size_t(i)].dTimeB, ld::shownDateTime(tags[size_t(2 * i)].time));
        QCOMPARE(sessions[size_t(i)].dTimeE, ld::shownDateTime(tags[size_t(2 * i + 1)].time));
    }
    // No row of the first session changed.
    QVERIFY2(samePostRow(sessions[0], firstSession[0]), qPrintable(rowText(sessions[0]) + " / " + rowText(firstSession[0])));
    const std::vector<ld::PostRow> runs = ld::allRows(db, ld::TblSession1);
    QCOMPARE(int(runs.size()), 3);
    QVERIFY2(samePostRow(runs[0], firstRuns[0]), qPrintable(rowText(runs[0]) + " / " + rowText(firstRuns[0])));

    // Each report lists exactly its session's runs, at the times and with
    // the amounts the controller recorded.
    const auto recs = s.sessionRecords();     // 768 and 512 of each run
    QCOMPARE(int(recs.size()), 6);
    ld::SessionReportData report[2];
    for (int i = 0; i < 2; ++i) {
        report[i].session = sessions[size_t(i)];
        QString err;
        QVERIFY2(ld::LoadSessionReport(db, 1, report[i], &err), qPrintable(err));
    }
    QCOMPARE(int(report[0].runs.size()), 1);
    QCOMPARE(int(report[1].runs.size()), 2);
    int k = 0;
    for (const ld::SessionReportData& r : report)
        for (const ld::PostRow& run : r.runs) {
            QVERIFY2(samePostRow(run, runs[size_t(k)]), qPrintable(rowText(run)));
            QCOMPARE(run.dTimeB, ld::shownDateTime(recs[size_t(2 * k)].time));
            QCOMPARE(run.dTimeE, ld::shownDateTime(recs[size_t(2 * k + 1)].time));
            QCOMPARE(run.vgas.toDouble(), double(recs[size_t(2 * k + 1)].vgas - recs[size_t(2 * k)].vgas));
            QCOMPARE(run.mOdor.toDouble(), double(recs[size_t(2 * k + 1)].modor - recs[size_t(2 * k)].modor));
            ++k;
        }
    QCOMPARE(sessions[1].vgas.toDouble(), runs[1].vgas.toDouble() + runs[2].vgas.toDouble());
    QCOMPARE(sessions[1].mOdor.toDouble(), runs[1].mOdor.toDouble() + runs[2].mOdor.toDouble());

    // The restart's power-on record: in the report of the session it fell
    // in, in no other.
    const auto diag = s.diagRecords();
    QCOMPARE(int(diag.size()), 1);
    QCOMPARE(powerOnRecords(report[0]), 0);
    QCOMPARE(powerOnRecords(report[1]), where == int(Restart::BetweenRuns) ? 1 : 0);
}

void TstLdClock::smallSetBackKeepsBookedRun_data()
{
    QTest::addColumn<quint32>("runSeconds");
    QTest::addColumn<quint32>("setBack");
    QTest::newRow("back 4 s after an 8-s run") << quint32(8) << quint32(4);
    QTest::newRow("back 6 s after a 10-s run") << quint32(10) << quint32(6);
    QTest::newRow("back 15 s after a 20-s run") << quint32(20) << quint32(15);
}

// The controller's clock is set back a few seconds after a run of the open
// session (an adjustment): the session then ends on the clock set back,
// before the end the controller booked for that run. The run keeps the start
// and end the controller booked (its 768 and 512 records), in its row and in
// the session's report, and the session ends at its own end entry.
void TstLdClock::smallSetBackKeepsBookedRun()
{
    QFETCH(quint32, runSeconds);
    QFETCH(quint32, setBack);
    DeskRig rig;
    sim::PostSim& s = rig.sim(1);
    s.setTotalsGrow(false);
    QVERIFY(rig.startWithSession(1, QStringLiteral("C333CC")));
    QVERIFY(pourLongRun(rig, s, runSeconds, 12.0f, 0.6f));
    const auto recs = s.sessionRecords();
    QCOMPARE(int(recs.size()), 2);
    QVERIFY(recs[1].time - recs[0].time >= runSeconds);
    // Set back from the run's end, and the session ended at once.
    s.setClock(recs[1].time - setBack);
    QVERIFY(endSession(rig, QStringLiteral("6")));

    const auto tags = s.tagRecords();
    QCOMPARE(int(tags.size()), 2);
    QVERIFY2(tags[1].time < recs[1].time, "the session ends before the run's booked end");
    QSqlDatabase db = rig.db();
    const auto sessions = ld::allRows(db, ld::TblSessMain1);
    QCOMPARE(int(sessions.size()), 1);
    QCOMPARE(sessions[0].dTimeB, ld::shownDateTime(tags[0].time));
    QCOMPARE(sessions[0].dTimeE, ld::shownDateTime(tags[1].time));
    const auto runs = ld::allRows(db, ld::TblSession1);
    QCOMPARE(int(runs.size()), 1);
    QVERIFY2(runs[0].dTimeB == ld::shownDateTime(recs[0].time) && runs[0].dTimeE == ld::shownDateTime(recs[1].time),
             qPrintable(rowText(runs[0])));
    QCOMPARE(runs[0].vgas.toDouble(), double(recs[1].vgas - recs[0].vgas));
    ld::SessionReportData report;
    report.session = sessions[0];
    QString err;
    QVERIFY2(ld::LoadSessionReport(db, 1, report, &err), qPrintable(err));
    QCOMPARE(int(report.runs.size()), 1);
    QVERIFY2(samePostRow(report.runs[0], runs[0]), qPrintable(rowText(report.runs[0])));
}

QTEST_MAIN(TstLdClock)
#include "tst_ldclock.moc"
