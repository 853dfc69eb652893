#pragma once
// Period window of the daily and monthly reports (TFormRepDt): the year, the
// month and (daily report) the day the report is made for, within the range
// of the archive's records.
//
// The day list follows the month and the year: a day that no longer exists
// (31 March after choosing April, 29 February after choosing a year that is
// not a leap year) leaves no day chosen, and "Принять" asks for one.
#include "dtfun.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace svc {

class TFormRepDt : public QDialog {
    Q_OBJECT
public:
    explicit TFormRepDt(QWidget* owner);

    // Oldest and newest record (as shown), the report kind (0 daily, 1 monthly).
    void setup(const PackedTime& oldest, const PackedTime& newest, int kind);

    bool accepted() const { return m_accepted; }
    // The chosen date: year - 2000, month, day (monthly report: day 1).
    CompactTime chosen() const { return {m_year, m_month, m_day, 0}; }

    QLabel* Label1 = nullptr;        // "Допустимый дипазон: с .. по .."
    QGroupBox* GroupBox1 = nullptr;  // "Создать отчет за"
    QSpinBox* UpDown1 = nullptr;     // "Год", 2000..2099
    QComboBox* ComboBox1 = nullptr;  // "Месяц"
    QComboBox* ComboBox2 = nullptr;  // "День"
    QLabel* DayLabel = nullptr;
    QPushButton* BitBtn1 = nullptr;  // "Принять"
    QPushButton* BitBtn2 = nullptr;  // "Отменить"

    void BitBtn1Click();
    void BitBtn2Click();

private:
    void ComboBox1Change();
    void ComboBox2Change();
    void UpDown1Click();
    void refillDays();

    PackedTime m_oldest{}, m_newest{};
    int m_kind = 0;
    uint8_t m_year = 0, m_month = 1, m_day = 1;
    bool m_accepted = false;
    bool m_filling = false;
};

} // namespace svc
