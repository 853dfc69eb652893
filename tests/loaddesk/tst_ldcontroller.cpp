// The post controller alone, without a window: what it tells a view, and
// that a question it asks never holds the post's worker.
#include "boxcheck.h"
#include "ldtables.h"
#include "postcontroller.h"
#include "postsim.h"

#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <pthread.h>
#include <vector>

namespace {

struct ControllerRig {
    QTemporaryDir dir;
    sim::PostSim sim;
    ld::PostController ctl{1};
    QStringList log;
    QList<QPair<ld::ImportKind, QString>> questions;
    QStringList warnings;
    int port = 0;

    ControllerRig()
    {
        static int n = 140;
        port = ++n;
        sim.start();
        qputenv(QByteArray("COM") + QByteArray::number(port), sim.devicePath().toLocal8Bit());
        ld::PostSettings s = ctl.settings();
        s.port = uint32_t(port);
        s.retries = 1;
        s.pause = 10;                          // the shortest link values a post connects on
        s.byteTimeout = 55;
        ctl.setSettings(s);
        QObject::connect(&ctl, &ld::PostController::logged, [this](const QString& t) { log << t; });
        // What the window would show in a box passes the check every box of
        // a test passes (boxcheck.h).
        QObject::connect(&ctl, &ld::PostController::importAsked, [this](ld::ImportKind k, const QString& t) {
            questions << qMakePair(k, t);
            shown(QStringLiteral("question"), t);
        });
        QObject::connect(&ctl, &ld::PostController::plateWarning, [this](const QString& t) {
            warnings << t;
            shown(QStringLiteral("warning box"), t);
        });
        QObject::connect(&ctl, &ld::PostController::refused,
                         [this](const QString& t, const QString& detail) { shown(QStringLiteral("error box"), t, detail); });
    }
    void shown(const QString& kind, const QString& text, const QString& detail = QString())
    {
        vaxtest::ShownBox r;
        r.source = QStringLiteral("PostController");
        r.kind = kind;
        r.text = detail.isEmpty() ? text : text + u'\n' + detail;
        vaxtest::checkBox(r);
    }
    ~ControllerRig()
    {
        ctl.shutdown();
        ld::closeThreadDb(ld::databaseFile(dir.path()));
        sim.stop();
    }
    void start()
    {
        QDir(dir.path()).mkpath(QStringLiteral("INI"));
        ld::PostController::Environment env;
        env.dbFile = ld::databaseFile(dir.path());
        env.iniDir = dir.filePath(QStringLiteral("INI"));
        env.replyTimeoutMs = 2000;   // the simulator answers well within it on a loaded machine
        ctl.start(env);
    }
};

// While it lives, no new thread of the process can be made: the default
// stack of a new thread is larger than the address space (the threads that
// already run go on).
class NoNewThreads {
public:
    NoNewThreads() : m_old(defaultStack(size_t(1) << 48)) {}
    ~NoNewThreads() { defaultStack(m_old); }
    NoNewThreads(const NoNewThreads&) = delete;
    NoNewThreads& operator=(const NoNewThreads&) = delete;

private:
    static size_t defaultStack(size_t size)
    {
        pthread_attr_t a;
        size_t old = 0;
        if (pthread_getattr_default_np(&a) != 0)
            return old;
        pthread_attr_getstacksize(&a, &old);
        pthread_attr_setstacksize(&a, size);
        pthread_setattr_default_np(&a);
        pthread_attr_destroy(&a);
        return old;
    }
    size_t m_old;
};

} // namespace

class TstLdController : public QObject {
    Q_OBJECT
private slots:
    void questionDoesNotHoldThePost();
    void platePromptDoesNotHoldThePost();
    void controllerClock();
    void workerThreadNotMade();
};

// The controller's clock as the post carries it on between readings: on by
// the workstation's steady clock, set by every reading (the post follows the
// controller's clock wherever it goes); a reading more than a few seconds off
// the clock carried on tells a step, with the old clock at the reading and
// the earliest time on the new clock at which the controller can have booked
// anything after the step.
void TstLdController::controllerClock()
{
    using Told = std::optional<std::pair<qint64, qint64>>;   // a step: before and after, from t0
    struct Step {
        qint64 atMs;
        std::optional<quint32> reading;    // none: only asked
        quint32 expected;                  // the clock at atMs afterwards
        Told step;                         // what the reading told
    };
    const quint32 t0 = 1736935200;
    const std::vector<std::pair<const char*, std::vector<Step>>> cases = {
        {"carried on by the steady clock",
         {{5000, t0, t0, {}}, {5999, {}, t0, {}}, {6000, {}, t0 + 1, {}}, {65500, {}, t0 + 60, {}}}},
        {"readings a few seconds off are the same clock",
         {{0, t0, t0, {}}, {1000, t0 + 1, t0 + 1, {}}, {2000, t0 + 7, t0 + 7, {}}, {2500, t0 + 2, t0 + 2, {}}}},
        // Back an hour ten seconds after the last reading: the old clock
        // carried on to the reading, the new one from ten seconds (and the
        // rounding) before it.
        {"back an hour: followed, a step",
         {{0, t0, t0, {}}, {10000, t0 - 3600, t0 - 3600, Told({10, -3600 - 10 - 5})}, {12000, {}, t0 - 3598, {}}}},
        {"ahead a day after a link lost for a minute: a step",
         {{0, t0, t0, {}}, {60500, t0 + 86460, t0 + 86460, Told({60, 86460 - 61 - 5})}}},
        {"first reading taken whatever it says", {{7000, t0 - 86400, t0 - 86400, {}}}},
        {"a steady clock that went back counts nothing", {{5000, t0, t0, {}}, {4000, {}, t0, {}}}},
    };
    for (const auto& [name, steps] : cases) {
        ld::ControllerClock c;
        QVERIFY(!c.known);
        for (const Step& st : steps) {
            const QString at = QStringLiteral("%1 at %2 ms").arg(QLatin1String(name)).arg(st.atMs);
            if (st.reading) {
                const std::optional<ld::ControllerClock::Step> told = c.read(*st.reading, st.atMs);
                const Told got = told ? Told({qint64(told->before) - t0, qint64(told->after) - t0}) : Told();
                QVERIFY2(got == st.step, qPrintable(at + (got ? QStringLiteral(": a step %1 > %2").arg(got->first).arg(got->second)
                                                             : QStringLiteral(": no step"))));
            }
            QVERIFY2(c.known && c.at(st.atMs) == st.expected,
                     qPrintable(QStringLiteral("%1: %2, not %3").arg(at).arg(qint64(c.at(st.atMs)) - qint64(t0))
                                    .arg(qint64(st.expected) - qint64(t0))));
        }
    }
}

// The flag-file questions of the identification wait for their answers while
// the post reads its rate and polls on; the second question comes only after
// the first is answered.
void TstLdController::questionDoesNotHoldThePost()
{
    const vaxtest::ExpectBoxes expected {
        {"Отсутствует файл расшифровки локаторов признаков"},
        {"Отсутствует файл распределения признаков"},
    };
    ControllerRig rig;
    rig.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.questions.size(), 1, 15000);
    QCOMPARE(rig.questions[0].first, ld::ImportKind::Locators);
    QCOMPARE(rig.questions[0].second, QStringLiteral("Отсутствует файл расшифровки локаторов признаков "));
    QTRY_VERIFY_WITH_TIMEOUT(rig.log.contains(QStringLiteral("Степень одоризации прочитана")), 5000);
    const int polls = rig.ctl.state().reportsHandled;
    QTRY_VERIFY_WITH_TIMEOUT(rig.ctl.state().reportsHandled > polls + 5, 5000);
    QCOMPARE(rig.questions.size(), 1);                  // the next waits for this answer
    rig.ctl.answerImport(ld::ImportKind::Locators, false, QString());
    QCOMPARE(rig.questions.size(), 2);
    QCOMPARE(rig.questions[1].first, ld::ImportKind::Distribution);
    QVERIFY(rig.log.contains(QStringLiteral("Отсутствует файл распределения признаков")));
    QVERIFY(!rig.log.contains(QStringLiteral("Отсутствует файл локаторов признаков")));
    rig.ctl.answerImport(ld::ImportKind::Distribution, false, QString());
    QVERIFY(rig.ctl.state().locatorFile.isEmpty());
    QVERIFY(rig.ctl.state().distributionFile.isEmpty());
    // An answer to a question not asked is ignored.
    rig.ctl.answerImport(ld::ImportKind::Locators, true, QStringLiteral("/nowhere.ini"));
    QVERIFY(rig.ctl.state().locatorFile.isEmpty());
}

// Readiness without a session brings the plate prompt; while nobody closes it
// the post polls on and sees the controller's own run begin and end.
void TstLdController::platePromptDoesNotHoldThePost()
{
    // The first question stays unanswered: the second never comes.
    const vaxtest::ExpectBoxes expected {
        {"Отсутствует файл расшифровки локаторов признаков"},
        {"Введите госномер и нажмите Начать сессию"},
    };
    ControllerRig rig;
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.log.contains(QStringLiteral("Степень одоризации прочитана")), 15000);
    rig.sim.setReadiness(true);
    QTRY_COMPARE_WITH_TIMEOUT(rig.warnings.size(), 1, 5000);
    QCOMPARE(rig.warnings[0], QStringLiteral("Введите госномер и нажмите Начать сессию"));
    rig.sim.beginRun();
    QTRY_COMPARE_WITH_TIMEOUT(int(rig.ctl.state().runPhase), 1, 5000);
    QVERIFY(rig.sim.finishRun());
    QTRY_COMPARE_WITH_TIMEOUT(int(rig.ctl.state().runPhase), 0, 5000);
    QCOMPARE(rig.warnings.size(), 1);                   // once per run
}

// The system cannot make the post's worker thread for a moment (out of
// threads or memory): the post says so once and connects again by itself a
// second later, instead of waiting for ever on a worker that never ran.
void TstLdController::workerThreadNotMade()
{
    // The first question stays unanswered: the second never comes.
    const vaxtest::ExpectBoxes expected {{"Отсутствует файл расшифровки локаторов признаков"}};
    const QString told = QStringLiteral("Не удалось запустить обмен с контроллером");
    ControllerRig rig;
    QString message;
    QObject::connect(&rig.ctl, &ld::PostController::messageShown, [&](const QString& t) { message = t; });
    rig.start();
    auto* tick = rig.ctl.findChild<QTimer*>(QStringLiteral("tmrStart1"));
    QVERIFY(tick && tick->isActive());
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^QThread::start: Thread creation error")));
    {
        NoNewThreads none;
        QVERIFY(QMetaObject::invokeMethod(tick, "timeout"));   // the connection attempt, now
    }
    QCOMPARE(rig.log, QStringList{told});
    QCOMPARE(message, told);
    QVERIFY(!rig.ctl.worker());
    QVERIFY(tick->isActive());
    QVERIFY(rig.ctl.stage().linkIs<ld::Connecting>());
    QTRY_VERIFY_WITH_TIMEOUT(rig.log.contains(QStringLiteral("Степень одоризации прочитана")), 15000);
    QCOMPARE(int(rig.log.count(told)), 1);
    QVERIFY(rig.log.contains(QStringLiteral("Идентификация контроллера")));
    QVERIFY(message != told);
}

QTEST_MAIN(TstLdController)
#include "tst_ldcontroller.moc"
