#include "tformmainld.h"

TFormMainLd::TFormMainLd(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("TANKO (The TAN KOm)"));
}
