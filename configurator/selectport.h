#pragma once
// Port dialog "Параметры связи с устройством": "None", then "COM" + n for
// every present port, in two columns.
#include <QDialog>

class QPushButton;
class TRadioGroup;

namespace conf {

class Session;

class TSelectComForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectComForm(Session& s, QWidget* parent = nullptr);
    TRadioGroup* COMMRadioGroup = nullptr;
    QPushButton* OkBitBtn = nullptr;
    QPushButton* CancelBitBtn = nullptr;
    // Fills the choices from ComPorts and selects `index`.
    void FillPorts(int index);

private:
    Session& m_session;
};

} // namespace conf
