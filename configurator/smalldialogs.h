#pragma once
// Small forms of the configurator, created at start-up and kept to the end:
// the clock dialog, the about box and the profile dialog (the progress window
// is in windowgate.h), and the helpers of their labels and buttons. Their
// boxes go through the session's gate (messagegates.h).
#include <QDialog>
#include <QString>

class QBoxLayout;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace conf {

// Click on a parameter label: when the sender is a label with a focus
// control, that control gets the focus; anything else does nothing.
void FocusLabelBuddy(QObject* sender);

// Adds the standard button row of a dialog to `layout`: an OK button (the
// default one) and a Cancel button ("Отмена") at the right end. Cancel
// rejects the dialog; OK accepts it when `okAccepts` is set, otherwise the
// caller connects its own handler.
void AddOkCancelRow(QDialog* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel,
                    const QString& okName, const QString& cancelName, bool okAccepts = true);

// Clock dialog "Корректировка времени устройства".
class TCorrectTimeForm : public QDialog {
    Q_OBJECT
public:
    explicit TCorrectTimeForm(QWidget* parent = nullptr);
    QLineEdit* DayEdit = nullptr;
    QComboBox* MonthComboBox = nullptr;   // "Январь" .. "Декабрь"
    QLineEdit* YearEdit = nullptr;
    QLineEdit* HourEdit = nullptr;
    QLineEdit* MinuteEdit = nullptr;
    QLineEdit* SecEdit = nullptr;
    QLabel* DayLabel = nullptr;
    QLabel* MonthLabel = nullptr;
    QLabel* YearLabel = nullptr;
    QLabel* HourLabel = nullptr;
    QLabel* MinuteLabel = nullptr;
    QLabel* SecLabel = nullptr;
    QPushButton* OkBitBtn = nullptr;
    QPushButton* CancelBitBtn = nullptr;
    // A label was clicked: its control gets the focus.
    void DayLabelClick(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// About box "О программе".
class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* parent = nullptr);
    QLabel* Label1 = nullptr;
    QLabel* VersionLabel = nullptr;
    QLabel* Tel1Label = nullptr;
    QLabel* EMailLabel = nullptr;
    QLabel* AddressLabel = nullptr;
    QPushButton* BitBtn1 = nullptr;
};

// Profile dialog "Профиль".
class TProfileForm : public QDialog {
    Q_OBJECT
public:
    explicit TProfileForm(QWidget* parent = nullptr);
    QGroupBox* ProfileGroupBox = nullptr;
    QLineEdit* PPEdit = nullptr;
    QLabel* ProfileLabel = nullptr;       // the controller's description (plain text)
    QPushButton* BitBtn1 = nullptr;       // OK
    QPushButton* BitBtn2 = nullptr;       // Cancel
};

} // namespace conf
