#include "regblocks.h"
#include "suplfunc.h"
#include "tformmain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    vax::InitDataImage();
    vax::SetDecimalSeparator('.');
    TFormMain w;
    w.showMaximized();
    return app.exec();
}
