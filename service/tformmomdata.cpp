/*
 * Builds and drives the momentary-data dialog. The constructor lays out labelled value rows,
 * keeping each value label by name in m_values and its caption, value and unit in m_rows. It also
 * creates a MomentaryPoller on the console and the contract day's end. The poller's block9Read and
 * block15Read signals feed ShowValues and showStorage. Its ticked signal puts the request and
 * answer counters in status panel 1, and contractDayOver closes the dialog with m_reopen set.
 * Polling starts only from FormShow on the first show, which also hides the rows that the Shown
 * flags turn off. Esc never closes the window; on the stop/continue button it resets the counters
 * instead.
 */
#include "tformmomdata.h"

#include "console.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace svc {

namespace {

// Captions of the six period rows that each group builds, in element order: row i of a group gets
// the name p(firstElement + i + 1).
const char* const kPeriods[6] = {"с начала часа",     "с начала суток",      "с начала месяца",
                                 "за предыдущий час", "за предыдущие сутки", "за предыдущий месяц"};

} // namespace

TFormMomData::TFormMomData(ConsoleController& console, const ContractDay& day, const ContractSums& sums,
                           const Shown& shown, QWidget* parent)
    : QDialog(parent), m_status(console.statusSink()), m_day(day), m_sums(sums), m_shown(shown)
{
    setObjectName("FormMomData");
    setWindowTitle(QStringLiteral("Мгновенные и другие данные.  Функция управления одоризацией газа"));
    // The dialog owns the poller and gives it the end of the contract day; nothing is read until
    // FormShow calls start().
    m_poller = std::make_unique<MomentaryPoller>(console, m_day.end);
    connect(m_poller.get(), &MomentaryPoller::block9Read, this, &TFormMomData::ShowValues);
    connect(m_poller.get(), &MomentaryPoller::block15Read, this, &TFormMomData::showStorage);
    // The counters go to the main status bar after both reads of a tick (a
    // successful read clears that panel).
    connect(m_poller.get(), &MomentaryPoller::ticked, this, [this](bool block9) {
        // Only the block-9 tick writes the counters, so one tick updates the panel once; with no
        // status sink the text is dropped.
        if (block9 && m_status)
            m_status(1, CounterText(m_poller->requests(), m_poller->answers()));
    });
    connect(m_poller.get(), &MomentaryPoller::contractDayOver, this, [this] {
        // Set before done() so that reopen() is true for the caller once exec() returns.
        m_reopen = true;
        done(QDialog::Accepted);
    });

    // Fixed-pitch system font for the flag rows, so that their character positions line up from
    // one group to the next.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // One row: caption (lines joined), the value in a sunken panel, the unit.
    auto row = [this, &fixed](QGridLayout* g, int r, const QString& name, const QString& caption,
                              const QString& unit, bool flags = false) {
        auto* c = new QLabel(caption, this);
        c->setTextFormat(Qt::PlainText);
        auto* v = new QLabel(QStringLiteral(" "), this);
        // The name becomes the label's objectName as well as its key in m_values and m_rows.
        v->setObjectName(name);
        v->setTextFormat(Qt::PlainText);
        v->setFrameShape(QFrame::Panel);
        v->setFrameShadow(QFrame::Sunken);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Wide enough for the longest texts: a number of ten digits, the
        // controller's date and time.
        const QString widest = name == QLatin1String("p36") ? QStringLiteral("00.00.0000  00:00:00")
                                                            : QStringLiteral("-00000000.000");
        // At least 110 px, else the sample text plus 12 px. For example, if "-00000000.000"
        // measures 90 px, 102 is below 110 and the panel gets 110.
        v->setMinimumWidth(std::max(110, v->fontMetrics().horizontalAdvance(widest) + 12));
        v->setEnabled(true);
        if (flags) {
            v->setFont(fixed);
            v->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // Flag rows replace that width with room for 26 'W' characters in the fixed font plus
            // 8 px, and are left-aligned.
            v->setMinimumWidth(v->fontMetrics().horizontalAdvance(QString(26, u'W')) + 8);
        }
        auto* u = new QLabel(unit, this);
        u->setTextFormat(Qt::PlainText);
        g->addWidget(c, r, 0);
        g->addWidget(v, r, 1);
        g->addWidget(u, r, 2);
        // Both maps are keyed by name, so a repeated name would replace the earlier entry.
        m_values.insert(name, v);
        m_rows.insert(name, {c, v, u});
    };
    // firstElement 2 gives the volume rows p3..p8, 8 gives the mass rows p9..p14, and 14 gives the
    // concentration rows p15..p20. Row 6 carries the sum from the contract hour under contr. The
    // grid is returned with the box so that the caller can add more rows.
    auto group = [this, &row](const QString& title, int firstElement, const QString& unit, const char* contr) {
        auto* box = new QGroupBox(title, this);
        auto* g = new QGridLayout(box);
        g->setVerticalSpacing(3);
        for (int i = 0; i < 6; ++i)
            row(g, i, QStringLiteral("p%1").arg(firstElement + i + 1), QString::fromUtf8(kPeriods[i]), unit);
        row(g, 6, QString::fromLatin1(contr), QStringLiteral("от контрактного часа"), unit);
        g->setColumnStretch(0, 1);
        return std::make_pair(box, g);
    };

    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns);

    // Left: flow, required concentration, gas volume and odorant mass.
    auto* left = new QVBoxLayout;
    columns->addLayout(left, 1);
    auto* top = new QGridLayout;
    row(top, 0, "p1", QStringLiteral("Расход газа"), QStringLiteral("нм3/ч"));
    row(top, 1, "p2",
        QStringLiteral("Расчетная требуемая концентрация\nодоранта в газе (с учетом содержания\nмеркаптановой серы)"),
        QStringLiteral("мг/м3"));
    top->setColumnStretch(0, 1);
    left->addLayout(top);
    left->addWidget(group(QStringLiteral("  Объем  газа  "), 2, QStringLiteral("нм3"), "Vcontr").first);
    left->addWidget(group(QStringLiteral(" Масса одоранта "), 8, QStringLiteral("г"), "Mcontr").first);
    left->addStretch(1);

    // Right: mean concentration, doses, settings, levels, flags, clock.
    auto* right = new QVBoxLayout;
    columns->addLayout(right, 1);
    auto conc = group(QStringLiteral(" Средняя концентрация одоранта в газе "), 14, QStringLiteral("мг/м3"), "Ccontr");
    // The concentration group gets an eighth row (index 7), which is why group returns its grid.
    row(conc.second, 7, "p21", QStringLiteral("с момента ввода нового\nсодержания мерк. серы"), QStringLiteral("мг/м3"));
    right->addWidget(conc.first);
    auto* g = new QGridLayout;
    g->setVerticalSpacing(3);
    g->setColumnStretch(0, 1);
    int r = 0;
    row(g, r++, "p22", QStringLiteral("Период отпуска доз одоранта"), QStringLiteral("с"));
    auto* doses = new QLabel(QStringLiteral("Количество доз одоранта, выданное"), this);
    // A heading across all three columns with no value of its own, above the three dose rows.
    g->addWidget(doses, r++, 0, 1, 3);
    row(g, r++, "p23", QStringLiteral("    в последнем цикле"), QString());
    row(g, r++, "p24", QStringLiteral("    в предпоследнем цикле"), QString());
    row(g, r++, "p25", QStringLiteral("    в текущем цикле"), QString());
    row(g, r++, "p26", QStringLiteral("Масса одоранта за прошлый цикл"), QStringLiteral("г"));
    row(g, r++, "p27", QStringLiteral("Норма одоранта\n(треб. концентрация одоранта в газе)"),
        QStringLiteral("мг/нм3 "));
    row(g, r++, "p28", QStringLiteral("Плотность одоранта"), QStringLiteral("г/дм3"));
    row(g, r++, "p29", QStringLiteral("Концентрация меркаптановой серы"), QStringLiteral("мг/нм3 "));
    row(g, r++, "p31", QStringLiteral("Уровень одоранта в рабочей емкости"), QStringLiteral("мм"));
    row(g, r++, "p37", QStringLiteral("Уровень одоранта в мерной трубке"), QStringLiteral("мм"));
    row(g, r++, "p421", QStringLiteral("Уровень одоранта в емкости хранения"), QStringLiteral("мм"));
    row(g, r++, "p422", QStringLiteral("Избыточн. давление емкости хранения"), QStringLiteral("кПа"));
    row(g, r++, "p32", QStringLiteral("Температура в шкафу"), QStringLiteral("град.Целс"));
    row(g, r++, "p36", QStringLiteral("Дата и время контроллера"), QString());
    right->addLayout(g);
    right->addStretch(1);

    // Flags: the five groups, one line each, below both columns.
    auto* flags = new QGridLayout;
    flags->setVerticalSpacing(2);
    // The flag rows go in the order A, B, C, X, Z, which is not the order of their element numbers
    // (33, 30, 38, 34, 35).
    row(flags, 0, "p33", QStringLiteral("Признаки \"А\" : "), QString(), true);
    row(flags, 1, "p30", QStringLiteral("Признаки \"B\" : "), QString(), true);
    row(flags, 2, "p38", QStringLiteral("Признаки \"C\" : "), QString(), true);
    row(flags, 3, "p34", QStringLiteral("Признаки \"X\" : "), QString(), true);
    row(flags, 4, "p35", QStringLiteral("Признаки \"Z\" : "), QString(), true);
    // Column 3 holds nothing; stretching it keeps the flag columns at their natural width on the
    // left.
    flags->setColumnStretch(3, 1);
    outer->addLayout(flags);

    auto* bottom = new QHBoxLayout;
    // A red label for the count of records with checksum errors left out of the day's sums. It
    // stays empty unless FormShow finds a positive count.
    m_leftOut = new QLabel(this);
    m_leftOut->setObjectName("LabCrc");
    m_leftOut->setTextFormat(Qt::PlainText);
    m_leftOut->setStyleSheet("color: red;");
    bottom->addWidget(m_leftOut, 1);
    BitBtn1 = new QPushButton(QStringLiteral("Остановить опрос"), this);
    BitBtn1->setObjectName("BitBtn1");
    // With autoDefault off, focusing this button does not make it the default, so Enter does not
    // press it.
    BitBtn1->setAutoDefault(false);
    // The filter lets Esc on this button reach eventFilter, which resets the counters.
    BitBtn1->installEventFilter(this);
    BitBtn2 = new QPushButton(QStringLiteral("Выход"), this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setAutoDefault(false);
    for (QPushButton* b : {BitBtn1, BitBtn2})
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("Продолжить опрос")) + 32);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    outer->addLayout(bottom);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormMomData::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormMomData::BitBtn2Click);
}

TFormMomData::~TFormMomData() = default;

void TFormMomData::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // FormShow runs on the first show only; later shows do not start the poller again.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TFormMomData::hideRow(const QString& name)
{
    for (QWidget* w : m_rows.value(name))
        w->hide();
}

void TFormMomData::FormShow()
{
    // 823 x 647 as designed, larger where the texts need it.
    resize(std::max(823, sizeHint().width()), std::max(647, sizeHint().height()));
    // The caption is reset to the polling state because the poller is started at the end of this
    // method.
    BitBtn1->setText(QStringLiteral("Остановить опрос"));
    BitBtn1->setFocus();
    // Hidden rows stay in m_values; ShowValues and showStorage still set their texts.
    if (!m_shown.workLevel)
        hideRow("p31");
    if (!m_shown.storageLevel)
        hideRow("p421");
    if (!m_shown.storagePressure)
        hideRow("p422");
    // Only a positive count is shown; zero leaves the label empty.
    if (m_sums.leftOut > 0)
        m_leftOut->setText(QStringLiteral("Не учтено в суммах за контрактные сутки записей с ош. КС: %1")
                               .arg(m_sums.leftOut));
    // Started after the rows are hidden and the label set, so the first values land in the final
    // layout.
    m_poller->start();
}

void TFormMomData::ShowValues(const QByteArray& b9)
{
    // 152 bytes are 38 elements of four bytes each. A shorter image is ignored and the previous
    // texts stay.
    if (b9.size() < 152)
        return;
    const MomentaryShown m =
        MomentaryTexts(reinterpret_cast<const uint8_t*>(b9.constData()), m_sums, m_shown.workLevel);
    // Element e goes to label p(e+1); the null check skips any name that has no row.
    for (int e = 0; e < 38; ++e)
        if (QLabel* l = m_values.value(QStringLiteral("p%1").arg(e + 1)))
            l->setText(m.p[size_t(e)]);
    // Keeps the work-level row hidden while its flag is off, whatever text was just set.
    if (!m_shown.workLevel)
        hideRow("p31");
    // The three sums from the contract hour come from MomentaryTexts, which is given m_sums
    // together with block 9.
    m_values.value("Vcontr")->setText(m.vContr);
    m_values.value("Mcontr")->setText(m.mContr);
    m_values.value("Ccontr")->setText(m.cContr);
}

void TFormMomData::showStorage(const QByteArray& b15)
{
    // Two elements are read, 0 for the storage level and 1 for the pressure; a shorter image is
    // ignored.
    if (b15.size() < 8)
        return;
    const auto* p = reinterpret_cast<const uint8_t*>(b15.constData());
    m_values.value("p421")->setText(StorageText(p, 0, m_shown.storageLevel));
    m_values.value("p422")->setText(StorageText(p, 1, m_shown.storagePressure));
}

void TFormMomData::BitBtn1Click()
{
    // The caption follows the poller's state after the toggle: polling shows "Остановить опрос",
    // stopped shows "Продолжить опрос".
    m_poller->togglePolling();
    BitBtn1->setText(m_poller->polling() ? QStringLiteral("Остановить опрос") : QStringLiteral("Продолжить опрос"));
}

void TFormMomData::BitBtn2Click()
{
    // Cleared so that the command does not reopen the window after the user has left it.
    m_reopen = false;
    done(QDialog::Accepted);
}

void TFormMomData::keyPressEvent(QKeyEvent* e)
{
    // Esc does not close the window ("Выход" does).
    if (e->key() == Qt::Key_Escape) {
        // Accepted and swallowed, so QDialog's own Esc handling, which would reject the dialog,
        // never runs.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFormMomData::eventFilter(QObject* o, QEvent* e)
{
    // Esc on "Остановить опрос" sets both counters to 0.
    if (o == BitBtn1 && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        // Returning true consumes the key, so this Esc does not also reach keyPressEvent.
        m_poller->resetCounters();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace svc
