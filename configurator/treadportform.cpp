#include "treadportform.h"

TReadPortForm::TReadPortForm(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vaxo Configurator"));
}
