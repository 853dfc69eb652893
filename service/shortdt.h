#pragma once
// Choice window of the archive command (TFormShortDate): a period of dates, or
// records by position (the newest N, or a range of indexes).
//
// Input is checked before anything is read: N and the indexes are integers,
// 1 <= N <= number of records, 0 <= first <= last <= number - 1; a period must
// end after it starts and overlap the archive's records, and is cut to them.
#include "arhdownload.h"
#include "dtfun.h"
#include "radiogroup.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace svc {

class TFormShortDate : public QDialog {
    Q_OBJECT
public:
    explicit TFormShortDate(QWidget* owner);

    // Filled by the command before showing: the oldest and newest record times
    // (as shown), the archive number, the number of records and the last index.
    void setup(const PackedTime& oldest, const PackedTime& newest, int archive, uint16_t number,
               uint16_t last);

    // Results.
    bool accepted() const { return m_accepted; }
    bool choiceByDate() const { return m_byDate; }
    ReadSelection selection() const { return m_sel; }
    PackedTime periodStart() const { return m_start; }
    PackedTime periodEnd() const { return m_end; }

    // Controls.
    TRadioGroup* RadioGroup1 = nullptr;   // "Задание периода": По дате / По индексу
    TRadioGroup* RadioGroup3 = nullptr;   // "Период": За последние сутки / Заданный период
    TRadioGroup* RadioGroup4 = nullptr;   // N последних записей / Диапазон индексов
    QFrame* Panel1 = nullptr;             // dates
    QFrame* Panel2 = nullptr;             // N
    QFrame* Panel3 = nullptr;             // index range
    QFrame* pn_hou = nullptr;
    QDateEdit* tdHb = nullptr;
    QDateEdit* tdHe = nullptr;
    QComboBox* ComboBox6 = nullptr;       // start hour
    QComboBox* ComboBox1 = nullptr;       // start minute
    QComboBox* ComboBox2 = nullptr;       // start second
    QComboBox* ComboBox7 = nullptr;       // end hour
    QComboBox* ComboBox3 = nullptr;       // end minute
    QComboBox* ComboBox4 = nullptr;       // end second
    QLineEdit* nZapH = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QPushButton* BitBtn3 = nullptr;       // "Принять"
    QPushButton* BitBtn4 = nullptr;       // "Отменить"

    void BitBtn3Click();

private:
    void RadioGroup1Click();
    void RadioGroup3Click();
    void RadioGroup4Click();
    void setDefaultN();
    void error(const QString& a, const QString& b);

    bool m_accepted = false;
    bool m_byDate = false;
    ReadSelection m_sel;
    PackedTime m_start{}, m_end{};
    PackedTime m_oldest{}, m_newest{};
    int m_archive = 0;
    uint16_t m_number = 0;
    uint16_t m_last = 0;
    QList<QWidget*> m_timeWidgets;
};

} // namespace svc
