// VaxoConf's pacing, measured on the line. The main window (offscreen, or on
// an X server with -platform xcb) reads every setting ("Прочитать уставки из
// устройства") from a controller on a pseudo-terminal, with DelayReq 0, again
// and again. Between the program's port and the controller's sits a relay
// that stamps every request and reply as it passes, so that it prints, per
// request:
//   turnaround  from the end of a reply (its ESC "[?25h") to the first byte
//               of the program's next request: the program's own time;
//   exchange    from the end of a request (its CR) to the end of its reply:
//               the controller's time (and the line's);
// and the time of a whole read (the first request to the last reply).
//
//   bench_confpacing [--peer confsim|confpeer] [--rounds N] [-platform offscreen|xcb]
//
// confsim runs in-process; confpeer is tools/confpeer/confpeer.py, run by
// /usr/bin/python3, a controller written apart from this program. Without
// -platform (and without QT_QPA_PLATFORM) the windows are drawn offscreen.
// Build without the sanitizers (a Release build) for figures that mean
// anything. The source builds against earlier releases of the program as
// well (the commands on the window's thread), so that both are measured
// alike.
#include "confsim.h"
#include "msgservice.h"
#include "session.h"
#include "transport.h"
#include "treadportform.h"
#include "workflows.h"
#if __has_include("windowcalls.h")
#include "windowcalls.h"   // releases with the command thread
#endif

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#ifndef VAX_CONFPEER
#define VAX_CONFPEER "tools/confpeer/confpeer.py"
#endif

using Clock = std::chrono::steady_clock;

namespace {

// How many times the commands have waited for the window's thread, where the
// release counts them (-1 where it does not).
template <class Window>
long windowWaits(Window& w)
{
    if constexpr (requires { w.Calls().waits(); })
        return w.Calls().waits();
    else
        return -1;
}

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// One request as the relay saw it pass.
struct Passage {
    QByteArray request;
    Clock::time_point requestFirst;   // its first byte from the program
    Clock::time_point requestEnd;     // its CR
    Clock::time_point replyEnd;       // the end marker of its reply, handed to the program
    bool answered = false;
};

void makeRaw(int fd)
{
    termios t {};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
}

// Program's port <-> controller's port, stamping what passes.
class Relay {
public:
    ~Relay() { stop(); }

    // A pseudo-terminal for the program (its slave linked at `programLink`),
    // and the controller's port device `peerDevice`.
    bool start(const QString& programLink, const QString& peerDevice)
    {
        char name[256] = {0};
        if (::openpty(&m_master, &m_slaveKeep, name, nullptr, nullptr) != 0)
            return false;
        makeRaw(m_master);
        makeRaw(m_slaveKeep);
        QFile::remove(programLink);
        if (::symlink(name, QFile::encodeName(programLink).constData()) != 0)
            return false;
        m_peer = ::open(QFile::encodeName(peerDevice).constData(), O_RDWR | O_NOCTTY);
        if (m_peer < 0)
            return false;
        makeRaw(m_peer);
        m_thread = std::thread([this] { run(); });
        return true;
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int* fd : {&m_master, &m_slaveKeep, &m_peer}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }
    std::vector<Passage> take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Passage> out;
        out.swap(m_passages);
        return out;
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_passages.size());
    }

private:
    void run()
    {
        QByteArray tail;   // the last bytes of the reply under way
        bool inRequest = false;
        char buf[4096];
        while (!m_stop) {
            pollfd fds[2] = {{m_master, POLLIN, 0}, {m_peer, POLLIN, 0}};
            if (::poll(fds, 2, 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const ssize_t n = ::read(m_master, buf, sizeof buf);
                const Clock::time_point now = Clock::now();
                if (n > 0) {
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        for (ssize_t i = 0; i < n; ++i) {
                            if (!inRequest) {
                                m_passages.push_back(Passage {});
                                m_passages.back().requestFirst = now;
                                inRequest = true;
                            }
                            if (buf[i] == '\r') {
                                m_passages.back().requestEnd = now;
                                inRequest = false;
                            } else {
                                m_passages.back().request.append(buf[i]);
                            }
                        }
                    }
                    writeAll(m_peer, buf, size_t(n));
                }
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n = ::read(m_peer, buf, sizeof buf);
                if (n > 0) {
                    writeAll(m_master, buf, size_t(n));
                    const Clock::time_point now = Clock::now();
                    tail.append(buf, n);
                    if (tail.contains("\x1b[?25h")) {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        for (auto it = m_passages.rbegin(); it != m_passages.rend(); ++it) {
                            if (!it->answered) {
                                it->answered = true;
                                it->replyEnd = now;
                                break;
                            }
                        }
                        tail.clear();
                    } else if (tail.size() > 16) {
                        tail = tail.right(8);
                    }
                }
            }
        }
    }
    static void writeAll(int fd, const char* p, size_t n)
    {
        while (n > 0) {
            const ssize_t w = ::write(fd, p, n);
            if (w <= 0)
                return;
            p += w;
            n -= size_t(w);
        }
    }

    int m_master = -1;
    int m_slaveKeep = -1;
    int m_peer = -1;
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Passage> m_passages;
};

struct Figures {
    std::vector<double> turnaround;
    std::vector<double> exchange;
    std::vector<double> reads;
    int requests = 0;
    long windowWaits = 0;       // the command waited for the window's thread, in the last read
    std::vector<Passage> last;  // the last read's requests
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}
double mean(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

void takeRound(Figures& f, const std::vector<Passage>& p)
{
    if (p.empty())
        return;
    f.requests += int(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
        if (!p[i].answered)
            continue;
        f.exchange.push_back(msBetween(p[i].requestEnd, p[i].replyEnd));
        if (i + 1 < p.size())
            f.turnaround.push_back(msBetween(p[i].replyEnd, p[i + 1].requestFirst));
    }
    if (p.back().answered)
        f.reads.push_back(msBetween(p.front().requestFirst, p.back().replyEnd));
    f.last = p;
}

} // namespace

int main(int argc, char* argv[])
{
    // The offscreen platform cannot do a few things a window asks (raise
    // it, pass on its size hints); it says so every time.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (!msg.contains(QStringLiteral("This plugin does not support")))
            std::fprintf(stderr, "%s%s\n", type == QtWarningMsg ? "warning: " : "", qPrintable(msg));
    });
    bool hasPlatform = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    for (int i = 1; i < argc; ++i)
        hasPlatform = hasPlatform || QByteArray(argv[i]) == "-platform";
    if (!hasPlatform)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString peerKind = QStringLiteral("confsim");
    int rounds = 10;
    bool detail = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--detail")
            detail = true;
        else if (args[i] == u"--peer" && i + 1 < args.size())
            peerKind = args[++i];
        else if (args[i] == u"--rounds" && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
    }

    QTemporaryDir dir;
    const QString programLink = dir.filePath(QStringLiteral("COM1"));
    // The controller.
    confsim::ConfSim sim;
    QProcess peer;
    QString peerDevice;
    if (peerKind == u"confpeer") {
        const QString peerLink = dir.filePath(QStringLiteral("peer"));
        peer.setProgram(QStringLiteral("/usr/bin/python3"));
        peer.setArguments({QStringLiteral(VAX_CONFPEER), QStringLiteral("--link"), peerLink});
        peer.start();
        if (!peer.waitForStarted(10000) || !peer.waitForReadyRead(10000)) {
            std::fprintf(stderr, "bench: confpeer did not start\n");
            return 1;
        }
        peerDevice = peerLink;
    } else {
        if (!sim.start()) {
            std::fprintf(stderr, "bench: confsim did not start\n");
            return 1;
        }
        peerDevice = sim.devicePath();
    }
    Relay relay;
    if (!relay.start(programLink, peerDevice)) {
        std::fprintf(stderr, "bench: no relay between the ports\n");
        return 1;
    }
    qputenv("COM1", QFile::encodeName(programLink));

    // Every box (the version, the controller's clock) answered at once.
    MessageService::setResponder([](const MsgRequest&) { return int(QMessageBox::Ok); });
    conf::Session session;
    session.program.path = dir.filePath(QStringLiteral("mc_odor_cnf.ini"));
    conf::RegisterBuiltGroups(session);
    conf::TReadPortForm window(session);
    conf::CreateProgramForms(window);
    session.link.ComPorts = {0, 1};
    session.link.ComPortIndex = 1;
    session.program.DelayReq = 0;
    window.show();
    // The settings form, as every release names it.
    QDialog* settingsForm = window.findChild<QDialog*>(QStringLiteral("RegsInfoForm"));
    if (!settingsForm) {
        std::fprintf(stderr, "bench: no settings form\n");
        return 1;
    }

    // One read after the other: start it, wait for the settings form, close
    // it, wait for the end of the command.
    Figures figures;
    long waitsBefore = 0;
    int round = 0;
    enum class Stage { Start, Reading, Ending } stage = Stage::Start;
    QElapsedTimer sinceStage;
    sinceStage.start();
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        switch (stage) {
        case Stage::Start:
            if (round == rounds) {
                tick.stop();
                app.quit();
                return;
            }
            relay.take();
            waitsBefore = windowWaits(window);
            stage = Stage::Reading;
            sinceStage.restart();
            // A command of the earlier release runs inside the menu's
            // handler: start it from the event loop, which goes on.
            QTimer::singleShot(0, &window, [&] { window.ReadSettingsMenuItem->trigger(); });
            return;
        case Stage::Reading:
            if (settingsForm->isVisible()) {
                takeRound(figures, relay.take());
                figures.windowWaits = waitsBefore < 0 ? -1 : windowWaits(window) - waitsBefore;
                settingsForm->reject();
                stage = Stage::Ending;
                sinceStage.restart();
            } else if (sinceStage.elapsed() > 60000) {
                std::fprintf(stderr, "bench: the read did not end (%d requests)\n", relay.count());
                tick.stop();
                app.exit(1);
            }
            return;
        case Stage::Ending:
            if (!window.isBusy() && sinceStage.elapsed() > 50) {
                ++round;
                stage = Stage::Start;
            }
            return;
        }
    });
    tick.start();
    const int rc = app.exec();
    relay.stop();
    if (peer.state() != QProcess::NotRunning) {
        peer.closeWriteChannel();   // confpeer ends when its input does
        if (!peer.waitForFinished(5000))
            peer.kill();
        peer.waitForFinished(2000);
    }
    sim.stop();
    if (rc != 0)
        return rc;

    std::printf("VaxoConf pacing, DelayReq 0, controller %s, platform %s, %d reads of every setting\n",
                qPrintable(peerKind), qPrintable(QGuiApplication::platformName()), rounds);
    std::printf("  requests per read              %8.1f\n", double(figures.requests) / rounds);
    // (The first read also makes the settings' items, which look their
    // controls up.)
    if (figures.windowWaits >= 0)
        std::printf("  waits for the window (last read)%7ld\n", figures.windowWaits);
    std::printf("                                   median     mean      p90      max   (ms)\n");
    std::printf("  turnaround (reply -> request) %8.2f %8.2f %8.2f %8.2f\n", median(figures.turnaround),
                mean(figures.turnaround), quantile(figures.turnaround, 0.9),
                quantile(figures.turnaround, 1.0));
    std::printf("  exchange (request -> reply)   %8.2f %8.2f %8.2f %8.2f\n", median(figures.exchange),
                mean(figures.exchange), quantile(figures.exchange, 0.9), quantile(figures.exchange, 1.0));
    std::printf("  whole read                    %8.1f %8.1f %8.1f %8.1f\n", median(figures.reads),
                mean(figures.reads), quantile(figures.reads, 0.9), quantile(figures.reads, 1.0));
    if (detail) {
        std::printf("  the last read, request by request: turnaround before it, exchange (ms)\n");
        const std::vector<Passage>& p = figures.last;
        for (size_t i = 0; i < p.size(); ++i) {
            const double before = i > 0 && p[i - 1].answered ? msBetween(p[i - 1].replyEnd, p[i].requestFirst) : 0;
            const double exchange = p[i].answered ? msBetween(p[i].requestEnd, p[i].replyEnd) : 0;
            std::printf("    %8.2f %8.2f  %s\n", before, exchange, p[i].request.mid(5).constData());
        }
    }
    return 0;
}
