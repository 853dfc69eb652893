#include "tformmainld.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TANKO (The TAN KOm)"));
    ld::TFormMain w;
    w.show();
    return app.exec();
}
