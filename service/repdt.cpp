/*
 * Lets the user pick the year, the month and, for the daily report, the day a report is made for.
 * The choice is accepted only when it falls between the oldest and newest records passed to setup,
 * which must run before the dialog is shown. The change handlers copy widget values into m_year,
 * m_month and m_day, which chosen() returns, and rebuild the day list whenever the month or year
 * moves. m_filling silences those handlers while the code itself changes the widgets.
 */
#include "repdt.h"

#include "question.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace svc {

TFormRepDt::TFormRepDt(QWidget* owner) : QDialog(owner)
{
    setObjectName("FormRepDt");
    setWindowTitle(QStringLiteral("Период отчета"));
    auto* top = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setTextFormat(Qt::PlainText);
    top->addWidget(Label1);

    GroupBox1 = new QGroupBox(QStringLiteral("Создать отчет за"), this);
    GroupBox1->setObjectName("GroupBox1");
    auto* g = new QGridLayout(GroupBox1);
    g->addWidget(new QLabel(QStringLiteral("Год"), GroupBox1), 0, 0);
    UpDown1 = new QSpinBox(GroupBox1);
    UpDown1->setObjectName("UpDown1");
    UpDown1->setRange(2000, 2099);
    g->addWidget(UpDown1, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Месяц"), GroupBox1), 1, 0);
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->addItems({QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"),
                         QStringLiteral("Апрель"), QStringLiteral("Май"), QStringLiteral("Июнь"),
                         QStringLiteral("Июль"), QStringLiteral("Август"), QStringLiteral("Сентябрь"),
                         QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"), QStringLiteral("Декабрь")});
    g->addWidget(ComboBox1, 1, 1);
    DayLabel = new QLabel(QStringLiteral("День"), GroupBox1);
    g->addWidget(DayLabel, 2, 0);
    ComboBox2 = new QComboBox(GroupBox1);
    ComboBox2->setObjectName("ComboBox2");
    g->addWidget(ComboBox2, 2, 1);
    top->addWidget(GroupBox1);

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Принять"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отменить"), this);
    BitBtn2->setObjectName("BitBtn2");
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    top->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TFormRepDt::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormRepDt::BitBtn2Click);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ComboBox2Change(); });
    // valueChanged fires on every step of the spin box, so the day list is rebuilt once per year
    // step.
    connect(UpDown1, &QSpinBox::valueChanged, this, [this] { UpDown1Click(); });
}

void TFormRepDt::setup(const PackedTime& oldest, const PackedTime& newest, int kind)
{
    m_oldest = oldest;
    m_newest = newest;
    m_kind = kind;
    m_accepted = false;
    m_year = newest.year;
    m_month = newest.month;
    // A monthly report is always for day 1, which chosen() then returns; a daily one starts at the
    // newest record's day.
    m_day = kind == 0 ? newest.day : 1;
    QString from, to;
    if (kind == 0) {
        from = QString::asprintf("%02d.%02d.%02d", oldest.day, oldest.month, oldest.year);
        to = QString::asprintf("%02d.%02d.%02d", newest.day, newest.month, newest.year);
    } else {
        from = QString::asprintf("%02d.%02d", oldest.month, oldest.year);
        to = QString::asprintf("%02d.%02d", newest.month, newest.year);
    }
    Label1->setText(QStringLiteral("Допустимый дипазон: с %1 по %2").arg(from, to));
    // The monthly report has no day row.
    DayLabel->setVisible(kind == 0);
    ComboBox2->setVisible(kind == 0);
    m_filling = true;
    // The widgets take the stored choice while m_filling is set, so their handlers do not read it
    // back half set. The explicit ComboBox1Change call below then reads the month and builds the
    // day list once. A month outside 1..12 leaves no month chosen.
    UpDown1->setValue(2000 + m_year);
    ComboBox1->setCurrentIndex(m_month >= 1 && m_month <= 12 ? m_month - 1 : -1);
    m_filling = false;
    ComboBox1Change();
    adjustSize();
}

void TFormRepDt::ComboBox1Change()
{
    if (m_filling)
        return;
    m_month = uint8_t(ComboBox1->currentIndex() + 1);
    refillDays();
}

void TFormRepDt::refillDays()
{
    // Only the daily report has a day list; for the monthly report m_day stays 1.
    if (m_kind != 0)
        return;
    const int days = DaysInMonth(2000 + m_year, m_month);
    // clear() moves ComboBox2 to no item; with m_filling set, ComboBox2Change does not turn that
    // into m_day 0. Example: with 31 chosen, picking April ends the list at 30 and shows no day,
    // but m_day is still 31, so going on to May selects 31 again.
    m_filling = true;
    ComboBox2->clear();
    for (int d = 1; d <= days; ++d)
        ComboBox2->addItem(QString::number(d));
    // The chosen day stays chosen while the month has it; otherwise none is.
    ComboBox2->setCurrentIndex(m_day >= 1 && m_day <= days ? m_day - 1 : -1);
    m_filling = false;
}

void TFormRepDt::ComboBox2Change()
{
    if (m_filling)
        return;
    m_day = uint8_t(ComboBox2->currentIndex() + 1);
}

void TFormRepDt::UpDown1Click()
{
    if (m_filling)
        return;
    // The spin box range 2000..2099 keeps the stored year within 0..99.
    m_year = uint8_t(UpDown1->value() - 2000);
    // A 29 February chosen before stops existing in a year that is not a
    // leap year: the day list follows the year as it follows the month.
    refillDays();
}

void TFormRepDt::BitBtn1Click()
{
    // The day list is checked only for the daily report; there both a month and a day must be
    // chosen.
    if (ComboBox1->currentIndex() < 0 || (m_kind == 0 && ComboBox2->currentIndex() < 0)) {
        AskMsg(2, QStringLiteral("Введены не все данные"), QString());
        return;
    }
    const uint8_t level = m_kind == 0 ? 1 : 2;
    const CompactTime c = chosen();
    // Both bounds are inclusive: a choice equal to the oldest or the newest record at the given
    // level passes.
    if (CompareCompact(c, m_oldest.compact(), level) >= 0 && CompareCompact(c, m_newest.compact(), level) <= 0) {
        m_accepted = true;
        accept();
        return;
    }
    AskMsg(6, QStringLiteral("Неверно задан период"), QStringLiteral("(см. диапазон времени заполнения базы данных)"));
}

void TFormRepDt::BitBtn2Click()
{
    m_accepted = false;
    reject();
}

} // namespace svc
