#include "treadportform.h"
#include "workflows.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VaxoConf"));
    // The program's title, used by its message boxes.
    QApplication::setApplicationDisplayName(QStringLiteral("Vaxo Configurator"));
    // The settings groups give the workflows their roles.
    conf::InstallWorkflows();
    conf::TReadPortForm w;
    conf::CreateProgramForms(w);
    w.show();
    return app.exec();
}
