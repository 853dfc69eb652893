#pragma once
// The dialog of the program settings (progsettings.h).
#include <QDialog>
#include <QString>

#include "progsettings.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TRadioGroup;

namespace conf {

class Session;

// Dialog "Параметры программы".
class TProgParamsForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgParamsForm(Session& s, QWidget* parent = nullptr);
    QLabel* DelayReqLabel = nullptr;
    QLineEdit* DelayReqEdit = nullptr;
    TRadioGroup* DoCheckRadioGroup = nullptr;   // "Не проводить", "Проводить"
    TRadioGroup* ErMesRadioGroup = nullptr;     // "Не показывать", "Показывать"
    QPushButton* OkBitBtn = nullptr;
    QPushButton* CancelBitBtn = nullptr;
    // Checks the entries; stores them and closes with OK only when all pass.
    void OkBitBtnClick();

private:
    Session& m_session;
};

} // namespace conf
