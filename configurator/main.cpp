#include "treadportform.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TReadPortForm w;
    w.show();
    return app.exec();
}
