#include "tformmainld.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TANKO (The TAN KOm)"));
    // Qt's own dialogs and standard buttons in Russian ("Да", "Отмена"), when
    // the translations are installed.
    QTranslator qtRu;
    if (qtRu.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtRu);
    ld::TFormMain w;
    w.show();
    return app.exec();
}
