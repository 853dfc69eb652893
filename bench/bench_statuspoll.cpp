// VAXOL22's status poll, measured. The main window connects to the simulated
// controller (the vaxsim program, a process of its own on a pseudo-terminal,
// with its flag-description files, so that the state buttons are shown) and
// polls its status once a second while nothing changes but the controller's
// clock. Over the run it prints the process's CPU time as a share of one
// core, the GUI thread's own share, and per poll how many widgets were given
// a new style (style-change events) and repainted. Aim: under 0.3 % of a
// core, and no restyling while nothing changes.
//
//   bench_statuspoll [seconds=60] [warm-up seconds=5] [-platform offscreen|xcb]
//
// Without -platform (and without QT_QPA_PLATFORM) the window is drawn
// offscreen; under a virtual X server use -platform xcb. Build without the
// sanitizers (a Release build) for figures that mean anything.
#include "msgservice.h"
#include "tformmain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "benchcpu.h"

#ifndef VAXSIM_PROGRAM
#define VAXSIM_PROGRAM "vaxsim"
#endif

using namespace svc;

using bench::processCpuMs;
using bench::threadCpuMs;

namespace {

// CPU time of each thread of the process (Linux: /proc/self/task/*/schedstat,
// nanoseconds on a CPU), by thread id, with the thread's name.
struct ThreadTimes {
    QMap<QString, QPair<QString, double>> byId;   // id -> (name, ms)
};

ThreadTimes threadTimes()
{
    ThreadTimes t;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(id + "/schedstat")), comm(tasks.filePath(id + "/comm"));
        if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        const double ns = QString::fromLatin1(stat.readAll()).section(' ', 0, 0).toDouble();
        t.byId.insert(id, {QString::fromUtf8(comm.readAll()).trimmed(), ns / 1e6});
    }
    return t;
}

// Counts the style changes and paints of the window's widgets.
class EventCounter : public QObject {
public:
    long styleChanges = 0;
    long paints = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o->isWidgetType()) {
            if (e->type() == QEvent::StyleChange)
                ++styleChanges;
            else if (e->type() == QEvent::Paint)
                ++paints;
        }
        return false;
    }
};

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    bool platformGiven = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    for (int i = 1; i < argc; ++i)
        platformGiven = platformGiven || QByteArray(argv[i]) == "-platform";
    if (!platformGiven)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int seconds = args.size() > 0 ? std::max(5, args[0].toInt()) : 60;
    const int warmUp = args.size() > 1 ? std::max(2, args[1].toInt()) : 5;

    QTemporaryDir dir;
    if (!dir.isValid() || !QDir().mkpath(dir.path() + "/INI")) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString sim = QFileInfo::exists(VAXSIM_PROGRAM) ? QStringLiteral(VAXSIM_PROGRAM) : QStringLiteral("vaxsim");
    if (QProcess::execute(sim, {"--write-flag-files", dir.path() + "/INI"}) != 0) {
        std::fprintf(stderr, "%s did not write its flag files\n", qPrintable(sim));
        return 1;
    }
    const QString link = dir.path() + "/COM1";
    QProcess controller;
    controller.start(sim, {"--link", link, "--still-counters"});
    if (!controller.waitForStarted(5000) || !controller.waitForReadyRead(5000)) {
        std::fprintf(stderr, "%s did not start\n", qPrintable(sim));
        return 1;
    }
    qputenv("COM1", link.toLocal8Bit());

    // The connection dialog is answered "Связаться", the clock dialog "Нет";
    // no other box is expected (answered all the same).
    MessageService::setResponder([](const MsgRequest& r) {
        return int(r.buttons & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok);
    });
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || m->property("answered").toBool())
            return;
        const char* button = m->objectName() == "FormConnect"    ? "BitBtn1"
                             : m->objectName() == "FormTimeCorr" ? "BitBtn2"
                                                                 : nullptr;
        if (QPushButton* b = button ? m->findChild<QPushButton*>(button) : nullptr) {
            m->setProperty("answered", true);
            QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
        }
    });
    answer.start();

    TFormMain w(nullptr, dir.path());
    w.resize(1000, 400);
    w.show();
    int polls = 0, failed = 0;
    QObject::connect(&w, &TFormMain::statusUpdated, [&](int wparam) {
        ++polls;
        failed += wparam != 0;
    });
    QElapsedTimer started;
    started.start();
    while (polls < warmUp && started.elapsed() < 30000)
        waitMs(100);
    answer.stop();
    if (polls < warmUp || !w.statusThread()) {
        std::fprintf(stderr, "the window is not polling (%d polls)\n", polls);
        return 1;
    }
    std::printf("polling %s with %d state buttons (platform %s)\n", qPrintable(link), w.stateButtonCount(),
                qPrintable(QGuiApplication::platformName()));

    EventCounter counter;
    app.installEventFilter(&counter);
    const int polls0 = polls, failed0 = failed;
    const ThreadTimes threads0 = threadTimes();
    const double cpu0 = processCpuMs(), gui0 = threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    waitMs(seconds * 1000);
    const double wallMs = double(wall.elapsed());
    const double cpu = processCpuMs() - cpu0, gui = threadCpuMs() - gui0;
    const ThreadTimes threads1 = threadTimes();
    app.removeEventFilter(&counter);
    const int n = polls - polls0;

    std::printf("%.1f s, %d status polls (%d failed)\n", wallMs / 1e3, n, failed - failed0);
    std::printf("process CPU: %.1f ms = %.3f %% of a core\n", cpu, 100.0 * cpu / wallMs);
    std::printf("GUI thread:  %.1f ms = %.3f %% of a core, %.3f ms per poll\n", gui, 100.0 * gui / wallMs,
                n ? gui / n : 0.0);
    for (auto it = threads1.byId.cbegin(); it != threads1.byId.cend(); ++it) {
        const double ms = it.value().second - threads0.byId.value(it.key(), {QString(), 0.0}).second;
        if (ms >= 0.05)
            std::printf("  thread %-16s %8.1f ms = %.3f %% of a core\n", qPrintable(it.value().first), ms,
                        100.0 * ms / wallMs);
    }
    std::printf("per poll: %.2f widgets restyled, %.2f paint events\n", n ? double(counter.styleChanges) / n : 0.0,
                n ? double(counter.paints) / n : 0.0);
    std::printf("aim: under 0.3 %% of a core (%s)\n", 100.0 * cpu / wallMs < 0.3 ? "met" : "NOT met");

    w.close();
    controller.terminate();
    controller.waitForFinished(5000);
    return 0;
}
