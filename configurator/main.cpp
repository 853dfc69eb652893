#include "session.h"
#include "treadportform.h"
#include "workflows.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VaxoConf"));
    // The program's title "Vaxo Configurator" captions its plain message boxes
    // (ProgramTitle); it is not made the display name, which Qt would
    // append to every window's caption.
    // Qt's own dialogs and standard buttons in Russian ("Да", "Отмена",
    // "Имя файла"), when the translations are installed.
    QTranslator qtRu;
    if (qtRu.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtRu);
    // The session outlives its window: the port a command left open closes
    // as the session ends, with the program.
    conf::Session session;
    // The settings groups give the workflows their roles.
    conf::RegisterBuiltGroups(session);
    conf::TReadPortForm w(session);
    conf::CreateProgramForms(w);
    w.show();
    return app.exec();
}
