// Exchange and its reception against the simulated controller.
#include "confrig.h"
#include "cp1251.h"
#include "testwait.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>

#include <cstring>

using namespace conf;

class TstTransport : public QObject, public SessionCases {
    Q_OBJECT
private slots:
    void init() { beginCase(); }
    void cleanup() { endCase(); }

    void exchangeOutcomes_data();
    void exchangeOutcomes();
    void failurePauseFollowsPartialMarker();
    void receptionLimits_data();
    void receptionLimits();
    void firstByteLimitAndGap();
    void escDuringReceptionCancels();
    void escBeforeFirstAttemptCancelsWithoutTraffic();
    void pacingMeasuredBySimulator();
};

void TstTransport::exchangeOutcomes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("marker");       // after CR LF CR LF; "-" = none
    QTest::addColumn<bool>("partialOk");
    QTest::addColumn<QString>("markerOverride");
    QTest::addColumn<bool>("noHideCursor");
    QTest::addColumn<bool>("noEcho");
    QTest::addColumn<bool>("silence");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("requests");

    QTest::newRow("full marker") << "C.BSADIZXRL" << "C" << false << "" << false << false << false << 1 << 1;
    QTest::newRow("no marker asked") << "C.BS" << "-" << false << "" << false << false << false << 1 << 1;
    QTest::newRow("partial marker accepted") << "MDE" << "MD" << true << "M" << false << false << false << 2 << 1;
    QTest::newRow("partial marker not allowed") << "MDE" << "MD" << false << "M" << false << false << false << 0 << 3;
    QTest::newRow("one-letter marker never shortened") << "R.TD" << "R" << true << "X" << false << false << false << 0 << 3;
    QTest::newRow("wrong marker") << "SC.L" << "SC" << true << "PZ" << false << false << false << 0 << 3;
    QTest::newRow("no ESC [?25l") << "C.BS" << "C" << false << "" << true << false << false << 0 << 3;
    QTest::newRow("no echo") << "C.BS" << "C" << false << "" << false << true << false << 0 << 3;
    QTest::newRow("silence") << "C.BS" << "C" << false << "" << false << false << true << 0 << 3;
}

void TstTransport::exchangeOutcomes()
{
    QFETCH(QString, command);
    QFETCH(QString, marker);
    QFETCH(bool, partialOk);
    QFETCH(QString, markerOverride);
    QFETCH(bool, noHideCursor);
    QFETCH(bool, noEcho);
    QFETCH(bool, silence);
    QFETCH(int, expected);
    QFETCH(int, requests);

    ConfRig rig(session());
    QVERIFY(rig.ok);
    // Silent attempts kept short; a controller that answers gets the whole
    // limit (a loaded machine may hold its reply for a while).
    if (silence)
        session().exchange.timing.firstByteMs = 200;
    session().exchange.timing.failPauseMs = 0;
    confsim::Faults f;
    f.markerOverride = markerOverride;
    f.noHideCursor = noHideCursor;
    f.noEcho = noEcho;
    f.silence = silence;
    rig.sim.setFaults(f);

    const QByteArray cmd = command.toLatin1();
    rig.putRead(cmd.constData());
    const QByteArray mk = marker == u"-" ? QByteArray() : QByteArray("\r\n\r\n") + marker.toLatin1();
    const uint8_t r = Exchange(session(), cmd, mk, partialOk);
    QCOMPARE(int(r), expected);
    QCOMPARE(session().exchange.UserCancelled, false);
    // Attempts are counted by the simulator: every one sent the request again.
    QVERIFY(rig.sim.waitForRequests(requests, vaxtest::kHangMs));
    const auto log = rig.sim.log();
    QCOMPARE(int(log.size()), requests);
    for (const auto& e : log)
        QCOMPARE(e.request, ConfRig::readLine(cmd.constData()));
    if (expected != 0)
        QVERIFY(ReplyText(session()).find("\x1b[?25h") != std::string_view::npos);
}

void TstTransport::failurePauseFollowsPartialMarker()
{
    ConfRig rig(session());
    QVERIFY(rig.ok);
    // A pause long enough to tell from an exchange on a loaded machine.
    session().exchange.timing.failPauseMs = 1500;
    QElapsedTimer t;

    rig.putRead("MDE");
    t.start();
    QCOMPARE(int(Exchange(session(), "MDE", "\r\n\r\nMD", true)), 1);
    const qint64 full = t.elapsed();

    confsim::Faults f;
    f.markerOverride = QStringLiteral("M");
    rig.sim.setFaults(f);
    rig.putRead("MDE");
    t.restart();
    QCOMPARE(int(Exchange(session(), "MDE", "\r\n\r\nMD", true)), 2);
    const qint64 partial = t.elapsed();
    QVERIFY2(partial >= 1495, qPrintable(QString::number(partial)));
    QVERIFY2(full < 1495, qPrintable(QString::number(full)));
}

void TstTransport::receptionLimits_data()
{
    QTest::addColumn<QByteArray>("raw");        // raw reply ("" = normal reply)
    QTest::addColumn<int>("padTo");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("expectedCount");     // -1: the whole reply
    QTest::addColumn<int>("maxMs");             // it must end well before the gap limit (5 s here)

    // An ESC that breaks a partial match may itself start the end marker.
    QTest::newRow("ESC ESC[?25h") << QByteArray("ab\x1b\x1b[?25h") << 0 << 0 << 9 << 2500;
    QTest::newRow("ESC[?25l does not end it") << QByteArray("ab\x1b[?25lcd\x1b[?25h") << 0 << 0 << 16 << 2500;
    QTest::newRow("end marker split across reads") << QByteArray() << 0 << 2 << -1 << 2500;
    QTest::newRow("exactly 1600 bytes with marker") << QByteArray() << 1600 << 0 << 1600 << 2500;
    QTest::newRow("longer reply cut at 1600") << QByteArray() << 1700 << 0 << 1600 << 2500;
}

void TstTransport::receptionLimits()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, padTo);
    QFETCH(int, chunk);
    QFETCH(int, expectedCount);
    QFETCH(int, maxMs);

    ConfRig rig(session());
    QVERIFY(rig.ok);
    // A gap limit far above what a loaded machine adds: a reception that
    // ends on its marker or its size ends long before it.
    session().exchange.timing.gapMs = 5000;
    confsim::Faults f;
    f.padReplyTo = padTo;
    f.chunkSize = chunk;
    f.chunkDelayMs = chunk ? 5 : 0;
    rig.sim.setFaults(f);
    if (!raw.isEmpty())
        rig.sim.setRawReply(raw);
    const QByteArray whole = rig.sim.buildReply(ConfRig::readLine("C.BS"));
    if (expectedCount < 0)
        expectedCount = int(raw.isEmpty() ? whole.size() : raw.size());

    rig.putRead("C.BS");
    QElapsedTimer t;
    t.start();
    int received = -1;
    QCOMPARE(Transact(session(), session().exchange.request, &received), 0);
    QVERIFY2(t.elapsed() < maxMs, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(received, expectedCount);
    QCOMPARE(int(session().exchange.reply.size()), expectedCount);
    if (padTo == 1600)
        QVERIFY(session().exchange.reply.endsWith("\x1b[?25h"));
    if (padTo > 1600) {
        // The rest stays in the port and starts the next reception.
        ClearReply(session());
        const int rest = ReceiveReply(session(), 1000, 100);
        QCOMPARE(rest, int(whole.size()) - 1600);
    }
}

void TstTransport::firstByteLimitAndGap()
{
    ConfRig rig(session());
    QVERIFY(rig.ok);
    QElapsedTimer t;
    int received = -1;

    // No byte within 1000 ms: nothing, even though the reply comes later.
    confsim::Faults late;
    late.firstByteDelayMs = 1400;
    rig.sim.setFaults(late);
    rig.putRead("C.BS");
    t.start();
    QCOMPARE(Transact(session(), session().exchange.request, &received), 0);
    const qint64 waited = t.elapsed();
    QCOMPARE(received, 0);
    // Never before the limit; and the reply that came 1400 ms after the
    // request was not taken.
    QVERIFY2(waited >= 1000, qPrintable(QString::number(waited)));
    QVERIFY(rig.sim.waitForAnswered(1, vaxtest::kHangMs));
    ClearReply(session());
    (void)ReceiveReply(session(), 300, 50);   // drain the late reply

    // Ten bytes, then silence: the reply ends 500 ms after the last byte.
    confsim::Faults gap;
    gap.gapAfterBytes = 10;
    gap.gapMs = 900;
    rig.sim.setFaults(gap);
    rig.putRead("C.BS");
    t.restart();
    QCOMPARE(Transact(session(), session().exchange.request, &received), 0);
    const qint64 g = t.elapsed();
    // Never before the gap limit; and the bytes after the 900 ms gap were
    // not taken.
    QCOMPARE(received, 10);
    QVERIFY2(g >= 500, qPrintable(QString::number(g)));
}

void TstTransport::escDuringReceptionCancels()
{
    ConfRig rig(session());
    QVERIFY(rig.ok);
    QWidget target;
    target.show();
    rig.holdReplies();
    rig.escapeOnRequest(target);
    rig.putRead("C.BS");
    QElapsedTimer t;
    t.start();
    // The exchange runs off the window's thread, as in the program, while
    // the window's events (the Esc key) go on.
    int result = -1;
    QVERIFY(OffWindowThread([&] { result = Exchange(session(), "C.BS", "\r\n\r\nC", false); }));
    QCOMPARE(result, 0);
    // Before the reply and with no second attempt.
    QVERIFY2(t.elapsed() < vaxtest::kHangMs, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(session().exchange.UserCancelled, true);
    QCOMPARE(rig.sim.requestCount(), 1);
}

void TstTransport::escBeforeFirstAttemptCancelsWithoutTraffic()
{
    ConfRig rig(session());
    QVERIFY(rig.ok);
    session().exchange.EscPressed = true;
    rig.putRead("C.BS");
    QElapsedTimer t;
    t.start();
    QCOMPARE(int(Exchange(session(), "C.BS", "\r\n\r\nC", false)), 0);
    QCOMPARE(session().exchange.UserCancelled, true);
    QVERIFY(t.elapsed() < session().exchange.timing.firstByteMs);   // no answer was waited for
    // Nothing reached the controller: the next exchange's request is the
    // first it gets.
    session().exchange.EscPressed = false;
    rig.putRead("C.B");
    QCOMPARE(int(Exchange(session(), "C.B", "\r\n\r\nC", false)), 1);
    QCOMPARE(rig.sim.requestCount(), 1);
    QCOMPARE(rig.sim.log()[0].request, ConfRig::readLine("C.B"));
}

void TstTransport::pacingMeasuredBySimulator()
{
    ConfRig rig(session());
    QVERIFY(rig.ok);

    // No delay: two exchanges follow each other at once.
    session().program.DelayReq = 0;
    for (int i = 0; i < 2; ++i) {
        rig.putRead("C.B");
        QCOMPARE(int(Exchange(session(), "C.B", "\r\n\r\nC", false)), 1);
    }
    // 2000 ms between the starts of two exchanges; the second begins at least
    // 1000 ms after the first and waits only what remains of the 2000.
    session().program.DelayReq = 2000;
    ResetExchangePacing(session());
    QElapsedTimer first;
    first.start();
    rig.putRead("C.B");
    QCOMPARE(int(Exchange(session(), "C.B", "\r\n\r\nC", false)), 1);
    VAX_WAIT(first.elapsed() >= 1000, QStringLiteral("a second since the first exchange began"));
    QElapsedTimer t;
    t.start();
    const qint64 sinceFirst = first.elapsed();
    rig.putRead("C.B");
    QCOMPARE(int(Exchange(session(), "C.B", "\r\n\r\nC", false)), 1);
    const qint64 second = t.elapsed();

    QVERIFY(rig.sim.waitForRequests(4, vaxtest::kHangMs));
    const auto log = rig.sim.log();
    const double undelayed = ConfRig::msBetween(log[0].arrival, log[1].arrival);
    const double delayed = ConfRig::msBetween(log[2].arrival, log[3].arrival);
    // Without a delay no pause at all (far below any pacing); with it, the
    // requests come about the delay apart (the simulator stamps a request
    // when it gets to it, which a loaded machine may put off a little).
    QVERIFY2(undelayed < 1000, qPrintable(QString::number(undelayed)));
    QVERIFY2(delayed >= 1500, qPrintable(QString::number(delayed)));
    // The second waited what remained, not a whole delay of its own.
    QVERIFY2(second >= 2000 - sinceFirst - 5 && second < 2000 - 200,
             qPrintable(QStringLiteral("%1 ms, %2 ms after the first began").arg(second).arg(sinceFirst)));
}

QTEST_MAIN(TstTransport)
#include "tst_transport.moc"
