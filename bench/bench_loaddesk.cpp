// LoadDesk's cost per exchange with both posts polling back to back, and the
// accuracy of the RTS hold that the Modbus link keeps.
//
//   bench_loaddesk [seconds=20] [exchanges=200]     (0 leaves a part out)
//
// Part 1: the workstation (its main window offscreen, both post controllers
// and their workers) against two simulated post controllers, each a postsim
// process on a pseudo-terminal with external readiness present, as
// scripts/run.sh starts them. Once both posts have read their rates (the
// plate prompts are answered), the status reports of `seconds` are counted;
// printed: CPU time of this process (user + system) per exchange, split into
// the GUI thread, the two post workers and the rest, and the share of a core.
//
// Part 2: the RTS hold. Two links with the workstation's options poll the
// status block back to back in two threads against two postsim processes,
// `exchanges` each; printed: how late RTS dropped after its computed moment
// (min, median, 99th percentile, max), the part of the hold spent spinning,
// and the thread CPU per exchange.
#include "ldlinkoptions.h"
#include "modbusbox.h"
#include "msgservice.h"
#include "tformmainld.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "benchcpu.h"

using namespace std::chrono;

using bench::processCpuMs;
using bench::threadCpuMs;

namespace {

// CPU time of every thread of this process by name (/proc), in ms. The clock
// of thread `tid` is Linux's per-thread scheduler clock.
std::map<std::string, double> threadsCpuMs()
{
    std::map<std::string, double> out;
    const pid_t self = getpid();
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const pid_t tid = pid_t(t.toInt());
        QFile f(tasks.filePath(t + QStringLiteral("/comm")));
        std::string name = "?";
        if (f.open(QIODevice::ReadOnly))
            name = f.readAll().trimmed().toStdString();
        if (tid == self)
            name = "GUI thread";
        const clockid_t clock = clockid_t((~unsigned(tid) << 3) | 6u);   // per-thread, scheduler clock
        timespec ts {};
        if (clock_gettime(clock, &ts) != 0)
            continue;
        out[name] += double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }
    return out;
}

// A postsim process serving on a pseudo-terminal linked as `link`.
struct SimProcess {
    QProcess p;
    bool start(const QString& link, const QString& serial, const QString& flagDir)
    {
        if (!flagDir.isEmpty()
            && QProcess::execute(QStringLiteral(VAX_POSTSIM), {QStringLiteral("--serial"), serial,
                                                               QStringLiteral("--write-flag-files"), flagDir}) != 0)
            return false;
        QFile::remove(link);
        p.setProgram(QStringLiteral(VAX_POSTSIM));
        p.setArguments({QStringLiteral("--link"), link, QStringLiteral("--serial"), serial,
                        QStringLiteral("--auto-finish"), QStringLiteral("0")});
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start();
        if (!p.waitForStarted(10000))
            return false;
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(link) && t.elapsed() < 10000)
            QThread::msleep(20);
        return QFile::exists(link);
    }
    ~SimProcess()
    {
        if (p.state() != QProcess::NotRunning) {
            p.write("quit\n");
            if (!p.waitForFinished(3000)) {
                p.kill();
                p.waitForFinished(3000);
            }
        }
    }
};

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5));
    return v[i];
}

double ms(nanoseconds d) { return double(d.count()) / 1e6; }

// Runs the event loop for `msec` (blocking in it, as the program does).
void runFor(int msec)
{
    QEventLoop loop;
    QTimer::singleShot(msec, &loop, &QEventLoop::quit);
    loop.exec();
}

// The machine's load (other programs skew the figures).
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

// ---- part 1 -------------------------------------------------------------------

int workstation(int seconds)
{
    QTemporaryDir dir;
    SimProcess sims[2];
    const QString ini = dir.filePath(QStringLiteral("INI"));
    QDir().mkpath(ini);
    for (int i = 0; i < 2; ++i) {
        const QString link = dir.filePath(QStringLiteral("COM%1").arg(i + 1));
        if (!sims[i].start(link, QStringLiteral("PS-000%1").arg(i + 1), ini)) {
            std::fprintf(stderr, "postsim did not start (%s)\n", VAX_POSTSIM);
            return 1;
        }
        qputenv(QByteArray("COM") + QByteArray::number(i + 1), link.toLocal8Bit());
    }
    // Every box and question is answered at once (the plate prompts come up
    // once per post: readiness is present).
    int asked = 0;
    ScopedResponder responder([&](const MsgRequest&) {
        ++asked;
        return int(QMessageBox::No);
    });
    ld::TFormMain::Options o;
    o.baseDir = dir.path();
    o.programName = QStringLiteral("LoadDesk");
    auto w = std::make_unique<ld::TFormMain>(o);
    w->show();
    w->FormActivate();

    auto rateRead = [&](int p) {
        for (const QString& l : w->logLines(p))
            if (l.endsWith(QStringLiteral(" Степень одоризации прочитана")))
                return true;
        return false;
    };
    QElapsedTimer t;
    t.start();
    while (!(rateRead(1) && rateRead(2))) {
        if (t.elapsed() > 30000) {
            std::fprintf(stderr, "the posts did not read their rates\n");
            return 1;
        }
        runFor(50);
    }
    runFor(2000);   // settle: the first polls after identification

    const int n0 = w->post(1).reportsHandled + w->post(2).reportsHandled;
    const auto threads0 = threadsCpuMs();
    const double cpu0 = processCpuMs();
    t.restart();
    runFor(seconds * 1000);
    const double wall = double(t.elapsed());
    const double cpu = processCpuMs() - cpu0;
    const auto threads1 = threadsCpuMs();
    const int n = w->post(1).reportsHandled + w->post(2).reportsHandled - n0;

    std::printf("Part 1: LoadDesk, main window offscreen, two posts polling (postsim processes)\n");
    std::printf("  %d s, %d exchanges (%.1f per s), boxes answered %d, load average %s\n", seconds, n,
                1000.0 * n / wall, asked, qPrintable(loadAverage()));
    if (n <= 0) {
        std::fprintf(stderr, "no exchange counted\n");
        return 1;
    }
    std::printf("  process CPU %.1f ms = %.3f ms per exchange, %.1f %% of a core\n", cpu, cpu / n, 100.0 * cpu / wall);
    double gui = 0, workers = 0, rest = 0;
    for (const auto& [name, after] : threads1) {
        const auto it = threads0.find(name);
        const double d = after - (it == threads0.end() ? 0.0 : it->second);
        if (name == "GUI thread")
            gui += d;
        else if (name.find("TmyThread") != std::string::npos)
            workers += d;
        else
            rest += d;
    }
    std::printf("  per exchange: GUI thread %.3f ms, post workers %.3f ms, other threads %.3f ms\n", gui / n,
                workers / n, rest / n);
    w.reset();
    return 0;
}

// ---- part 2 -------------------------------------------------------------------

struct Poller {
    modbusbox link { ld::PostLinkOptions() };
    std::vector<double> late, spin, cpu;
    int failures = 0;
    void run(int count)
    {
        for (int i = 0; i < count; ++i) {
            ModbusResult r;
            const double c0 = threadCpuMs();
            if (!link.ReadRegisters(1058, 18, r))
                ++failures;
            cpu.push_back(threadCpuMs() - c0);
            if (r.timing.valid) {
                late.push_back(ms(r.timing.rtsLate));
                spin.push_back(ms(r.timing.rtsSpin));
            }
        }
    }
};

int rtsHold(int count)
{
    QTemporaryDir dir;
    SimProcess sims[2];
    Poller pollers[2];
    for (int i = 0; i < 2; ++i) {
        const QString link = dir.filePath(QStringLiteral("COM%1").arg(i + 1));
        if (!sims[i].start(link, QStringLiteral("PS-000%1").arg(i + 1), QString())) {
            std::fprintf(stderr, "postsim did not start (%s)\n", VAX_POSTSIM);
            return 1;
        }
        modbusbox& l = pollers[i].link;
        l.handle = OpenComDevice(link.toStdString(), 19200, 8, 0, 0, 64000, 64000, 1, 0);
        if (!l.handle) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(link));
            return 1;
        }
        // The workstation's defaults.
        l.baud = 19200;
        l.byteTimeout = 200;
        l.replyTimeout = 2000;
        l.retries = 2;
        l.pause = 10;
    }
    std::thread a([&] { pollers[0].run(count); });
    std::thread b([&] { pollers[1].run(count); });
    a.join();
    b.join();
    std::vector<double> late, spin, cpu;
    int failures = 0;
    for (Poller& p : pollers) {
        late.insert(late.end(), p.late.begin(), p.late.end());
        spin.insert(spin.end(), p.spin.begin(), p.spin.end());
        cpu.insert(cpu.end(), p.cpu.begin(), p.cpu.end());
        failures += p.failures;
        CloseComPort(p.link.handle);
        p.link.handle = nullptr;
    }
    double cpuSum = 0;
    for (double c : cpu)
        cpuSum += c;
    std::printf("Part 2: RTS hold, two links polling the status block back to back (%d exchanges each, %d failed)\n",
                count, failures);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    std::printf("  hold %.3f ms (8-byte request)\n", ms(modbusbox::RtsHold(8, 0, 0, 8)));
    std::printf("  RTS late after the computed moment: min %.3f, median %.3f, p99 %.3f, max %.3f ms\n",
                percentile(late, 0), percentile(late, 0.5), percentile(late, 0.99), percentile(late, 1));
    auto share = [&](double over) {
        return late.empty() ? 0.0
                            : 100.0 * double(std::count_if(late.begin(), late.end(), [&](double x) { return x > over; }))
                                  / double(late.size());
    };
    std::printf("  RTS later than 0.1 ms: %.1f %% of exchanges, later than 1 ms: %.1f %%\n", share(0.1), share(1.0));
    std::printf("  spun: median %.3f, max %.3f ms of each hold\n", percentile(spin, 0.5), percentile(spin, 1));
    std::printf("  link thread CPU per exchange: mean %.3f ms, median %.3f ms\n", cpuSum / double(cpu.size()),
                percentile(cpu, 0.5));
    return failures == 0 ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(0, atoi(argv[1])) : 20;
    const int count = argc > 2 ? std::max(0, atoi(argv[2])) : 200;
    if (seconds > 0) {
        if (const int rc = workstation(seconds))
            return rc;
    }
    return count > 0 ? rtsHold(count) : 0;
}
