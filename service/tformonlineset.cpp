/*
 * Edits the controller's online settings. The dialog fills six number fields, two radio groups and
 * the contract hour from values loaded at construction, and reformats a number field when focus
 * leaves it. On "Принять" it hands every text to AcceptOnline, which decides whether the entries
 * pass and what changed. Accepted results are only stored in the dialog (m_values, m_changed,
 * m_hour, m_accepted), and m_loaded is left as loaded. A refused entry shows a message and puts
 * focus on the field at fault. The file also holds the yes/no "Запись уставок" dialog and
 * AskWriteSettings, which puts that question through MessageService.
 */
#include "tformonlineset.h"

#include "floatkeyfilter.h"
#include "msgservice.h"
#include "question.h"
#include "radiogroup.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace svc {

// m_loaded keeps the values shown at open, and acceptance compares against them. low and high are
// the norm's bounds, shown as its range and passed on to AcceptOnline.
TFormOnlineSet::TFormOnlineSet(const OnlineValues& shown, const QString& low, const QString& high,
                               const QString& unitText, int contractHour, QWidget* parent)
    : QDialog(parent), m_low(low), m_high(high), m_unit(unitText), m_hour(contractHour), m_loaded(shown)
{
    setObjectName("FormOnlineSet");
    setWindowTitle(QStringLiteral("Оперативные параметры настройки "));
    auto* outer = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    g->setColumnStretch(0, 1);
    outer->addLayout(g);
    auto label = [this](const QString& text, const char* name = nullptr) {
        auto* l = new QLabel(text, this);
        l->setTextFormat(Qt::PlainText);
        if (name)
            l->setObjectName(name);
        return l;
    };
    auto edit = [this](int i) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        // Eight characters, the same limit given to the float key filter.
        e->setMaxLength(8);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("-0000.000")) + 16);
        e->setAlignment(Qt::AlignRight);
        InstallFloatKeyFilter(e, 8);
        // The filter lets focus leaving the field reach eventFilter, which reformats the text.
        e->installEventFilter(this);
        // Index i is stored in Edit[i] and named Edit(i+1); for example, index 0 is "Edit1".
        Edit[i] = e;
        return e;
    };
    int r = 0;
    // The norm caption spans two rows: its value and unit on the first, the range label under
    // them.
    g->addWidget(label(QStringLiteral("Норма одоранта - требуемая\nконцентрация одоранта в газе")), r, 0, 2, 1);
    g->addWidget(edit(0), r, 1);
    LabEdIzmNorm = label(QString(), "LabEdIzmNorm");
    g->addWidget(LabEdIzmNorm, r, 2);
    LabRangeNorn = label(QString(), "LabRangeNorn");
    g->addWidget(LabRangeNorn, r + 1, 1, 1, 2);
    r += 2;
    g->addWidget(label(QStringLiteral("Плотность одоранта")), r, 0);
    g->addWidget(edit(1), r, 1);
    g->addWidget(label(QStringLiteral("г/дм3")), r, 2);
    // The range is only shown as text; the dialog checks nothing against it while typing.
    g->addWidget(label(QStringLiteral("    (500...1200) ")), ++r, 1, 1, 2);
    ++r;
    g->addWidget(label(QStringLiteral("Концентрация меркаптановой серы")), r, 0);
    g->addWidget(edit(2), r, 1);
    g->addWidget(label(QStringLiteral("мг/нм3")), r, 2);
    g->addWidget(label(QStringLiteral("    (0.0000...10.0000) ")), ++r, 1, 1, 2);
    ++r;
    rbAuto = new TRadioGroup(QStringLiteral("rbAuto"), QStringLiteral("Режим учета газа"),
                             {QStringLiteral("АВТОМАТ"), QStringLiteral("ПОЛУАВТОМАТ")}, this);
    rbAuto->setColumns(2);
    g->addWidget(rbAuto, r++, 0, 1, 3);
    g->addWidget(label(QStringLiteral("Расход газа для режима ПОЛУАВТОМАТ")), r, 0);
    g->addWidget(edit(3), r, 1);
    g->addWidget(label(QStringLiteral("м3/ч")), r++, 2);
    rbTon = new TRadioGroup(QStringLiteral("rbTon"), QStringLiteral("Автоматическое управление подогревателем :"),
                            {QStringLiteral("ВКЛЮЧЕНО"), QStringLiteral("ВЫКЛЮЧЕНО")}, this);
    rbTon->setColumns(2);
    g->addWidget(rbTon, r++, 0, 1, 3);
    g->addWidget(label(QStringLiteral("Температура включения нагрева")), r, 0);
    g->addWidget(edit(4), r, 1);
    g->addWidget(label(QStringLiteral("град.С")), r++, 2);
    g->addWidget(label(QStringLiteral("Температура выключения нагрева")), r, 0);
    g->addWidget(edit(5), r, 1);
    g->addWidget(label(QStringLiteral("град.С")), r++, 2);
    g->addWidget(label(QStringLiteral("Контрактный час")), r, 0);
    eKontrH = new QLineEdit(this);
    eKontrH->setObjectName("eKontrH");
    eKontrH->setMaxLength(2);
    // The validator admits only whole numbers 0..99. The hour is checked again on "Принять", where
    // a refusal focuses this field.
    eKontrH->setValidator(new QIntValidator(0, 99, eKontrH));
    // The same width as the number fields, since setFixedWidth has already fixed Edit[0]'s width.
    eKontrH->setFixedWidth(Edit[0]->width());
    eKontrH->setAlignment(Qt::AlignRight);
    g->addWidget(eKontrH, r++, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn1 = new QPushButton(QStringLiteral("Принять"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton(QStringLiteral("Отменить"), this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn1->setDefault(true);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    outer->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormOnlineSet::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormOnlineSet::BitBtn2Click);
    FormShow();   // filled at once, so that the window can be driven before it shows
}

void TFormOnlineSet::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_shownOnce) {
        // Sized on the first show only, so a size the user sets is kept afterwards.
        m_shownOnce = true;
        // 363 x 387 as designed, larger where the texts need it.
        resize(std::max(363, sizeHint().width()), std::max(387, sizeHint().height()));
    }
}

void TFormOnlineSet::FormShow()
{
    LabRangeNorn->setText("(" + m_low + "..." + m_high + ")");
    LabEdIzmNorm->setText(m_unit);
    const OnlineValues v = m_loaded;
    for (int i = 0; i < 6; ++i)
        Edit[i]->setText(OnlineNumberText(v.number[size_t(i)], kOnlineDecimals[i]));
    // mode and heater are radio indices, 0 being the first item ("АВТОМАТ", "ВКЛЮЧЕНО").
    rbAuto->setItemIndex(v.mode);
    rbTon->setItemIndex(v.heater);
    eKontrH->setText(QString::number(m_hour));
}

void TFormOnlineSet::EditExit(int i)
{
    // Shown again with its own number of decimals.
    QLineEdit* e = Edit[i];
    bool ok = false;
    // The C locale takes a point as the decimal separator whatever the system locale. Empty or
    // unparsable text is left as typed.
    const double v = QLocale::c().toDouble(e->text().trimmed(), &ok);
    if (!e->text().trimmed().isEmpty() && ok)
        e->setText(OnlineNumberText(v, kOnlineDecimals[i]));
}

bool TFormOnlineSet::eventFilter(QObject* o, QEvent* e)
{
    // Only FocusOut of the six number fields acts here. The event is always passed on, so the
    // focus change itself goes ahead.
    if (e->type() == QEvent::FocusOut)
        for (int i = 0; i < 6; ++i)
            if (o == Edit[i])
                EditExit(i);
    return QDialog::eventFilter(o, e);
}

void TFormOnlineSet::BitBtn2Click()
{
    reject();
}

void TFormOnlineSet::BitBtn1Click()
{
    std::array<QString, 6> texts;
    for (int i = 0; i < 6; ++i)
        texts[size_t(i)] = Edit[i]->text();
    const OnlineAccept a = AcceptOnline(texts, rbAuto->itemIndex(), rbTon->itemIndex(), eKontrH->text(), m_loaded,
                                        m_low, m_high);
    // a.field 0..5 names a number field and 6 the contract hour; any other value moves no focus.
    if (!a.ok) {
        AskMsg(2, a.line1, a.line2);
        if (a.field >= 0 && a.field < 6)
            Edit[a.field]->setFocus();
        else if (a.field == 6)
            eKontrH->setFocus();
        return;
    }
    // The accepted values stay with the window: the data image keeps what
    // the controller holds until they have been written and read back.
    m_values = a.values;
    // m_accepted is set only here, just before accept(), so rejecting leaves it false.
    m_changed = a.changed;
    m_hour = a.contractHour;
    m_accepted = true;
    accept();
}

// ---------------------------------------------------------------------------

TZapUstDialog::TZapUstDialog(QWidget* parent) : QDialog(parent)
{
    // ДА accepts and НЕТ rejects; ДА is the default, so Enter answers yes.
    setObjectName("ZapUstDialog");
    setWindowTitle(QStringLiteral("Запись уставок"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 18, 24, 14);
    v->setSpacing(16);
    auto* l = new QLabel(QStringLiteral("Записать уставки в контроллер ?"), this);
    l->setObjectName("Label1");
    l->setAlignment(Qt::AlignCenter);
    v->addWidget(l);
    auto* h = new QHBoxLayout;
    auto* yes = new QPushButton(QStringLiteral("ДА"), this);
    yes->setObjectName("OKBtn");
    auto* no = new QPushButton(QStringLiteral("НЕТ"), this);
    no->setObjectName("CancelBtn");
    for (QPushButton* b : {yes, no})
        b->setMinimumWidth(90);
    h->addStretch(1);
    h->addWidget(yes);
    h->addSpacing(16);
    h->addWidget(no);
    h->addStretch(1);
    v->addLayout(h);
    yes->setDefault(true);
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
}

bool AskWriteSettings(QWidget* parent)
{
    MsgRequest req;
    req.source = QStringLiteral("TZapUstDialog");
    req.title = QStringLiteral("Запись уставок");
    req.text = QStringLiteral("Записать уставки в контроллер ?");
    req.icon = MsgIcon::Question;
    req.buttons = QMessageBox::Yes | QMessageBox::No;
    // The dialog's accept maps to Yes and anything else, closing included, to No; the caller only
    // tests for Yes.
    const int answer = MessageService::run(req, [parent] {
        TZapUstDialog d(parent);
        return d.exec() == QDialog::Accepted ? int(QMessageBox::Yes) : int(QMessageBox::No);
    });
    return answer == QMessageBox::Yes;
}

} // namespace svc
