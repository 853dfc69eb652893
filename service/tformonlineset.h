#pragma once
// The operating-settings window "Оперативные параметры настройки "
// (TFormOnlineSet) and the write confirmation "Запись уставок"
// (TZapUstDialog). The checks and the change flags are onlineset.h's.
#include "onlineset.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TRadioGroup;

namespace svc {

class TFormOnlineSet : public QDialog {
    Q_OBJECT
public:
    // shown: the controller's values (OnlineValuesFromImage of the console
    // controller's data image); low and high bound the norm; unitText is the
    // norm's unit (NormUnitText). Accepted values are kept by the window
    // (values()), not stored into the image.
    TFormOnlineSet(const OnlineValues& shown, const QString& low, const QString& high, const QString& unitText,
                   int contractHour, QWidget* parent = nullptr);

    bool accepted() const { return m_accepted; }
    int contractHour() const { return m_hour; }
    const OnlineChanged& changed() const { return m_changed; }   // OnlineChanged
    const OnlineValues& values() const { return m_values; }      // accepted

    QLineEdit* Edit[6] = {};          // Edit1 .. Edit6
    QLineEdit* eKontrH = nullptr;
    TRadioGroup* rbAuto = nullptr;
    TRadioGroup* rbTon = nullptr;
    QLabel* LabRangeNorn = nullptr;
    QLabel* LabEdIzmNorm = nullptr;
    QPushButton* BitBtn1 = nullptr;   // "Принять"
    QPushButton* BitBtn2 = nullptr;   // "Отменить"

    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormShow();
    void EditExit(int i);

    QString m_low, m_high, m_unit;
    int m_hour = 0;
    bool m_accepted = false;
    bool m_shownOnce = false;
    OnlineValues m_loaded;
    OnlineValues m_values;
    OnlineChanged m_changed{};
};

// "Записать уставки в контроллер ?": true on "ДА". Asked through the message
// service (source "TZapUstDialog").
bool AskWriteSettings(QWidget* parent);

class TZapUstDialog : public QDialog {
    Q_OBJECT
public:
    explicit TZapUstDialog(QWidget* parent = nullptr);
};

} // namespace svc
