#include "tformmain.h"

TFormMain::TFormMain(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Программа обслуживания  комплекса одоризации газа "));
}
