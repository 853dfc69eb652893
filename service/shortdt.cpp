/*
 * Builds the dialog in which the archive command chooses what to read: a period of dates and
 * times, or records by position, either the newest N or a range of indexes. setup must run before
 * showing. It stores the archive's bounds, record count and last index, shows the time selectors
 * only for archives with timed records, and resets the choice. The radio-group handlers show or
 * hide the panels that belong to the current choice. BitBtn3Click checks the input, stores either
 * the period or a ReadSelection, marks the choice as accepted and closes the dialog.
 */
#include "shortdt.h"

#include "question.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLocale>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace svc {

namespace {

QComboBox* numbers(const char* name, int last, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    // Item i holds the number i, so a combo's current index is read and set directly as the hour,
    // minute or second.
    for (int i = 0; i <= last; ++i)
        c->addItem(QString::number(i));
    return c;
}

QDateEdit* dateEdit(const char* name, QWidget* parent)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(name);
    // The calendar that drops down names its months and days in Russian,
    // whatever the machine's language.
    d->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    d->setDisplayFormat("dd.MM.yyyy");
    d->setCalendarPopup(true);
    // Dates are limited to 2000..2099 so that packed() can store the year as year - 2000 in 0..99.
    d->setMinimumDate(QDate(2000, 1, 1));
    d->setMaximumDate(QDate(2099, 12, 31));
    return d;
}

PackedTime packed(const QDate& d, int h, int mi, int s)
{
    PackedTime p;
    p.year = uint8_t(d.year() - 2000);
    p.month = uint8_t(d.month());
    p.day = uint8_t(d.day());
    p.hour = uint8_t(h);
    p.minute = uint8_t(mi);
    p.second = uint8_t(s);
    return p;
}

// Strict integer of an edit ("12", " 12 "); nullopt otherwise.
std::optional<int> integerOf(const QLineEdit* e)
{
    bool ok = false;
    // toInt fails on any non-digit text, an empty edit or a value beyond int, all of which give
    // nullopt.
    const int v = e->text().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace

TFormShortDate::TFormShortDate(QWidget* owner) : QDialog(owner)
{
    setObjectName("FormShortDate");
    auto* top = new QVBoxLayout(this);
    auto* info = new QVBoxLayout;
    Label9 = new QLabel(this);
    Label9->setObjectName("Label9");
    Label4 = new QLabel(this);
    Label4->setObjectName("Label4");
    Label10 = new QLabel(this);
    Label10->setObjectName("Label10");
    for (QLabel* l : {Label9, Label4, Label10}) {
        l->setTextFormat(Qt::PlainText);
        info->addWidget(l);
    }
    top->addLayout(info);

    auto* row = new QHBoxLayout;
    RadioGroup1 = new TRadioGroup("RadioGroup1", QStringLiteral("Задание периода"),
                                  {QStringLiteral("По дате"), QStringLiteral("По индексу")}, this);
    row->addWidget(RadioGroup1);
    RadioGroup3 = new TRadioGroup("RadioGroup3", QStringLiteral("Период"),
                                  {QStringLiteral("За последние сутки"), QStringLiteral("Заданный период")}, this);
    row->addWidget(RadioGroup3);
    RadioGroup4 = new TRadioGroup("RadioGroup4", QString(),
                                  {QStringLiteral("N последних записей"), QStringLiteral("Диапазон индексов")}, this);
    row->addWidget(RadioGroup4);
    top->addLayout(row);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    auto* g = new QGridLayout(Panel1);
    tdHb = dateEdit("tdHb", Panel1);
    tdHe = dateEdit("tdHe", Panel1);
    ComboBox6 = numbers("ComboBox6", 23, Panel1);
    ComboBox1 = numbers("ComboBox1", 59, Panel1);
    ComboBox2 = numbers("ComboBox2", 59, Panel1);
    ComboBox7 = numbers("ComboBox7", 23, Panel1);
    ComboBox3 = numbers("ComboBox3", 59, Panel1);
    ComboBox4 = numbers("ComboBox4", 59, Panel1);
    g->addWidget(new QLabel(QStringLiteral("Начало"), Panel1), 0, 0);
    g->addWidget(tdHb, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Конец"), Panel1), 1, 0);
    g->addWidget(tdHe, 1, 1);
    pn_hou = new QFrame(Panel1);
    pn_hou->setObjectName("pn_hou");
    auto* hg = new QGridLayout(pn_hou);
    hg->setContentsMargins(0, 0, 0, 0);
    auto* cap1 = new QLabel(QStringLiteral("Время (ч, мин, с)"), pn_hou);
    auto* cap2 = new QLabel(QStringLiteral("Время (ч, мин, с)"), pn_hou);
    hg->addWidget(cap1, 0, 0);
    hg->addWidget(ComboBox6, 0, 1);
    hg->addWidget(ComboBox1, 0, 2);
    hg->addWidget(ComboBox2, 0, 3);
    hg->addWidget(cap2, 1, 0);
    hg->addWidget(ComboBox7, 1, 1);
    hg->addWidget(ComboBox3, 1, 2);
    hg->addWidget(ComboBox4, 1, 3);
    // These hide and show together in setup, depending on whether the archive's records carry a
    // time.
    m_timeWidgets = {cap1, cap2, ComboBox6, ComboBox1, ComboBox2, ComboBox7, ComboBox3, ComboBox4};
    // The time panel spans both rows, so the start time sits beside the start date and the end
    // time beside the end date.
    g->addWidget(pn_hou, 0, 2, 2, 1);
    top->addWidget(Panel1);

    Panel2 = new QFrame(this);
    Panel2->setObjectName("Panel2");
    auto* p2 = new QHBoxLayout(Panel2);
    p2->addWidget(new QLabel(QStringLiteral("Количество записей N:"), Panel2));
    nZapH = new QLineEdit(Panel2);
    nZapH->setObjectName("nZapH");
    p2->addWidget(nZapH);
    top->addWidget(Panel2);

    Panel3 = new QFrame(this);
    Panel3->setObjectName("Panel3");
    auto* p3 = new QHBoxLayout(Panel3);
    p3->addWidget(new QLabel(QStringLiteral("Индексы с"), Panel3));
    Edit1 = new QLineEdit(QStringLiteral("0"), Panel3);
    Edit1->setObjectName("Edit1");
    p3->addWidget(Edit1);
    p3->addWidget(new QLabel(QStringLiteral("по"), Panel3));
    Edit2 = new QLineEdit(Panel3);
    Edit2->setObjectName("Edit2");
    p3->addWidget(Edit2);
    top->addWidget(Panel3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtn3 = new QPushButton(QStringLiteral("Принять"), this);
    BitBtn3->setObjectName("BitBtn3");
    BitBtn3->setDefault(true);
    BitBtn4 = new QPushButton(QStringLiteral("Отменить"), this);
    BitBtn4->setObjectName("BitBtn4");
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn4);
    top->addLayout(buttons);

    connect(RadioGroup1, &TRadioGroup::itemChosen, this, [this] { RadioGroup1Click(); });
    connect(RadioGroup3, &TRadioGroup::itemChosen, this, [this] { RadioGroup3Click(); });
    connect(RadioGroup4, &TRadioGroup::itemChosen, this, [this] { RadioGroup4Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, &TFormShortDate::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    pn_hou->hide();
}

void TFormShortDate::setup(const PackedTime& oldest, const PackedTime& newest, int archive, uint16_t number,
                           uint16_t last)
{
    m_oldest = oldest;
    m_newest = newest;
    m_archive = archive;
    m_number = number;
    m_last = last;
    setWindowTitle(QStringLiteral("Ввод периода запрашиваемых данных"));
    resize(580, 280);
    pn_hou->show();
    Label9->setText(QStringLiteral("Количество записей в архиве:  %1").arg(number));
    Label4->setText(QStringLiteral("Индекс последней записи в архиве:  %1").arg(last));
    // Hourly, alarm and audit records carry a time of day; other archives show dates only and
    // BitBtn3Click uses fixed times for them.
    const bool timed = archive == ArchHour || archive == ArchAla || archive == ArchAud;
    for (QWidget* w : m_timeWidgets)
        w->setVisible(timed);
    if (timed) {
        Label10->setText(QString::asprintf("    Дата и время последней записи в архиве: %02d.%02d.%02d  %02d:%02d:%02d",
                                           newest.day, newest.month, newest.year % 100, newest.hour, newest.minute,
                                           newest.second));
        // The hourly archive uses whole hours only.
        for (QComboBox* c : {ComboBox1, ComboBox2, ComboBox3, ComboBox4}) {
            if (archive == ArchHour)
                c->setCurrentIndex(0);
            // Setting the state both ways means a later setup for another timed archive unlocks
            // the boxes an hourly one locked.
            c->setEnabled(archive != ArchHour);
        }
    } else {
        Label10->setText(QString::asprintf("    Дата последней записи в архиве: %02d.%02d.%02d", newest.day,
                                           newest.month, newest.year % 100));
    }
    // The window opens on choice by index with the newest N and its default count, the index range
    // hidden, and the last-day period chosen in the date group.
    RadioGroup1->setItemIndex(1);
    RadioGroup4->setItemIndex(0);
    setDefaultN();
    Panel3->hide();
    RadioGroup3->setItemIndex(0);
}

void TFormShortDate::setDefaultN()
{
    // At least 1: an archive of one record offers that record.
    nZapH->setText(QString::number(m_number > 20 ? 20 : std::max(1, int(m_number) - 1)));
}

void TFormShortDate::RadioGroup1Click()
{
    const bool byDate = RadioGroup1->itemIndex() == 0;
    RadioGroup3->setVisible(byDate);
    Panel1->setVisible(byDate);
    RadioGroup4->setVisible(!byDate);
    // Only the count or the range that "Принять" will take is shown.
    Panel2->setVisible(!byDate && RadioGroup4->itemIndex() != 1);
    Panel3->setVisible(!byDate && RadioGroup4->itemIndex() == 1);
}

void TFormShortDate::RadioGroup3Click()
{
    const bool lastDay = RadioGroup3->itemIndex() == 0;
    const QList<QWidget*> ctl = {tdHe, ComboBox7, ComboBox3, ComboBox4, tdHb, ComboBox6, ComboBox1, ComboBox2};
    if (lastDay) {
        // Last-day mode fills the controls from the machine's current local time: at 14:25:10 the
        // start is the same time one day earlier. For the hourly archive both rows show hour 14
        // with minute and second boxes at 0.
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime before = now.addDays(-1);
        tdHe->setDate(now.date());
        ComboBox7->setCurrentIndex(now.time().hour());
        ComboBox3->setCurrentIndex(m_archive == ArchHour ? 0 : now.time().minute());
        ComboBox4->setCurrentIndex(m_archive == ArchHour ? 0 : now.time().second());
        tdHb->setDate(before.date());
        ComboBox6->setCurrentIndex(before.time().hour());
        ComboBox1->setCurrentIndex(m_archive == ArchHour ? 0 : before.time().minute());
        ComboBox2->setCurrentIndex(m_archive == ArchHour ? 0 : before.time().second());
        // m_start and m_end keep the full time even for the hourly archive; BitBtn3Click rebuilds
        // the period from the controls when the choice is accepted by date.
        m_start = packed(before.date(), before.time().hour(), before.time().minute(), before.time().second());
        m_end = packed(now.date(), now.time().hour(), now.time().minute(), now.time().second());
    }
    for (QWidget* w : ctl) {
        const bool minuteBox = w == ComboBox1 || w == ComboBox2 || w == ComboBox3 || w == ComboBox4;
        // In last-day mode every date and time control is locked; in set-period mode all are open
        // except the minute and second boxes of the hourly archive.
        w->setEnabled(!lastDay && !(minuteBox && m_archive == ArchHour));
    }
}

void TFormShortDate::RadioGroup4Click()
{
    const bool byIndex = RadioGroup1->itemIndex() == 1;
    if (RadioGroup4->itemIndex() == 1) {
        Panel2->hide();
        // The range panel appears only when the index choice is active; each switch to range
        // resets the upper index to the archive's last index.
        Panel3->setVisible(byIndex);
        Edit2->setText(QString::number(m_last));
    } else {
        Panel3->hide();
        Panel2->setVisible(byIndex);
        setDefaultN();
    }
}

void TFormShortDate::error(const QString& a, const QString& b)
{
    AskMsg(2, a, b);
}

void TFormShortDate::BitBtn3Click()
{
    const QString seeCount = QStringLiteral("(см. Количество записей в архиве)");
    if (RadioGroup1->itemIndex() == 0) {
        PackedTime s, e;
        switch (m_archive) {
        // Hourly reads take whole hours; the daily archive uses 08:59:59 at both ends; alarm and
        // audit use the full chosen times; any other archive runs from 00:00:00 of the start day
        // to 08:59:59 of the end day.
        case ArchHour:
            s = packed(tdHb->date(), ComboBox6->currentIndex(), 0, 0);
            e = packed(tdHe->date(), ComboBox7->currentIndex(), 0, 0);
            break;
        case ArchDay:
            s = packed(tdHb->date(), 8, 59, 59);
            e = packed(tdHe->date(), 8, 59, 59);
            break;
        case ArchAla:
        case ArchAud:
            s = packed(tdHb->date(), ComboBox6->currentIndex(), ComboBox1->currentIndex(), ComboBox2->currentIndex());
            e = packed(tdHe->date(), ComboBox7->currentIndex(), ComboBox3->currentIndex(), ComboBox4->currentIndex());
            break;
        default:
            s = packed(tdHb->date(), 0, 0, 0);
            e = packed(tdHe->date(), 8, 59, 59);
            break;
        }
        // An end equal to the start passes; only an end before the start is refused.
        if (CompareCompact(e.compact(), s.compact(), 0) < 0) {
            error(QStringLiteral("Дата и время конца опроса должны быть"),
                  QStringLiteral("больше даты и времени начала опроса"));
            return;
        }
        // The period is refused only when it lies wholly before the oldest or wholly after the
        // newest record; any overlap passes.
        if (CompareCompact(e.compact(), m_oldest.compact(), 0) < 0
            || CompareCompact(s.compact(), m_newest.compact(), 0) > 0) {
            error(QStringLiteral("В архиве нет данных за указанный период"), QString());
            return;
        }
        // An overlapping period is cut to the archive: a start before the oldest record becomes
        // that record's time, and likewise an end past the newest.
        if (CompareCompact(s.compact(), m_oldest.compact(), 0) < 0)
            s = m_oldest;
        if (CompareCompact(e.compact(), m_newest.compact(), 0) > 0)
            e = m_newest;
        m_start = s;
        m_end = e;
        m_byDate = true;
        m_accepted = true;
        accept();
        return;
    }
    if (RadioGroup4->itemIndex() == 1) {
        const std::optional<int> f = integerOf(Edit1);
        const std::optional<int> l = integerOf(Edit2);
        // The first index must be at least 0 and the last not below it; a non-integer in either
        // edit fails the same way.
        if (!f || !l || *f < 0 || *l < *f) {
            error(QStringLiteral("Ошибка задания диапазона индексов "), seeCount);
            return;
        }
        // With 100 records, 0..99 passes and 50..100 fails since 100 > 99; an empty archive
        // refuses every range because its highest index is -1.
        if (*l - *f + 1 > m_number || *l > int(m_number) - 1) {
            error(QStringLiteral("В архиве нет столько данных "), seeCount);
            return;
        }
        m_sel = ReadSelection::range(*f, *l);
    } else {
        const std::optional<int> n = integerOf(nZapH);
        // N is refused here when it is not an integer or is below 1, and below when it exceeds the
        // record count, each with its own message.
        if (!n || *n < 1) {
            error(QStringLiteral("Ошибка задания количества записей "), seeCount);
            return;
        }
        if (*n > m_number) {
            error(QStringLiteral("В архиве нет столько данных "), seeCount);
            return;
        }
        m_sel = ReadSelection::lastN(*n);
    }
    // choiceByDate() then reads false and selection() holds the range or count; m_start and m_end
    // are left as they were.
    m_byDate = false;
    m_accepted = true;
    accept();
}

} // namespace svc
