#pragma once
// The clock-correction dialog "Дата  и время" (the clock check itself:
// clockcheck.h).
#include "clockcheck.h"

#include <QDialog>

class QLabel;

namespace svc {

class TFormTimeCorr : public QDialog {
    Q_OBJECT
public:
    TFormTimeCorr(const QString& controllerText, const QString& pcText, QWidget* parent = nullptr);
};

} // namespace svc
