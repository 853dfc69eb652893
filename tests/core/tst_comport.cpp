// Serial layer over termios: clamping, formats, exclusive open, device names,
// and read time-outs with their Win32 meaning, over pseudo-terminals.
#include "comport.h"
#include "ptypair.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono;
using Clock = steady_clock;

namespace {

constexpr const char* kOpenPortArg = "--try-open-port";

int openFdCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

// Closes the port when a check fails early.
struct PortGuard {
    ComHandle h;
    ~PortGuard() { CloseComPort(h); }
};

ComHandle openPty(const sim::PtyPair& pty, int baud = 19200, int bits = 8, int parity = 0, int stop = 0)
{
    return OpenComDevice(pty.slavePath().toStdString(), baud, bits, parity, stop, 64000, 64000, 1, 0);
}

struct Chunk {
    int atMs;           // from the start of the read
    QByteArray bytes;
};

// Writes the chunks to the pty's master side at their times (the gaps are the
// point of the test, so they are produced on purpose).
class Peer {
public:
    Peer(int fd, std::vector<Chunk> plan, Clock::time_point t0)
        : m_thread([fd, plan = std::move(plan), t0] {
              for (const Chunk& c : plan) {
                  std::this_thread::sleep_until(t0 + milliseconds(c.atMs));
                  const ssize_t w = ::write(fd, c.bytes.constData(), size_t(c.bytes.size()));
                  Q_UNUSED(w);
              }
          })
    {
    }
    ~Peer() { m_thread.join(); }

private:
    std::thread m_thread;
};

// Reads n bytes from fd (the master side), waiting up to 5 s in all.
QByteArray readExactly(int fd, int n)
{
    QByteArray got;
    const auto until = Clock::now() + seconds(5);
    while (got.size() < n && Clock::now() < until) {
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[512];
        const ssize_t r = ::read(fd, buf, size_t(std::min<int>(n - int(got.size()), int(sizeof buf))));
        if (r > 0)
            got.append(buf, int(r));
    }
    return got;
}

} // namespace

class TstComPort : public QObject {
    Q_OBJECT
private slots:
    void clamping_data()
    {
        QTest::addColumn<int>("kind");   // 0 baud, 1 data bits, 2 queue
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        QTest::newRow("baud 50") << 0 << 50 << 110;
        QTest::newRow("baud 110") << 0 << 110 << 110;
        QTest::newRow("baud 19200") << 0 << 19200 << 19200;
        QTest::newRow("baud 256000") << 0 << 256000 << 256000;
        QTest::newRow("baud 300000") << 0 << 300000 << 256000;
        QTest::newRow("bits 3") << 1 << 3 << 4;
        QTest::newRow("bits 7") << 1 << 7 << 7;
        QTest::newRow("bits 9") << 1 << 9 << 8;
        QTest::newRow("queue 500") << 2 << 500 << 1000;
        QTest::newRow("queue 64000") << 2 << 64000 << 64000;
        QTest::newRow("queue 2000000") << 2 << 2000000 << 1000000;
    }
    void clamping()
    {
        QFETCH(int, kind);
        QFETCH(int, in);
        QFETCH(int, out);
        const int got = kind == 0 ? ClampBaud(in) : kind == 1 ? ClampDataBits(in) : ClampQueue(in);
        QCOMPARE(got, out);
    }

    // What an opened port carries: clamped baud (custom rates included), codes
    // outside the table fall back to none / one, queues clamped.
    void openSetsUp_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("stop");
        QTest::addColumn<int>("queue");
        QTest::addColumn<int>("wantBaud");
        QTest::addColumn<int>("wantQueue");
        QTest::newRow("50 -> 110") << 50 << 0 << 0 << 500 << 110 << 1000;
        QTest::newRow("300000 -> 256000") << 300000 << 0 << 0 << 2000000 << 256000 << 1000000;
        QTest::newRow("14400 custom") << 14400 << 0 << 0 << 64000 << 14400 << 64000;
        QTest::newRow("11520 custom") << 11520 << 0 << 0 << 64000 << 11520 << 64000;
        QTest::newRow("12800 custom") << 12800 << 0 << 0 << 64000 << 12800 << 64000;
        QTest::newRow("23040 custom") << 23040 << 0 << 0 << 64000 << 23040 << 64000;
        QTest::newRow("28800 custom") << 28800 << 0 << 0 << 64000 << 28800 << 64000;
        QTest::newRow("free 31250") << 31250 << 0 << 0 << 64000 << 31250 << 64000;
        QTest::newRow("parity 5 = none") << 19200 << 5 << 0 << 64000 << 19200 << 64000;
        QTest::newRow("stop 7 = one") << 19200 << 0 << 7 << 64000 << 19200 << 64000;
    }
    void openSetsUp()
    {
        QFETCH(int, baud);
        QFETCH(int, parity);
        QFETCH(int, stop);
        QFETCH(int, queue);
        QFETCH(int, wantBaud);
        QFETCH(int, wantQueue);
        sim::PtyPair pty;
        QVERIFY(pty.open());
        ComHandle h = OpenComDevice(pty.slavePath().toStdString(), baud, 8, parity, stop, queue, queue, 1, 0);
        PortGuard guard { h };
        QVERIFY(h);
        ComInfo info;
        QVERIFY(GetComInfo(h, &info));
        QCOMPARE(info.baud, wantBaud);
        QCOMPARE(info.parity, 0);
        QCOMPARE(info.stop, 0);
        QCOMPARE(info.dataBits, 8);
        QCOMPARE(info.inQueue, wantQueue);
        QCOMPARE(info.outQueue, wantQueue);
        // A later rate change goes through the same path.
        QVERIFY(SetBaudRate(h, 9600));
        QVERIFY(SetBaudRate(h, 14400));
        QVERIFY(GetComInfo(h, &info));
        QCOMPARE(info.baud, 14400);
    }

    // Formats the port cannot take give null and leave nothing open.
    void refusedFormats_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("stop");
        QTest::newRow("4 data bits") << 4 << 0 << 0;
        QTest::newRow("3 data bits (clamped to 4)") << 3 << 0 << 0;
        QTest::newRow("1.5 stop bits with 8 data bits") << 8 << 0 << 1;
        // A pseudo-terminal takes 8 data bits without parity only.
        QTest::newRow("even parity on a pseudo-terminal") << 8 << 1 << 0;
        QTest::newRow("7 data bits on a pseudo-terminal") << 7 << 0 << 0;
    }
    void refusedFormats()
    {
        QFETCH(int, bits);
        QFETCH(int, parity);
        QFETCH(int, stop);
        sim::PtyPair pty;
        QVERIFY(pty.open());
        const int before = openFdCount();
        QVERIFY(!openPty(pty, 19200, bits, parity, stop));
        QCOMPARE(openFdCount(), before);
        // The port is free again afterwards.
        ComHandle h = openPty(pty);
        PortGuard guard { h };
        QVERIFY(h);
    }

    void exclusiveOpen()
    {
        sim::PtyPair pty;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(pty.open(dir.filePath("port")));
        PortGuard first { openPty(pty) };
        QVERIFY(first.h);
        const int before = openFdCount();
        // Second open by path, and through the symbolic link: refused, nothing left open.
        QVERIFY(!openPty(pty));
        QVERIFY(!OpenComDevice(pty.devicePath().toStdString(), 19200, 8, 0, 0, 64000, 64000, 1, 0));
        QCOMPARE(openFdCount(), before);
        // Another process (root included) cannot take it either: a fresh
        // program (this one, started with kOpenPortArg), so that nothing of
        // this process's own bookkeeping is inherited.
        const QByteArray path = pty.slavePath().toLocal8Bit();
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kOpenPortArg), pty.slavePath()});
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitStatus(), QProcess::NormalExit);
        QCOMPARE(other.exitCode(), 0);
        // The refused open left the holder's exclusive guard in place: a plain
        // open is refused (EBUSY), or, for root, the tty still reports it.
        {
            const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (fd < 0) {
                QCOMPARE(errno, EBUSY);
            } else {
                int excl = 0;
                const int rc = ::ioctl(fd, TIOCGEXCL, &excl);
                ::close(fd);
                QCOMPARE(rc, 0);
                QCOMPARE(excl, 1);
            }
        }
        // Closed: free again.
        CloseComPort(first.h);
        first.h = nullptr;
        PortGuard again { openPty(pty) };
        QVERIFY(again.h);
    }

    void missingDevice()
    {
        const int before = openFdCount();
        QVERIFY(!OpenComDevice("/nonexistent/ttyX", 19200, 8, 0, 0, 64000, 64000, 1, 0));
        QVERIFY(!OpenComDevice("/dev/null", 19200, 8, 0, 0, 64000, 64000, 1, 0));
        QCOMPARE(openFdCount(), before);
        QVERIFY(!ReadCom(nullptr, nullptr, 0, nullptr));
        QVERIFY(!WriteCom(nullptr, "x", 1, nullptr));
        QVERIFY(!PurgeCom(nullptr));
        QVERIFY(!SetRts(nullptr, true));
    }

    void devicePath()
    {
        qunsetenv("COM12");
        QCOMPARE(ComDevicePath(12), std::string("/dev/ttyS11"));
        QCOMPARE(ComDevicePath(1), std::string("/dev/ttyS0"));
        // A number no port has (a settings value that wrapped round) names no
        // device, and opens nothing.
        for (int n : {0, -1, INT_MIN}) {
            QCOMPARE(ComDevicePath(n), std::string());
            QVERIFY(!OpenComPort(n, 19200, 8, 0, 0, 64000, 64000, 1, 0));
        }
        sim::PtyPair pty;
        QVERIFY(pty.open());
        qputenv("COM12", pty.slavePath().toLocal8Bit());
        QCOMPARE(ComDevicePath(12), pty.slavePath().toStdString());
        ComHandle h = OpenComPort(12, 19200, 8, 0, 0, 64000, 64000, 1, 0);
        PortGuard guard { h };
        qunsetenv("COM12");
        QVERIFY(h);
        ComInfo info;
        QVERIFY(GetComInfo(h, &info));
        QCOMPARE(info.path, pty.slavePath().toStdString());
    }

    // Read and write time-outs are kept apart; lines, purge and drain work on a pty.
    void timeoutsAndLines()
    {
        sim::PtyPair pty;
        QVERIFY(pty.open());
        ComHandle h = openPty(pty);
        PortGuard guard { h };
        QVERIFY(h);
        QVERIFY(SetWriteTimeouts(h, 50, 60));
        QVERIFY(SetReadTimeouts(h, 1, 2, 3));
        ComInfo info;
        QVERIFY(GetComInfo(h, &info));
        QCOMPARE(info.writeMultiplier, 50u);
        QCOMPARE(info.writeConstant, 60u);
        QVERIFY(SetWriteTimeouts(h, 7, 8));
        QVERIFY(GetComInfo(h, &info));
        QCOMPARE(info.readInterval, 1u);
        QCOMPARE(info.readMultiplier, 2u);
        QCOMPARE(info.readConstant, 3u);
        QVERIFY(SetRts(h, true));
        QVERIFY(SetRts(h, false));
        QVERIFY(SetDtr(h, true));
        QVERIFY(ClearComError(h));

        // Written bytes reach the peer; pending input is thrown away by a purge.
        uint32_t done = 0;
        QVERIFY(WriteCom(h, "\x01\x02\x03", 3, &done));
        QCOMPARE(done, 3u);
        QVERIFY(DrainCom(h));
        char buf[8] = {};
        pollfd pin { pty.masterFd(), POLLIN, 0 };
        QCOMPARE(::poll(&pin, 1, 5000), 1);
        QCOMPARE(int(::read(pty.masterFd(), buf, sizeof buf)), 3);
        QCOMPARE(QByteArray(buf, 3), QByteArray("\x01\x02\x03", 3));
        QCOMPARE(int(::write(pty.masterFd(), "abc", 3)), 3);
        QVERIFY(SetReadTimeouts(h, 0xFFFFFFFFu, 0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(ComInQueue(h), 3, 5000);
        QVERIFY(PurgeCom(h));
        QCOMPARE(ComInQueue(h), 0);
        done = 99;
        QVERIFY(ReadCom(h, buf, 3, &done));
        QCOMPARE(done, 0u);
    }

    // Another program left the terminal cooked, with XON/XOFF and hardware
    // flow control: an open sets it raw again, every byte passes both ways
    // unchanged, and a write after a received XOFF byte goes out at once.
    void foreignSettings()
    {
        sim::PtyPair pty;
        QVERIFY(pty.open());
        // Kept open from before the layer's open, to read the settings back.
        const int watch = ::open(pty.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(watch >= 0);
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer { watch };
        termios t {};
        QCOMPARE(::tcgetattr(watch, &t), 0);
        t.c_iflag |= IXON | IXOFF | IXANY | ISTRIP | ICRNL | INLCR | IGNCR | PARMRK | INPCK | BRKINT | IGNPAR;
#ifdef IUCLC
        t.c_iflag |= IUCLC;
#endif
        t.c_oflag |= OPOST | ONLCR;
#ifdef OLCUC
        t.c_oflag |= OLCUC;
#endif
        t.c_lflag |= ICANON | ECHO | ECHONL | ISIG | IEXTEN;
        t.c_cflag |= CRTSCTS;
        t.c_cc[VMIN] = 1;
        QCOMPARE(::tcsetattr(watch, TCSANOW, &t), 0);
        QCOMPARE(::tcgetattr(watch, &t), 0);
        QVERIFY(t.c_iflag & IXON);          // the terminal keeps what was left

        ComHandle h = openPty(pty);
        PortGuard guard { h };
        QVERIFY(h);
        QCOMPARE(::tcgetattr(watch, &t), 0);
        QCOMPARE(t.c_iflag & (IXON | IXOFF | IXANY | ISTRIP | ICRNL | INLCR | IGNCR | PARMRK | INPCK), tcflag_t(0));
        QCOMPARE(t.c_oflag & OPOST, tcflag_t(0));
        QCOMPARE(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), tcflag_t(0));
        QCOMPARE(t.c_cflag & CRTSCTS, tcflag_t(0));
        ComInfo info;
        QVERIFY(GetComInfo(h, &info));
        QCOMPARE(info.readInterval, kOpenReadInterval);
        QCOMPARE(info.readMultiplier, kOpenReadMultiplier);
        QCOMPARE(info.readConstant, kOpenReadConstant);
        QCOMPARE(info.writeMultiplier, kOpenWriteMultiplier);
        QCOMPARE(info.writeConstant, kOpenWriteConstant);

        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        // In: every byte value, in one piece.
        QCOMPARE(int(::write(pty.masterFd(), all.constData(), size_t(all.size()))), 256);
        QVERIFY(SetReadTimeouts(h, 200, 0, 3000));
        QByteArray in(256, '\0');
        uint32_t done = 0;
        QVERIFY(ReadCom(h, in.data(), 256, &done));
        QCOMPARE(int(done), 256);
        QCOMPARE(in, all);
        // Out: every byte value, after the XOFF byte that ended the input.
        const auto t0 = Clock::now();
        QVERIFY(WriteCom(h, all.constData(), 256, &done));
        QCOMPARE(int(done), 256);
        QVERIFY(duration_cast<milliseconds>(Clock::now() - t0).count() < 1000);
        QCOMPARE(readExactly(pty.masterFd(), 256), all);
        // An XOFF alone, then a frame out.
        QCOMPARE(int(::write(pty.masterFd(), "\x13", 1)), 1);
        char x = 0;
        QVERIFY(ReadCom(h, &x, 1, &done) && done == 1 && x == '\x13');
        QVERIFY(WriteCom(h, "\x01\x03\x00\x11\x00\x13", 6, &done));
        QCOMPARE(int(done), 6);
        QCOMPARE(readExactly(pty.masterFd(), 6), QByteArray("\x01\x03\x00\x11\x00\x13", 6));
    }

    // ReadFile with COMMTIMEOUTS: interval between bytes (after the first),
    // total = multiplier x n + constant, all zero = wait for n bytes,
    // MAXDWORD/0/0 = return at once.
    void readTimeouts_data()
    {
        QTest::addColumn<quint32>("interval");
        QTest::addColumn<quint32>("multiplier");
        QTest::addColumn<quint32>("constant");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("plan");     // "ms:bytes;ms:bytes"
        QTest::addColumn<int>("wantBytes");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        // The peer's bytes come on a thread of their own, which a loaded
        // machine may hold up for a while: gaps meant to end a read are long,
        // gaps meant not to are short against their time-out, and the upper
        // bounds only tell a read that ends from one that waits on.
        QTest::newRow("silence, constant") << 0u << 0u << 200u << 4 << "" << 0 << 190 << 2000;
        QTest::newRow("silence, multiplier") << 0u << 50u << 0u << 4 << "" << 0 << 190 << 2000;
        QTest::newRow("part, then total ends") << 0u << 10u << 1000u << 4 << "0:ab" << 2 << 1030 << 3000;
        QTest::newRow("gap ends at interval") << 50u << 0u << 5000u << 4 << "0:a;1500:b" << 1 << 45 << 1400;
        QTest::newRow("interval not before first byte") << 500u << 0u << 5000u << 4 << "1000:a;1030:bcd" << 4 << 990 << 4900;
        QTest::newRow("all arrive") << 500u << 0u << 5000u << 3 << "0:a;40:b;80:c" << 3 << 70 << 4900;
        QTest::newRow("no time-outs waits for n") << 0u << 0u << 0u << 3 << "0:a;150:b;300:c" << 3 << 290 << 4000;
        QTest::newRow("at once") << 0xFFFFFFFFu << 0u << 0u << 4 << "" << 0 << 0 << 1000;
    }
    void readTimeouts()
    {
        QFETCH(quint32, interval);
        QFETCH(quint32, multiplier);
        QFETCH(quint32, constant);
        QFETCH(int, n);
        QFETCH(QString, plan);
        QFETCH(int, wantBytes);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        sim::PtyPair pty;
        QVERIFY(pty.open());
        ComHandle h = openPty(pty);
        PortGuard guard { h };
        QVERIFY(h);
        QVERIFY(SetReadTimeouts(h, interval, multiplier, constant));
        std::vector<Chunk> chunks;
        for (const QString& part : plan.split(';', Qt::SkipEmptyParts)) {
            const auto kv = part.split(':');
            chunks.push_back({ kv[0].toInt(), kv[1].toLatin1() });
        }
        char buf[16] = {};
        uint32_t done = 0;
        const auto t0 = Clock::now();
        bool ok = false;
        qint64 ms = 0;
        {
            Peer peer(pty.masterFd(), chunks, t0);
            ok = ReadCom(h, buf, uint32_t(n), &done);
            ms = duration_cast<milliseconds>(Clock::now() - t0).count();
        }
        QVERIFY(ok);
        QCOMPARE(int(done), wantBytes);
        QVERIFY2(ms >= minMs && ms <= maxMs, qPrintable(QString("took %1 ms").arg(ms)));
    }

    // A cancellable read ends soon after its flag is raised.
    void cancellableRead()
    {
        sim::PtyPair pty;
        QVERIFY(pty.open());
        ComHandle h = openPty(pty);
        PortGuard guard { h };
        QVERIFY(h);
        QVERIFY(SetReadTimeouts(h, 0, 0, 10000));
        std::atomic<bool> cancel { false };
        const auto t0 = Clock::now();
        std::thread t([&] {
            std::this_thread::sleep_for(100ms);
            cancel = true;
        });
        char buf[4];
        uint32_t done = 7;
        const bool ok = ReadComCancellable(h, buf, 4, &done, &cancel);
        const auto ms = duration_cast<milliseconds>(Clock::now() - t0).count();
        t.join();
        QVERIFY(ok);
        QCOMPARE(done, 0u);
        QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));   // long before the 10 s limit
    }

    // Total time-outs far beyond what a clock holds (MAXDWORD x n) mean "very
    // long", not "already over": the read waits until cancelled, the write goes.
    void hugeTotalTimeouts()
    {
        sim::PtyPair pty;
        QVERIFY(pty.open());
        ComHandle h = openPty(pty);
        PortGuard guard { h };
        QVERIFY(h);
        QVERIFY(SetReadTimeouts(h, 0, 0xFFFFFFFFu, 0xFFFFFFFFu));
        QVERIFY(SetWriteTimeouts(h, 0xFFFFFFFFu, 0xFFFFFFFFu));
        std::atomic<bool> cancel { false };
        const auto t0 = Clock::now();   // before the canceller starts: it cannot cancel sooner than 150 ms
        std::thread t([&] {
            std::this_thread::sleep_for(150ms);
            cancel = true;
        });
        std::vector<char> buf(4000);
        uint32_t done = 7;
        const bool ok = ReadComCancellable(h, buf.data(), uint32_t(buf.size()), &done, &cancel);
        const auto ms = duration_cast<milliseconds>(Clock::now() - t0).count();
        t.join();
        QVERIFY(ok);
        QCOMPARE(done, 0u);
        QVERIFY2(ms >= 140 && ms < 5000, qPrintable(QString::number(ms)));
        QVERIFY(WriteCom(h, "\x01\x02", 2, &done));
        QCOMPARE(done, 2u);
    }

    // The other end going away turns a read into a failure, not a hang.
    void hangUp()
    {
        auto* pty = new sim::PtyPair;
        QVERIFY(pty->open());
        ComHandle h = openPty(*pty);
        PortGuard guard { h };
        QVERIFY(h);
        QVERIFY(SetReadTimeouts(h, 0, 0, 20000));
        delete pty;
        char buf[4];
        uint32_t done = 0;
        const auto t0 = Clock::now();
        const bool ok = ReadCom(h, buf, 4, &done);
        QVERIFY(duration_cast<milliseconds>(Clock::now() - t0).count() < 10000);   // long before the limit
        QVERIFY(!ok || done == 0);
    }
};

int main(int argc, char** argv)
{
    // Child mode of exclusiveOpen: try to open the port; exit 0 when refused.
    if (argc == 3 && std::strcmp(argv[1], kOpenPortArg) == 0) {
        ComHandle h = OpenComDevice(argv[2], 19200, 8, 0, 0, 64000, 64000, 1, 0);
        const bool opened = h != nullptr;
        CloseComPort(h);
        return opened ? 1 : 0;
    }
    QCoreApplication app(argc, argv);
    TstComPort t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_comport.moc"
