// Command-line simulated controller for the configurator:
//   confsim [--link PATH] [--set GROUP.FIELD=VALUE ...] [--version TEXT] [--number TEXT]
// Prints the device path and answers until interrupted.
#include "confsim.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QString link;
    confsim::ConfSim sim;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        auto next = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == u"--link") {
            link = next();
        } else if (a == u"--set") {
            const QString spec = next();
            const int dot = int(spec.indexOf(u'.'));
            const int eq = int(spec.indexOf(u'='));
            if (dot <= 0 || eq != dot + 2) {
                err << "confsim: --set wants GROUP.FIELD=VALUE, got " << spec << "\n";
                return 2;
            }
            sim.setValue(spec.left(dot), spec[dot + 1], spec.mid(eq + 1));
        } else if (a == u"--version") {
            sim.setIdentification(next(), QStringLiteral("0123"));
        } else if (a == u"--help" || a == u"-h") {
            err << "usage: confsim [--link PATH] [--set GROUP.FIELD=VALUE ...] [--version TEXT]\n";
            return 0;
        } else {
            err << "confsim: unknown argument " << a << "\n";
            return 2;
        }
    }
    if (!sim.start(link)) {
        err << "confsim: cannot open a pseudo-terminal" << (link.isEmpty() ? QString() : QStringLiteral(" at ") + link) << "\n";
        return 1;
    }
    QTextStream(stdout) << sim.devicePath() << Qt::endl;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop)
        ::usleep(50000);
    sim.stop();
    return 0;
}
