// Command-line simulated controller for the configurator:
//   confsim [--link PATH] [--set GROUP.FIELD=VALUE ...] [--reject GROUP.FIELD ...]
//           [--decimals GROUP.FIELD=N ...] [--truncate] [--version TEXT] [--number TEXT]
//           [--reply-delay MS] [--silent]
// Prints the device path and answers until interrupted.
#include "confsim.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <unistd.h>

namespace {
// Set only by the signal handler and polled by the main loop; a volatile sig_atomic_t is the one
// type such a handler may write portably.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QString link;
    QString version = QStringLiteral("2.1");
    QString number = QStringLiteral("0123");
    confsim::ConfSim sim;
    confsim::Faults faults;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        // Consumes the next argument and advances i past it; at the end of the list it returns an
        // empty string, which the checks below then refuse where a value is required.
        auto next = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == u"--link") {
            link = next();
        } else if (a == u"--set" || a == u"--decimals") {
            const QString spec = next();
            const int dot = int(spec.indexOf(u'.'));
            const int eq = int(spec.indexOf(u'='));
            // The field must be exactly one letter between the dot and '=', with a non-empty
            // group: "CH.H=30" gives dot 2 and eq 4, so it passes, while "CH.HX=30" (eq 5) does
            // not.
            bool ok = eq == dot + 2 && dot > 0;
            // For --decimals, toInt overwrites ok, so ok then tells whether the text after '=' is
            // an integer.
            const int decimals = a == u"--decimals" ? spec.mid(eq + 1).toInt(&ok) : 0;
            if (!ok) {
                err << "confsim: " << a << " wants GROUP.FIELD=" << (a == u"--set" ? "VALUE" : "N") << ", got " << spec
                    << "\n";
                return 2;
            }
            // "MC2.P=0.0010" stores group "MC2", field 'P' and the text "0.0010" unchanged.
            if (a == u"--set")
                sim.setValue(spec.left(dot), spec[dot + 1], spec.mid(eq + 1));
            else
                sim.holdWithDecimals(spec.left(dot), spec[dot + 1], decimals);
        } else if (a == u"--reject") {
            const QString spec = next();
            const int dot = int(spec.indexOf(u'.'));
            // The spec must be a group, a dot and one letter: "CH.H" has dot 2 and size 4.
            if (dot <= 0 || spec.size() != dot + 2) {
                err << "confsim: --reject wants GROUP.FIELD, got " << spec << "\n";
                return 2;
            }
            sim.rejectWrites(spec.left(dot), spec[dot + 1]);
        } else if (a == u"--truncate") {
            sim.cutDecimals(true);
        } else if (a == u"--reply-delay") {
            bool ok = false;
            // An empty or non-numeric value leaves ok false.
            faults.firstByteDelayMs = next().toInt(&ok);
            if (!ok || faults.firstByteDelayMs < 0) {
                err << "confsim: --reply-delay wants milliseconds\n";
                return 2;
            }
        } else if (a == u"--silent") {
            faults.silence = true;
        } else if (a == u"--version") {
            version = next();
            // setIdentification takes both texts, so each option passes the latest value of the
            // other, and the order of --version and --number does not matter.
            sim.setIdentification(version, number);
        } else if (a == u"--number") {
            number = next();
            sim.setIdentification(version, number);
        } else if (a == u"--help" || a == u"-h") {
            err << "usage: confsim [--link PATH] [--set GROUP.FIELD=VALUE ...] [--reject GROUP.FIELD ...]\n"
                   "               [--decimals GROUP.FIELD=N ...] [--truncate] [--version TEXT] [--number TEXT]\n"
                   "               [--reply-delay MS] [--silent]\n"
                   "  --set       a value the controller starts with (CH.H=30, MC2.P=0.0010)\n"
                   "  --reject    writes of the field keep the old value, which the reply shows\n"
                   "  --decimals  writes of the field are held and shown with N decimals\n"
                   "  --truncate  a value held with fewer decimals than written is cut to them,\n"
                   "              not rounded (12.39 held with one decimal: 12.3)\n"
                   "  --reply-delay  every reply begins this many milliseconds after its request\n"
                   "  --silent    no request is answered\n";
            return 0;
        } else {
            err << "confsim: unknown argument " << a << "\n";
            return 2;
        }
    }
    // Applied before start so that the very first reply already obeys them.
    sim.setFaults(faults);
    if (!sim.start(link)) {
        err << "confsim: cannot open a pseudo-terminal" << (link.isEmpty() ? QString() : QStringLiteral(" at ") + link) << "\n";
        return 1;
    }
    // The path goes to stdout, flushed at once for a parent reading the pipe; all diagnostics go
    // to stderr.
    QTextStream(stdout) << sim.devicePath() << Qt::endl;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // The simulator answers on its own thread, so this loop only polls for a signal every 50 ms.
    while (!g_stop)
        ::usleep(50000);
    sim.stop();
    return 0;
}
