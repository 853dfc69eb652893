#include "tformmainld.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TFormMainLd w;
    w.show();
    return app.exec();
}
