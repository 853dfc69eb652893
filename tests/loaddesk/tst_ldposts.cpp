// Two posts at once: link loss and recovery, a command queued during an
// exchange, and closing while a peer is silent.
#include "ldrig.h"
#include "testwait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QtTest>

using namespace ldtest;

class TstLdPosts : public QObject {
    Q_OBJECT
private slots:
    void silentPostAndRecovery();
    void commandQueuedDuringExchange();
    void closeDuringSilentExchange();
    void unpluggedPeer();
    void unpluggedAndBackDuringRun();
    void badRepliesTold();
    void closeInsideHandler();
    void sessionBeforeFirstPoll();
};

void TstLdPosts::silentPostAndRecovery()
{
    DeskRig rig;
    rig.postReplyTimeoutMs[1] = 500;   // post 2 falls silent
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана") && rig.logHas(2, "Степень одоризации прочитана"), 15000);
    auto state = [&](int p) { return rig.find<QLabel>(QStringLiteral("pSost%1").arg(p))->text(); };
    QTRY_COMPARE_WITH_TIMEOUT(state(2), QStringLiteral("Норма"), 5000);
    const QString failText = QStringLiteral("Не удалось прочитать состояние контроллера");

    for (int series = 1; series <= 2; ++series) {
        auto f = rig.sim(2).slave().faults();
        f.silent = true;
        rig.sim(2).slave().setFaults(f);
        QTRY_COMPARE_WITH_TIMEOUT(state(2), QStringLiteral("Нет связи"), 5000);
        // Several failed polls in a row: one log line for the series.
        const int before = rig.w->post(2).reportsHandled;
        QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(2).reportsHandled >= before + 3, 10000);
        QCOMPARE(rig.logCount(2, failText), series);
        QVERIFY(rig.w->post(2).linkLost);
        // Post 1 goes on undisturbed.
        const int p1 = rig.w->post(1).reportsHandled;
        VAX_WAIT(rig.w->post(1).reportsHandled > p1 + 10, QStringLiteral("post 1 to poll on"));
        QCOMPARE(state(1), QStringLiteral("Норма"));
        QCOMPARE(rig.logCount(1, failText), 0);
        // The peer answers again.
        rig.sim(2).slave().clearFaults();
        QTRY_COMPARE_WITH_TIMEOUT(state(2), QStringLiteral("Норма"), 5000);
        QCOMPARE(rig.logCount(2, QStringLiteral("Состояние контроллера прочитано")), series);
        QVERIFY(!rig.w->post(2).linkLost);
    }
}

// The rate read after identification is held by the controller; "Начать
// сессию" pressed meanwhile waits for that read (it does not take its
// place) and is carried out when the read completes.
void TstLdPosts::commandQueuedDuringExchange()
{
    DeskRig rig;
    rig.replyTimeoutMs = 8000;
    rig.sim(1).slave().setStatusRegister(1052);          // hold replies to the settings read
    auto f = rig.sim(1).slave().faults();
    f.statusDelayMs = 60000;
    rig.sim(1).slave().setFaults(f);
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Чтение степени одоризации"), 15000);
    // The read is on the wire now.
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        for (const auto& r : rig.sim(1).slave().requestLog())
            if (r.function == 3 && r.address == 1052)
                return true;
        return false;
    }(), 5000);
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("K555KK"));
    rig.button("btRec", 1)->click();
    QVERIFY(rig.w->post(1).worker->pending());
    QCOMPARE(int(rig.w->post(1).worker->requestedCommand()), int(ld::CmdReadRate));
    rig.sim(1).slave().clearFaults();                    // release the held reply
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Запуск сессии"), 10000);
    QVERIFY(rig.logHas(1, "Степень одоризации прочитана"));
    QCOMPARE(int(rig.sim(1).tagRecords().size()), 1);
    QCOMPARE(rig.sim(1).tagRecords()[0].text, QByteArray("K555KK"));
}

// In the semi-automatic mode a session begun before any status poll (the
// rate read held, "Начать сессию" pressed meanwhile) takes the controller's
// mode from the first poll: it stays open, its row keeps the mode, and its
// run starts on readiness.
void TstLdPosts::sessionBeforeFirstPoll()
{
    DeskRig rig;
    rig.replyTimeoutMs = 8000;
    sim::PostSim& s = rig.sim(1);
    s.setSemiAuto(true);
    s.slave().setStatusRegister(1052);                   // hold replies to the settings read
    auto f = s.slave().faults();
    f.statusDelayMs = 60000;
    s.slave().setFaults(f);
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        for (const auto& r : s.slave().requestLog())
            if (r.function == 3 && r.address == 1052)
                return true;
        return false;
    }(), 15000);
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("L777LL"));
    rig.button("btRec", 1)->click();
    s.slave().clearFaults();                             // release the held reply
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Запуск сессии"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).controllerMode == 1, 10000);
    const int handled = rig.w->post(1).reportsHandled;
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).reportsHandled > handled + 5, 10000);
    QVERIFY(rig.w->post(1).sessionOpen);
    QVERIFY(!rig.logContains(1, QStringLiteral("завершена")));
    QCOMPARE(int(rig.w->post(1).sessionMode), 1);
    {
        QSqlDatabase db = rig.db();
        const auto ses = ld::allRows(db, ld::TblSessMain1);
        QCOMPARE(int(ses.size()), 1);
        QVERIFY(!ses[0].dTimeE.isValid());
        QCOMPARE(ses[0].regim.toInt(), 1);
    }
    s.setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(s.running() && rig.w->post(1).runSeen, 10000);
    QCOMPARE(s.tagWrites(), 1);                          // no end entry was written
}

// Closing while both peers are silent waits for the exchange under way (at
// most one reply time-out) and starts none, and writes the INI file in its own
// key order.
void TstLdPosts::closeDuringSilentExchange()
{
    DeskRig rig;
    rig.replyTimeoutMs = 1000;
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана") && rig.logHas(2, "Степень одоризации прочитана"), 15000);
    for (int p = 1; p <= 2; ++p) {
        auto f = rig.sim(p).slave().faults();
        f.silent = true;
        rig.sim(p).slave().setFaults(f);
    }
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).linkLost && rig.w->post(2).linkLost, 10000);
    QFile::remove(rig.iniPath());
    const int n = rig.sim(1).slave().requestCount();
    VAX_WAIT(rig.sim(1).slave().requestCount() > n, QStringLiteral("an exchange of post 1 to run"));
    const int before[2] = {rig.sim(1).slave().requestCount(), rig.sim(2).slave().requestCount()};
    QElapsedTimer t;
    t.start();
    rig.w->close();
    const qint64 ms = t.elapsed();
    qInfo("closing took %lld ms", ms);
    // No exchange began after the close (one may have begun as it was asked),
    // and the close did not wait for a string of time-outs.
    for (int p = 1; p <= 2; ++p)
        QVERIFY2(rig.sim(p).slave().requestCount() <= before[p - 1] + 1, qPrintable(QString::number(p)));
    QVERIFY2(ms < 10 * 1000, qPrintable(QString::number(ms)));
    QVERIFY(!rig.w->post(1).worker->running());
    QVERIFY(!rig.w->post(2).worker->running());
    QVERIFY(QFile::exists(rig.iniPath()));
    QFile file(rig.iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(file.readAll());
    const QStringList order = {"ModbusAddr", "Port", "Baudrate", "Retries", "ByteTimeout_msec",
                               "ReplyTimeout_sec", "Pause_msec", "Title"};
    for (const char* sec : {"[Left]", "[Right]"}) {
        int at = text.indexOf(QLatin1String(sec));
        QVERIFY(at >= 0);
        for (const QString& k : order) {
            const int next = text.indexOf(k + "=", at);
            QVERIFY2(next > at, qPrintable(k));
            at = next;
        }
    }
    QVERIFY(text.contains(QStringLiteral("Port=COM%1").arg(rig.ports[0])));
}

// Post 2's line goes away altogether (the other end of its port is closed):
// "Нет связи" and one log line, failed polls paced (the port is opened again
// once a second) rather than spinning, post 1 undisturbed, and the program
// still closes without waiting out the pause.
void TstLdPosts::unpluggedPeer()
{
    DeskRig rig;
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана") && rig.logHas(2, "Степень одоризации прочитана"), 15000);
    auto state = [&](int p) { return rig.find<QLabel>(QStringLiteral("pSost%1").arg(p))->text(); };
    QTRY_COMPARE_WITH_TIMEOUT(state(2), QStringLiteral("Норма"), 5000);
    rig.sim(2).stop();
    QTRY_COMPARE_WITH_TIMEOUT(state(2), QStringLiteral("Нет связи"), 5000);
    const int before = rig.w->post(2).reportsHandled;
    const int p1 = rig.w->post(1).reportsHandled;
    QElapsedTimer since;
    since.start();
    VAX_WAIT(rig.w->post(2).reportsHandled >= before + 2 && rig.w->post(1).reportsHandled > p1 + 10,
             QStringLiteral("two failed polls of post 2 and ten polls of post 1"));
    // At most one attempt a second (and the one under way): a loaded machine
    // only makes the pause longer.
    const int failed = rig.w->post(2).reportsHandled - before;
    QVERIFY2(failed <= since.elapsed() / 1000 + 2, qPrintable(QStringLiteral("%1 failed polls in %2 ms")
                                                                 .arg(failed).arg(since.elapsed())));
    QCOMPARE(rig.logCount(2, QStringLiteral("Не удалось прочитать состояние контроллера")), 1);
    QCOMPARE(state(1), QStringLiteral("Норма"));
    QElapsedTimer t;
    t.start();
    rig.w->close();
    QVERIFY2(t.elapsed() < 10 * 1000, qPrintable(QString::number(t.elapsed())));
}

// The window is closed from inside a post's handler (a question during the
// identification), while that post's worker waits in its report: the close
// releases and joins both workers, the handler finishes harmlessly, and the
// INI file is written.
void TstLdPosts::closeInsideHandler()
{
    DeskRig rig;
    QFile::remove(rig.iniPath());
    rig.writeIni();
    bool closedInside = false, hadWorker = false;
    QElapsedTimer t;
    qint64 closeMs = -1;
    ScopedResponder responder([&](const MsgRequest& r) {
        if (!closedInside && r.text.startsWith(QStringLiteral("Отсутствует файл расшифровки"))) {
            closedInside = true;
            hadWorker = rig.w->post(1).worker || rig.w->post(2).worker;
            t.start();
            rig.w->close();
            closeMs = t.elapsed();
        }
        return int(QMessageBox::No);
    });
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(closedInside, 15000);
    QVERIFY(hadWorker);
    QVERIFY2(closeMs >= 0 && closeMs < 10 * 1000, qPrintable(QString::number(closeMs)));
    for (int p = 1; p <= 2; ++p)
        QVERIFY(!rig.w->post(p).worker || !rig.w->post(p).worker->running());
    QVERIFY(!rig.w->isVisible());
    // Queued reports of the stopped workers are delivered now, and dropped.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(QFile::exists(rig.iniPath()));
}

// Post 1's port goes away in the middle of a run (its device disappears) and
// comes back on a new device under the same port name: the post says its port
// is not available, opens it again by itself, and books the run that went on
// meanwhile; post 2 is undisturbed.
void TstLdPosts::unpluggedAndBackDuringRun()
{
    DeskRig rig;
    sim::PostSim& s = rig.sim(1);
    s.setTotalsGrow(false);
    QVERIFY(rig.startWithSession(1, QStringLiteral("P404PP")));
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(2, "Степень одоризации прочитана"), 15000);
    s.setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(s.running() && rig.w->post(1).runSeen, 10000);
    auto state = [&](int p) { return rig.find<QLabel>(QStringLiteral("pSost%1").arg(p))->text(); };
    s.stop();                                   // the cable is pulled
    QTRY_COMPARE_WITH_TIMEOUT(state(1), QStringLiteral("Нет связи"), 5000);
    const QString portText = QStringLiteral("Коммуникационный порт СОМ%1 недоступен").arg(rig.ports[0]);
    QTRY_COMPARE_WITH_TIMEOUT(rig.w->statusPanelText(1), portText, 5000);
    QCOMPARE(state(2), QStringLiteral("Норма"));
    s.setReadiness(false);                      // the run goes on meanwhile, then ends
    QVERIFY(s.finishRun(5.0f, 80.0f));
    QVERIFY(s.start(rig.linkPath(1)));          // plugged in again: a new device, the same name
    QTRY_COMPARE_WITH_TIMEOUT(state(1), QStringLiteral("Норма"), 10000);
    QVERIFY(rig.logHas(1, "Состояние контроллера прочитано"));
    QVERIFY(rig.w->statusPanelText(1) != portText);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Данные из контроллера прочитаны"), 10000);
    QSqlDatabase db = rig.db();
    const auto runs = ld::allRows(db, ld::TblSession1);
    QCOMPARE(int(runs.size()), 1);
    QCOMPARE(runs[0].mOdor.toDouble(), 80.0);
    QCOMPARE(runs[0].vgas.toDouble(), 5.0);
    QCOMPARE(runs[0].dTimeE, ld::shownDateTime(s.sessionRecords().back().time));
    QCOMPARE(rig.logCount(1, QStringLiteral("Не удалось прочитать состояние контроллера")), 1);
}

// Replies that cannot be taken, one kind after the other on post 1: "Нет
// связи", the failure logged once per series, the reason in the message panel
// while it lasts; when the replies are sound again the post polls on with the
// message panel cleared, and post 2 never notices.
void TstLdPosts::badRepliesTold()
{
    DeskRig rig;
    rig.postReplyTimeoutMs[0] = 500;   // post 1 gives bad replies
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана") && rig.logHas(2, "Степень одоризации прочитана"), 15000);
    auto state = [&](int p) { return rig.find<QLabel>(QStringLiteral("pSost%1").arg(p))->text(); };
    const QString read = QStringLiteral("Команда чтения не выполнена. ");
    struct Case {
        const char* name;
        std::function<void(sim::SlaveFaults&)> fault;
        QString text;
    };
    const Case cases[] = {
        {"checksum", [](sim::SlaveFaults& f) { f.badCrc = true; }, read + QStringLiteral("Несовпадение КС ответа контроллера")},
        {"short reply", [](sim::SlaveFaults& f) { f.cutLastBytes = 2; }, read + QStringLiteral("Кол. прочитанных байтов не равно заданному")},
        {"data not as asked", [](sim::SlaveFaults& f) { f.badCountOrEcho = true; },
         read + QStringLiteral("Несоответствие данных в ответе запрашиваемым данным")},
        {"refused", [](sim::SlaveFaults& f) { f.forcedException = 6; }, read + QStringLiteral("Устройство занято выполнением другой команды")},
        {"foreign bytes first", [](sim::SlaveFaults& f) { f.noise = true; }, read + QStringLiteral("Устройство не отвечает")},
        {"another function", [](sim::SlaveFaults& f) { f.foreignFunction = 4; }, read + QStringLiteral("Устройство не отвечает")},
    };
    int series = 0;
    for (const Case& k : cases) {
        sim::SlaveFaults f;
        k.fault(f);
        rig.sim(1).slave().setFaults(f);
        ++series;
        QTRY_COMPARE_WITH_TIMEOUT(rig.w->statusPanelText(1), k.text, 5000);
        QCOMPARE(state(1), QStringLiteral("Нет связи"));
        QCOMPARE(rig.logCount(1, QStringLiteral("Не удалось прочитать состояние контроллера")), series);
        rig.sim(1).slave().clearFaults();
        QTRY_COMPARE_WITH_TIMEOUT(state(1), QStringLiteral("Норма"), 5000);
        QVERIFY2(rig.w->statusPanelText(1) != k.text, k.name);
        QCOMPARE(rig.logCount(1, QStringLiteral("Состояние контроллера прочитано")), series);
    }
    QCOMPARE(state(2), QStringLiteral("Норма"));
    QVERIFY(!rig.logHas(2, "Не удалось прочитать состояние контроллера"));
}

QTEST_MAIN(TstLdPosts)
#include "tst_ldposts.moc"
