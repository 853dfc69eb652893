#include "treadportform.h"

#if __has_include("workflowcommands.h")
#include "workflowcommands.h"
#define VAXOCONF_HAS_WORKFLOWS 1
#endif

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VaxoConf"));
    // The program's title, used by its message boxes.
    QApplication::setApplicationDisplayName(QStringLiteral("Vaxo Configurator"));
#ifdef VAXOCONF_HAS_WORKFLOWS
    // The settings workflows put their menu handlers in place.
    InstallWorkflowCommands();
#endif
    TReadPortForm w;
    CreateProgramForms(w);
    w.show();
    return app.exec();
}
