/*
 * Builds the configurator's three small dialogs in code and supplies the button-row and
 * label-click helpers they share. Each constructor creates its widgets as children of the dialog,
 * gives each the objectName other layers look it up by, and lays them out. The OK and Cancel row
 * comes from AddOkCancelRow; the about box has a single OK from okButton. In the clock dialog the
 * dialog itself filters every label's events, so releasing the mouse on a label moves the focus to
 * the control it labels.
 */
#include "smalldialogs.h"

#include "about.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace conf {

namespace {
// The OK button is made the dialog's default, so Enter in one of the dialog's edits presses it.
QPushButton* okButton(QWidget* parent, const QString& name)
{
    auto* b = new QPushButton(QStringLiteral("OK"), parent);
    b->setObjectName(name);
    b->setDefault(true);
    return b;
}

QPushButton* cancelButton(QWidget* parent, const QString& name)
{
    auto* b = new QPushButton(QStringLiteral("Отмена"), parent);
    b->setObjectName(name);
    return b;
}
} // namespace

// Both buttons are children of the dialog, and the row layout passes to `layout`. The
// out-parameters are filled before any connection is made, so a caller that passes okAccepts false
// can connect its own OK handler afterwards.
void AddOkCancelRow(QDialog* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel,
                    const QString& okName, const QString& cancelName, bool okAccepts)
{
    ok = okButton(dialog, okName);
    cancel = cancelButton(dialog, cancelName);
    if (okAccepts)
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    // The stretch comes first, so it pushes both buttons to the right end of the row.
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

void FocusLabelBuddy(QObject* sender)
{
    // qobject_cast yields null for any sender that is not a QLabel, so such a sender, or a label
    // without a buddy, changes nothing.
    auto* label = qobject_cast<QLabel*>(sender);
    if (label && label->buddy())
        label->buddy()->setFocus(Qt::MouseFocusReason);
}

// ---- clock dialog ----------------------------------------------------------------

TCorrectTimeForm::TCorrectTimeForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CorrectTimeForm"));
    setWindowTitle(QStringLiteral("Корректировка времени устройства"));
    resize(551, 315);
    auto* grid = new QGridLayout;
    // The label goes to grid column col*2 and its control to col*2+1. For example, the month row
    // addRow(1, 1, ...) puts its label at row 1, column 2 and the combo box at row 1, column 3;
    // time is on the left, date on the right.
    auto addRow = [&](int row, int col, QLabel*& label, const QString& labelName, const QString& caption,
                      QWidget* control) {
        label = new QLabel(caption, this);
        label->setObjectName(labelName);
        label->setBuddy(control);
        // Without this filter a click on the label would never reach eventFilter, and the label
        // would not pass the focus on.
        label->installEventFilter(this);
        grid->addWidget(label, row, col * 2);
        grid->addWidget(control, row, col * 2 + 1);
    };
    auto edit = [&](const QString& name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    // The controls are created before addRow because setBuddy needs the control to exist.
    HourEdit = edit(QStringLiteral("HourEdit"));
    MinuteEdit = edit(QStringLiteral("MinuteEdit"));
    SecEdit = edit(QStringLiteral("SecEdit"));
    DayEdit = edit(QStringLiteral("DayEdit"));
    YearEdit = edit(QStringLiteral("YearEdit"));
    MonthComboBox = new QComboBox(this);
    MonthComboBox->setObjectName(QStringLiteral("MonthComboBox"));
    // Item index i is month i + 1 (March is index 2), which is why the clock is put in as month -
    // 1.
    MonthComboBox->addItems({QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"),
                             QStringLiteral("Апрель"), QStringLiteral("Май"), QStringLiteral("Июнь"),
                             QStringLiteral("Июль"), QStringLiteral("Август"), QStringLiteral("Сентябрь"),
                             QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"), QStringLiteral("Декабрь")});
    addRow(0, 0, HourLabel, QStringLiteral("HourLabel"), QStringLiteral("Часы:"), HourEdit);
    addRow(1, 0, MinuteLabel, QStringLiteral("MinuteLabel"), QStringLiteral("Минуты:"), MinuteEdit);
    addRow(2, 0, SecLabel, QStringLiteral("SecLabel"), QStringLiteral("Секунды:"), SecEdit);
    addRow(0, 1, DayLabel, QStringLiteral("DayLabel"), QStringLiteral("День:"), DayEdit);
    addRow(1, 1, MonthLabel, QStringLiteral("MonthLabel"), QStringLiteral("Месяц:"), MonthComboBox);
    addRow(2, 1, YearLabel, QStringLiteral("YearLabel"), QStringLiteral("Год:"), YearEdit);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addStretch();
    // OK only accepts the dialog; it does not check the entered values.
    AddOkCancelRow(this, lay, OkBitBtn, CancelBitBtn, QStringLiteral("OkBitBtn"), QStringLiteral("CancelBitBtn"));
}

void TCorrectTimeForm::DayLabelClick(QObject* sender) { FocusLabelBuddy(sender); }

bool TCorrectTimeForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only the six labels have this filter installed, so any QLabel seen here is one of them; the
    // event is still passed to the base filter.
    if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QLabel*>(watched))
        DayLabelClick(watched);
    return QDialog::eventFilter(watched, event);
}

// ---- about box -------------------------------------------------------------------

TFormAbout::TFormAbout(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    // Without automatic fill, the window colour set in the palette would not paint the background.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(113, 186, 210));
    setPalette(pal);
    auto* lay = new QVBoxLayout(this);
    auto label = [&](const QString& name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        // Every about-box label shows its text as plain text, never as markup, and wraps it.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        lay->addWidget(l);
        return l;
    };
    Label1 = label(QStringLiteral("Label1"),
                   QStringLiteral("Vaxo Configurator — программа конфигурирования контроллера одоризации: "
                                  "чтение и запись уставок, файлы конфигурации, протоколы записи."));
    VersionLabel = label(QStringLiteral("VersionLabel"), QStringLiteral("Версия 1.0, 2026"));
    // The maker's contact data, as the service program's about box gives them;
    // this build has no telephone number, so that line stays hidden.
    Tel1Label = label(QStringLiteral("Tel1Label"), QString());
    Tel1Label->hide();
    EMailLabel = label(QStringLiteral("EMailLabel"), QStringLiteral("E-mail: ") + ::TFormAbout::mailAddress());
    AddressLabel = label(QStringLiteral("AddressLabel"), QStringLiteral("Адрес: ") + ::TFormAbout::city());
    BitBtn1 = okButton(this, QStringLiteral("BitBtn1"));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    // The button is centred rather than stretched across the box.
    lay->addWidget(BitBtn1, 0, Qt::AlignHCenter);
}

// ---- profile dialog --------------------------------------------------------------

TProfileForm::TProfileForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ProfileForm"));
    setWindowTitle(QStringLiteral("Профиль"));
    resize(306, 206);
    ProfileGroupBox = new QGroupBox(QStringLiteral("Профиль :"), this);
    ProfileGroupBox->setObjectName(QStringLiteral("ProfileGroupBox"));
    auto* gl = new QVBoxLayout(ProfileGroupBox);
    PPEdit = new QLineEdit(ProfileGroupBox);
    PPEdit->setObjectName(QStringLiteral("PPEdit"));
    ProfileLabel = new QLabel(ProfileGroupBox);
    ProfileLabel->setObjectName(QStringLiteral("ProfileLabel"));
    ProfileLabel->setTextFormat(Qt::PlainText);
    ProfileLabel->setWordWrap(true);
    // The label is created hidden, and nothing in this constructor shows it.
    ProfileLabel->hide();
    gl->addWidget(PPEdit);
    gl->addWidget(ProfileLabel);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(ProfileGroupBox);
    lay->addStretch();
    AddOkCancelRow(this, lay, BitBtn1, BitBtn2, QStringLiteral("BitBtn1"), QStringLiteral("BitBtn2"));
}

} // namespace conf
