// The independent controller peer as a command-line program, to try the
// service program against by hand: odorpeer [--link PATH]
#include "odorpeer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

// Runs the peer as a standalone program with its clock set to local standard time plus an optional
// offset. It prints the port path, optionally links PATH to it, and serves until SIGTERM or
// SIGINT.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    QCommandLineOption link("link", "Make a symbolic link PATH to the port.", "PATH");
    QCommandLineOption offset("clock-offset", "Controller clock minus PC clock, seconds.", "S", "0");
    p.addOption(link);
    p.addOption(offset);
    p.process(app);
    // Local standard time: UTC plus the zone's standard offset.
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    // Uses the zone's standard offset, not the daylight one, because the peer's clock counts local
    // standard time.
    const int standard = QTimeZone::systemTimeZone().standardTimeOffset(utc);
    peer::Peer peer(uint32_t(utc.toSecsSinceEpoch() + standard + p.value(offset).toLongLong()));
    if (!peer.start()) {
        std::fprintf(stderr, "odorpeer: cannot start\n");
        return 1;
    }
    const QString path = p.value(link);
    if (!path.isEmpty()) {
        // Any old file or link at PATH is removed first, since symlink() fails on an existing
        // name.
        QFile::remove(path);
        if (::symlink(QFile::encodeName(peer.devicePath()).constData(), QFile::encodeName(path).constData()) != 0)
            return 1;
    }
    std::printf("%s\n", qPrintable(peer.devicePath()));
    std::fflush(stdout);
    // The handlers only set a flag; the 100 ms timer turns it into quit() on the event loop.
    static volatile std::sig_atomic_t stopAsked = 0;
    std::signal(SIGTERM, [](int) { stopAsked = 1; });
    std::signal(SIGINT, [](int) { stopAsked = 1; });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [] {
        if (stopAsked)
            QCoreApplication::quit();
    });
    watch.start(100);
    const int rc = app.exec();
    // The peer stops before the link is removed.
    peer.stop();
    if (!path.isEmpty())
        QFile::remove(path);
    return rc;
}
