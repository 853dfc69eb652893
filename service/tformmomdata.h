#pragma once
// The momentary-data window "Мгновенные и другие данные" (TFormMomData): the
// controller's momentary values once a second with the gas volume, odorant
// mass and mean concentration since the start of the contract day.
//
// The window polls the console controller's blocks through a MomentaryPoller
// (momdata.h), shows the values the poller hands it and the counters in the
// main status bar, and closes itself when the contract day is over; reopen()
// then says that the command opens it again for the new day (MomReopen).
#include "momdata.h"

#include <QDialog>
#include <QMap>
#include <memory>

class QLabel;
class QPushButton;

namespace svc {

class TFormMomData : public QDialog {
    Q_OBJECT
public:
    struct Shown {
        bool workLevel = true;        // WorkLevelShown
        bool storageLevel = true;     // StorageLevelShown
        bool storagePressure = true;  // StoragePressureShown
    };
    // console: the console controller (its blocks and status bar); day: the
    // contract day of the sums; sums: the hourly table's sums over the day so
    // far.
    TFormMomData(ConsoleController& console, const ContractDay& day, const ContractSums& sums, const Shown& shown,
                 QWidget* parent = nullptr);
    ~TFormMomData() override;

    // MomReopen: the window closed for the new contract day.
    bool reopen() const { return m_reopen; }
    const ContractDay& day() const { return m_day; }
    MomentaryPoller* poller() const { return m_poller.get(); }
    // The value control of a name ("p1".."p38", "p421", "p422", "Vcontr",
    // "Mcontr", "Ccontr").
    QLabel* value(const QString& name) const { return m_values.value(name); }

    QPushButton* BitBtn1 = nullptr;   // "Остановить опрос" / "Продолжить опрос"
    QPushButton* BitBtn2 = nullptr;   // "Выход"

    void BitBtn1Click();
    void BitBtn2Click();
    // Block 9's 38 elements as they lie in the data image.
    void ShowValues(const QByteArray& block9);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormShow();
    void showStorage(const QByteArray& block15);
    void hideRow(const QString& name);

    StatusSink m_status;
    ContractDay m_day;
    ContractSums m_sums;
    Shown m_shown;
    std::unique_ptr<MomentaryPoller> m_poller;
    QMap<QString, QLabel*> m_values;
    QMap<QString, QList<QWidget*>> m_rows;   // value name -> caption, value, unit
    QLabel* m_leftOut = nullptr;
    bool m_reopen = false;
    bool m_shownOnce = false;
};

} // namespace svc
