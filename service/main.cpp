#include "tformmain.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Qt's own dialogs and standard buttons in Russian ("Да", "Отмена"), when
    // the translations are installed.
    QTranslator qtRu;
    if (qtRu.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtRu);
    // Qt's own dialogs give dates, sizes and zoom in Russian too (the program
    // formats and reads its own numbers itself, with a ".").
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    svc::TFormMain w;
    // The window opens maximized; the geometry also covers a display without
    // a window manager, which ignores the request.
    if (QScreen* s = QGuiApplication::primaryScreen())
        w.setGeometry(s->availableGeometry());
    w.showMaximized();
    return app.exec();
}
