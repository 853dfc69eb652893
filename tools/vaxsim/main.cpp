// vaxsim: a simulated odorization-complex controller on a pseudo-terminal.
// Prints the device path the program under test should open, then serves
// Modbus RTU requests until SIGINT or SIGTERM.
#include "vaxsim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    // Block the stop signals before any thread starts, then wait for them.
    sigset_t stopSignals;
    // Threads started later inherit this mask, so SIGINT or SIGTERM stays pending for the sigwait
    // below instead of ending the process or reaching a worker thread.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("vaxsim");
    QCommandLineParser p;
    p.setApplicationDescription("Simulated odorization-complex controller (Modbus RTU slave on a pseudo-terminal).");
    p.addHelpOption();
    const QCommandLineOption link("link", "Make a symbolic link PATH to the pseudo-terminal.", "PATH");
    const QCommandLineOption address("address", "Slave address (default 1).", "N", "1");
    const QCommandLineOption serial("serial", "Serial number text.", "TEXT");
    const QCommandLineOption program("program", "Program name text.", "TEXT");
    const QCommandLineOption build("build", "Build number text.", "TEXT");
    const QCommandLineOption clockOffset("clock-offset", "Controller clock offset from the PC, seconds.", "S", "0");
    const QCommandLineOption silent("silent", "Never answer.");
    const QCommandLineOption late("late", "Delay the first byte of every reply.", "MS");
    const QCommandLineOption gap("gap", "Pause MS after K bytes of every reply.", "K:MS");
    const QCommandLineOption cut("cut", "Drop the last N bytes of every reply.", "N");
    const QCommandLineOption badCrc("bad-crc", "Corrupt the CRC of every reply.");
    const QCommandLineOption badCount("bad-count", "Wrong byte count (3, 20) or echo (16).");
    const QCommandLineOption noise("noise", "Send bytes of another slave before every reply.");
    const QCommandLineOption exception("exception", "Answer every request with this exception code.", "CODE");
    const QCommandLineOption foreign("foreign-function", "Reply with this function byte.", "F");
    const QCommandLineOption attempt("answer-on", "Answer only every K-th request.", "K");
    const QCommandLineOption statusDelay("status-delay", "Delay replies to status-block reads.", "MS");
    const QCommandLineOption len255("length255", "Length byte 255 in replies to functions 3 and 20.");
    const QCommandLineOption verbose("verbose", "Print every request on standard error.");
    const QCommandLineOption flagFiles("write-flag-files",
                                       "Write this controller's flag-description files into DIR (the program's INI "
                                       "folder), those not there yet, and exit.",
                                       "DIR");
    const QCommandLineOption badRecord("bad-record",
                                       "Damage one archive record so that its checksum fails: archive K (0 hourly, "
                                       "1 daily, 2 diagnostics, 3 interventions, 4 sessions, 5 tags), N records "
                                       "before the newest. May be given more than once.",
                                       "K:N");
    const QCommandLineOption stateLag("state-lag",
                                      "The state block of archive K (numbered as for --bad-record) tells a last "
                                      "time S seconds older than its newest record's. May be given more than once.",
                                      "K:S");
    const QCommandLineOption stillCounters("still-counters", "Keep the gas and odorant counters still.");
    // Every option has to be registered before process(), which rejects unknown options and
    // answers --help itself.
    for (const auto& o : {link, address, serial, program, build, clockOffset, silent, late, gap, cut, badCrc,
                          badCount, noise, exception, foreign, attempt, statusDelay, len255, verbose, flagFiles,
                          badRecord, stateLag, stillCounters})
        p.addOption(o);
    p.process(app);

    QTextStream err(stderr);
    sim::ComplexSim simulator;
    bool ok = true;
    const int addr = p.value(address).toInt(&ok);
    // 1..247 is the Modbus unicast address range. Text that is not a number fails too and ends the
    // program with code 2, like every bad argument below.
    if (!ok || addr < 1 || addr > 247) {
        err << "vaxsim: bad slave address " << p.value(address) << "\n";
        return 2;
    }
    simulator.setAddress(quint8(addr));
    // The controller holds its texts in Windows-1251.
    if (p.isSet(serial))
        simulator.setSerial(sim::toCp1251(p.value(serial)));
    if (p.isSet(program))
        simulator.setProgramName(sim::toCp1251(p.value(program)));
    if (p.isSet(build))
        simulator.setBuild(sim::toCp1251(p.value(build)));
    // toLongLong gives 0 for text it cannot read, so a bad offset means no offset.
    simulator.setClockOffset(p.value(clockOffset).toLongLong());
    simulator.setCountersRunning(!p.isSet(stillCounters));
    // Records are damaged in the archives the constructor already generated. N counts back from
    // the newest record, so "1:0" damages the newest daily record. An archive number out of range,
    // or an N that damageRecord rejects with -1, ends the program.
    for (const QString& v : p.values(badRecord)) {
        const QStringList kn = v.split(':');
        bool okK = false, okN = false;
        const int k = kn.value(0).toInt(&okK);
        const int n = kn.value(1).toInt(&okN);
        if (kn.size() != 2 || !okK || !okN || k < 0 || k >= sim::ArchiveCount
            || simulator.damageRecord(sim::Archive(k), n) < 0) {
            err << "vaxsim: bad --bad-record " << v << "\n";
            return 2;
        }
    }
    for (const QString& v : p.values(stateLag)) {
        const QStringList ks = v.split(':');
        bool okK = false, okS = false;
        const int k = ks.value(0).toInt(&okK);
        // S is read as unsigned, so a negative lag such as "0:-5" is rejected.
        const uint s = ks.value(1).toUInt(&okS);
        if (ks.size() != 2 || !okK || !okS || k < 0 || k >= sim::ArchiveCount) {
            err << "vaxsim: bad --state-lag " << v << "\n";
            return 2;
        }
        simulator.setStateTimeLag(sim::Archive(k), quint32(s));
    }

    // This mode writes files and exits before any pseudo-terminal is opened.
    if (p.isSet(flagFiles)) {
        const sim::FlagFileResult r =
            sim::writeMissingFlagFiles(p.value(flagFiles), simulator.flagFiles(QDateTime::currentDateTime()));
        for (const QString& f : r.written)
            err << "vaxsim: wrote " << f << "\n";
        if (!r.ok)
            err << "vaxsim: " << r.error << "\n";
        return r.ok ? 0 : 1;
    }

    sim::SlaveFaults f;
    f.silent = p.isSet(silent);
    // An option that was not given yields an empty value, which toInt turns into 0. Zero therefore
    // leaves each numeric fault off, here and below.
    f.firstByteDelayMs = p.value(late).toInt();
    if (p.isSet(gap)) {
        const QStringList kv = p.value(gap).split(':');
        // A --gap value without exactly one colon is ignored and leaves the gap off.
        if (kv.size() == 2) {
            f.gapAfterBytes = kv[0].toInt();
            f.gapMs = kv[1].toInt();
        }
    }
    f.cutLastBytes = p.value(cut).toInt();
    f.badCrc = p.isSet(badCrc);
    f.badCountOrEcho = p.isSet(badCount);
    f.noise = p.isSet(noise);
    // Only the low eight bits are kept, so 300 becomes 44.
    f.forcedException = quint8(p.value(exception).toInt());
    f.foreignFunction = quint8(p.value(foreign).toInt());
    f.answerOnAttempt = p.value(attempt).toInt();
    f.statusDelayMs = p.value(statusDelay).toInt();
    f.lengthByte255 = p.isSet(len255);
    simulator.slave().setFaults(f);

    if (p.isSet(verbose)) {
        // Requests the slave did not answer are marked "(not answered)".
        simulator.slave().setRequestObserver([](const sim::SlaveRequest& r) {
            std::fprintf(stderr, "vaxsim: slave %u function %u address %u count %u%s\n", r.slave, r.function,
                         r.address, r.count, r.answered ? "" : " (not answered)");
        });
    }
    // An empty link path makes the pair create a folder of its own for the link.
    if (!simulator.start(p.value(link))) {
        err << "vaxsim: cannot create the pseudo-terminal" << (p.isSet(link) ? " or its link " + p.value(link) : QString())
            << "\n";
        return 1;
    }
    std::printf("%s\n", qPrintable(simulator.slavePath()));
    // Flushed at once: a parent reading stdout through a pipe would otherwise wait, since the
    // process then blocks in sigwait.
    std::fflush(stdout);

    int sig = 0;
    // Blocks until a stop signal arrives. stop() then ends the slave and removes the link before
    // the count is printed.
    sigwait(&stopSignals, &sig);
    simulator.stop();
    err << "vaxsim: " << simulator.slave().requestCount() << " requests served\n";
    return 0;
}
