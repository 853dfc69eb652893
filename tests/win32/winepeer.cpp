// winepeer: runs the cross-built Win32 serial test under Wine against the
// simulated odorization controller.
//
//   winepeer --prefix DIR --link PATH --wine WINE --wineserver SERVER
//            [--timeout S] -- TEST.exe [ARGS...]
//
// Opens a pseudo-terminal and re-points the symbolic link PATH at it (the
// prefix's COM1 leads to PATH, see wineprefix.sh), serves Modbus RTU on its
// other end with the simulator, runs the test program with wine and exits
// with its exit code. Runs that share the prefix take turns. The control
// registers of winepeer.h let the test change the controller's timing while
// it runs.
#include "winepeer.h"

#include "modbusslave.h"
#include "ptypair.h"
#include "vaxsim.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The simulator with the control block; everything else is the controller's.
class ControlledSim : public sim::ComplexSim {
public:
    void attach(sim::ModbusSlave* slave, int fd)
    {
        m_slave = slave;
        m_fd = fd;
        m_muter = std::thread([this] { muteLoop(); });
    }
    void detach()
    {
        {
            std::lock_guard<std::mutex> lock(m_muteMutex);
            m_quit = true;
        }
        m_muteCv.notify_all();
        if (m_muter.joinable())
            m_muter.join();
    }

    quint8 writeHolding(quint16 start, const QVector<quint16>& values) override
    {
        if (start != winepeer::kRegControl)
            return sim::ComplexSim::writeHolding(start, values);
        if (values.size() != winepeer::CtlCount)
            return sim::ExIllegalValue;
        sim::SlaveFaults f;
        f.firstByteDelayMs = values[winepeer::CtlDelayMs];
        if (values[winepeer::CtlGapAfter] > 0) {
            f.gapAfterBytes = values[winepeer::CtlGapAfter];
            f.gapMs = values[winepeer::CtlGapMs];
        }
        f.cutLastBytes = values[winepeer::CtlCut];
        m_slave->setFaults(f);      // takes effect with the next request
        if (values[winepeer::CtlMuteMs] > 0) {
            std::lock_guard<std::mutex> lock(m_muteMutex);
            m_muteMs = values[winepeer::CtlMuteMs];
        }
        m_muteCv.notify_all();
        return sim::ExOk;
    }

private:
    // Stops the slave (nobody reads the line) for the asked time, once this
    // write's reply has gone out.
    void muteLoop()
    {
        std::unique_lock<std::mutex> lock(m_muteMutex);
        for (;;) {
            m_muteCv.wait(lock, [this] { return m_quit || m_muteMs > 0; });
            if (m_quit)
                return;
            const int ms = m_muteMs;
            m_muteMs = 0;
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(winepeer::kMuteStartMs));
            m_slave->stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            m_slave->start(m_fd);
            lock.lock();
        }
    }

    sim::ModbusSlave* m_slave = nullptr;
    int m_fd = -1;
    std::thread m_muter;
    std::mutex m_muteMutex;
    std::condition_variable m_muteCv;
    int m_muteMs = 0;
    bool m_quit = false;
};

int usage()
{
    std::fprintf(stderr, "usage: winepeer --prefix DIR --link PATH --wine WINE --wineserver SERVER"
                         " [--timeout S] -- TEST.exe [ARGS...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString prefix, link, wine, server;
    int timeoutS = 120;
    QStringList program;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--") {
            program = args.mid(i + 1);
            break;
        }
        if (i + 1 >= args.size())
            return usage();
        const QString v = args[++i];
        if (a == "--prefix")
            prefix = v;
        else if (a == "--link")
            link = v;
        else if (a == "--wine")
            wine = v;
        else if (a == "--wineserver")
            server = v;
        else if (a == "--timeout")
            timeoutS = v.toInt();
        else
            return usage();
    }
    if (prefix.isEmpty() || link.isEmpty() || wine.isEmpty() || server.isEmpty() || program.isEmpty()
        || timeoutS <= 0)
        return usage();
    if (!QFileInfo::exists(prefix + "/system.reg")) {
        std::fprintf(stderr, "winepeer: no Wine prefix in %s (tests/win32/wineprefix.sh prepares it)\n",
                     qPrintable(prefix));
        return 1;
    }

    // The prefix and its COM1 link serve one run at a time: copies of the
    // test started side by side take turns (the lock ends with the process).
    const QByteArray lockPath = QFile::encodeName(prefix + ".lock");
    const int lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd < 0 || ::flock(lockFd, LOCK_EX) != 0) {
        std::fprintf(stderr, "winepeer: cannot lock %s\n", lockPath.constData());
        return 1;
    }

    ControlledSim controller;
    controller.setSerial(winepeer::kSerial);
    sim::PtyPair pty;
    if (!pty.open(link)) {
        std::fprintf(stderr, "winepeer: cannot open a pseudo-terminal linked as %s\n", qPrintable(link));
        return 1;
    }
    sim::ModbusSlave slave(&controller);
    slave.setSlaveAddress(winepeer::kSlave);
    controller.attach(&slave, pty.masterFd());
    if (!slave.start(pty.masterFd())) {
        std::fprintf(stderr, "winepeer: the simulated controller did not start\n");
        controller.detach();
        return 1;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("WINEPREFIX", prefix);
    env.insert("WINEDEBUG", "-all");
    env.remove("DISPLAY");           // no window, no display needed
    env.remove("WAYLAND_DISPLAY");
    QProcess test;
    test.setProcessEnvironment(env);
    test.setProcessChannelMode(QProcess::ForwardedChannels);
    test.setProgram(wine);
    test.setArguments(program);
    test.start();
    int rc = 1;
    if (!test.waitForStarted(30000)) {
        std::fprintf(stderr, "winepeer: cannot start %s\n", qPrintable(wine));
    } else if (!test.waitForFinished(timeoutS * 1000)) {
        std::fprintf(stderr, "winepeer: the test did not finish within %d s\n", timeoutS);
        test.kill();
        test.waitForFinished(5000);
    } else if (test.exitStatus() == QProcess::NormalExit) {
        rc = test.exitCode();
    }

    // Leave no Wine process behind: the prefix's server ends (killed if it lingers).
    auto runServer = [&](const QString& option, int ms) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(server, {option});
        if (p.waitForFinished(ms))
            return true;
        p.kill();
        p.waitForFinished(5000);
        return false;
    };
    if (!runServer("-w", 15000))
        runServer("-k", 15000);

    controller.detach();
    slave.stop();
    std::fprintf(stderr, "winepeer: %d requests served\n", slave.requestCount());
    return rc;
}
