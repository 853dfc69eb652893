#pragma once
// The configurator as its main() builds it, offscreen, for the configurator's
// fuzz targets: every box is answered at once, no port is reachable, and the
// program's settings file lies in the target's temporary folder.
#include "fuzzutil.h"
#include "msgservice.h"
#include "progparams.h"
#include "regsinfoform.h"
#include "session.h"
#include "treadportform.h"
#include "workflows.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

inline conf::TReadPortForm* ConfProgram()
{
    static conf::TReadPortForm* window = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        for (int n = 1; n <= 16; ++n)
            qputenv(QByteArray("COM") + QByteArray::number(n), "/nonexistent/vaxoconf-fuzz-port");
        static int argc = 1;
        static char name[] = "VaxoConf";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("VaxoConf"));
        QApplication::setApplicationDisplayName(QStringLiteral("Vaxo Configurator"));
        MessageService::setResponder([](const MsgRequest&) { return int(QMessageBox::Ok); });
        static conf::Session session;
        session.program.path = tempPath(QStringLiteral("mc_odor_cnf.ini"));
        conf::RegisterBuiltGroups(session);
        // The program makes its folders "Config" and "Protocol" beside the
        // program file: the ones made here are removed again (they stay
        // empty), and protocols would go to the temporary folder.
        const QDir programDir(QCoreApplication::applicationDirPath());
        QStringList made;
        for (const QString& name : {QStringLiteral("Config"), QStringLiteral("Protocol")})
            if (!programDir.exists(name))
                made << name;
        auto* w = new conf::TReadPortForm(session);
        conf::CreateProgramForms(*w);
        for (const QString& name : made)
            programDir.rmdir(name);
        check(w->RegsInfoForm != nullptr);
        w->RegsInfoForm->ProtocolDir = tempPath(QString()) + QLatin1Char('/');
        return w;
    }();
    // Boxes shown are recorded: forget them, so that memory does not grow.
    MessageService::clearHistory();
    return window;
}
