/*
 * Builds the device configuration dialog and serves a command that runs outside the window thread.
 * buildTabs makes the fixed sheet tree from kSheets, then places one row per parameter from
 * FormRows by tab letter and sheet caption, grouped into boxes; buildTimeTab fills the time sheet
 * by hand. Calls from the command reach widgets through onWindow, which the result-returning
 * accessors use and read straight after, or post, for updates that return nothing. NextAction
 * shows the form and parks an answer in m_waiting, which offer fires once with the button pressed
 * or Closed. Hidden sheets leave their page control and return at their place in sheetOrder.
 */
#include "regsinfoform.h"

#include "allparams.h"
#include "grouptable.h"
#include "itembindings.h"
#include "session.h"
#include "radiogroup.h"
#include "smalldialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <map>
#include <vector>

namespace conf {

namespace {

// Tab sheets: where each sits, its objectName and caption. A sheet that
// holds inner sheets names the page control that carries them; that page
// control may stand in a group box of its own beside the sheet's parameters.
struct SheetDef {
    const char* tab;          // "C", "S", "M", "P", "R"; "" for the top level
    const char* parent;       // objectName of the sheet holding it ("" = the tab's page control)
    const char* name;
    const char* caption;
    const char* innerPages = "";    // objectName of its own page control, or ""
    const char* innerBox = "";      // objectName of the group box around it, or ""
    const char* innerBoxCaption = "";
};

// Order matters: buildTabs walks this list once, so a sheet's parent, or the top-level sheet that
// holds its tab's page control, must come earlier. Each top-level caption carries its tab letter
// in brackets, from which tabPages is keyed.
const SheetDef kSheets[] = {
    {"", "", "ComplexControlTabSheet", "1. Управление комплексом (C)", "ComplexControlParamsPageControl"},
    {"", "", "TechServiceTabSheet", "2. Техобслуживание (S)", "PageControl2"},
    {"", "", "ConfigurationTabSheet", "3. Конфигурирование (M)", "RashodomerParamsPageControl"},
    {"", "", "GenMontagTabSheet", "4. ГЕНМОНТАЖ (P)", "GeometryMernTrubPageControl"},
    {"", "", "TimeTabSheet", "5. Время (R)"},

    {"C", "", "ComplexControl1TabSheet", "1. Пар-ры управл.комплексом"},
    {"C", "", "OdorParams1TabSheet", "2. Пар-ры одорирования"},
    {"C", "", "PoluavtomatParams1TabSheet", "3. Пар-ры режима \"Полуавтомат\""},
    {"C", "", "PodogrevParamsTabSheet", "4. Пар-ры подогревателя"},
    {"C", "", "ParamsUrovnemerTabSheet", "5. Пар-ры уровнемера"},
    {"C", "", "ParRegDavlTankTabSheet", "6. Па-ры регулят.давл.емк.хран"},

    {"S", "", "ControlParamsTabSheet", "Пар-ры контроля"},
    {"S", "", "NastrNapolnMernTrubkiTabSheet", "Настр.наполн.мерной трубки"},
    {"S", "", "DozatorSettingsTabSheet", "Настр.узла дозатора"},

    {"M", "", "RazreshFunTabSheet", "1. Разрешение функций"},
    {"M", "", "ParamsOprosRashodTabSheet", "2. Пар-ры опроса расходомеров", "RashodomerOprosParamsPageControl",
     "ParamsRashLineOprosGroupBox", "Параметры опроса линий расхода : "},
    {"M", "ParamsOprosRashodTabSheet", "Line1TabSheet", "Линия 1"},
    {"M", "ParamsOprosRashodTabSheet", "Line2TabSheet", "Линия 2"},
    {"M", "ParamsOprosRashodTabSheet", "Line3TabSheet", "Линия 3"},
    {"M", "ParamsOprosRashodTabSheet", "Line4TabSheet", "Линия 4"},
    {"M", "ParamsOprosRashodTabSheet", "Line5TabSheet", "Линия 5"},
    {"M", "ParamsOprosRashodTabSheet", "Line6TabSheet", "Линия 6"},
    {"M", "", "ParamsPassiveRashodTabSheet", "3. Пар-ры пассивн.ввода расхода"},
    {"M", "", "ParamsImpRashodTabSheet", "4. Пар-ры импульсн.расходомер.", "ImpRashodPageControl"},
    {"M", "ParamsImpRashodTabSheet", "Rashodomer1TabSheet", "Расходомер 1"},
    {"M", "ParamsImpRashodTabSheet", "TabSheet2", "Расходомер 2"},
    {"M", "ParamsImpRashodTabSheet", "TabSheet3", "Расходомер 3"},
    {"M", "ParamsImpRashodTabSheet", "TabSheet4", "Расходомер 4"},
    {"M", "", "SAUParamsTabSheet", "5. Пар-ры обмена с САУ"},
    {"M", "", "HARTParamsTabSheet", "6. Пар-ры опроса HART", "OprosHrtPliCommonTabSheet"},
    {"M", "HARTParamsTabSheet", "OprosHartCommonTabSheet", "1. Пар-ры опроса по HART-BELL"},
    {"M", "HARTParamsTabSheet", "TabSheet1", "2.Пар-ры опроса по PLI"},
    {"M", "HARTParamsTabSheet", "OprosHart1TabSheet", "3.Датч.мерн.трубки"},
    {"M", "HARTParamsTabSheet", "OprosHart2TabSheet", "4.Датчик температуры"},
    {"M", "HARTParamsTabSheet", "OprosHart3TabSheet", "5.Датчик ур-ня раб.емкости"},
    {"M", "HARTParamsTabSheet", "OprosHart4TabSheet", "6.Датчик ур-ня емкости хранения"},
    {"M", "HARTParamsTabSheet", "OprosHart5TabSheet", "7.Датчик давления емкости хранен."},
    {"M", "", "MRZaprCyclogrammaTabSheet", "7. Циклограмма заправки"},
    {"M", "", "MDDropperTabSheet", "8. Пар-ры капельницы"},

    {"P", "", "GeometryTabSheet", "1. Геометрия мерн.трубки (M)"},
    {"P", "", "GeometryWorkingTankTabSheet", "2. Геометрия рабочей емкости (O)"},
    {"P", "", "PodklDozatoraTabSheet", "3. Подключ.дозатора (D)"},
    {"P", "", "SostavBlockZaptTabSheet", "4. Состав и подключение блока заправки (E,R)"},
    {"P", "", "PodklRegulatorTabSheet", "5. Подключ.регулятора (Q)"},
    {"P", "", "OtherPodklTabSheet", "6. Прочие подключения (Z)"},
};

// Headings written above the parameters of a sheet.
struct HeadingDef {
    const char* sheet;
    const char* name;
    const char* caption;
};
// A sheet's headings are added at the top of its layout in this order; contentOf later puts the
// parameter area below them.
const HeadingDef kHeadings[] = {
    {"ComplexControl1TabSheet", "ComplexControlParamsLabel", "Параметры управления комплексом:"},
    {"OdorParams1TabSheet", "OdorParamsLabel", "Параметры одорирования:"},
    {"PoluavtomatParams1TabSheet", "PoluavtomatParamsLabel", "Параметры режима \"Полуавтомат\":"},
    {"PodogrevParamsTabSheet", "PodogrevParamsLabel", "Параметры подогревателя:"},
    {"ParRegDavlTankTabSheet", "ParamsRegDavlEmkHranLabel", "ПАРАМЕТРЫ РЕГУЛЯТОРА ДАВЛЕНИЯ ЕМКОСТИ ХРАНЕНИЯ:"},
    {"ControlParamsTabSheet", "ControlParamsLabel", "Параметры контроля и калибровки:"},
    {"NastrNapolnMernTrubkiTabSheet", "NastrNapolnMernTrubLabel", "Настройки узла наполнения мерной трубки:"},
    {"DozatorSettingsTabSheet", "NastrUzlaDozatoraLabel", "Настройки узла дозатора:"},
    {"RazreshFunTabSheet", "RazreshFuncLabel", "Разрешение функций (MX):"},
    {"ParamsPassiveRashodTabSheet", "ParamsPassivnRashodLabel", "Параметры пассивного ввода расхода:"},
    {"ParamsImpRashodTabSheet", "ParamsImpRashodLabel", "Параметры импульсных расходомеров:"},
    {"SAUParamsTabSheet", "SauParamsObmenLabel", "Параметры обмена с САУ:"},
    {"HARTParamsTabSheet", "HartParamsLabel", "Параметры опроса по HART:"},
    {"OprosHartCommonTabSheet", "CommonHartPollingParamsLabel", "Общие параметры опроса по HART:"},
    {"TabSheet1", "CommonPliPollingParamsLabel", "Общие параметры опроса по HART:"},
    {"GeometryTabSheet", "GeometryMernTrubLabel", "Геометрия мерной трубки:"},
    {"PodklDozatoraTabSheet", "PodklDozatoraLabel", "Подключение дозатора:"},
    {"PodklRegulatorTabSheet", "RegulElektrPodklLabel", "Электрические подключения регулятора:"},
    {"OtherPodklTabSheet", "OtherPodklLabel", "Электрические подключения прочие:"},
};

// Group boxes with names of their own; those given a column stand side by
// side with their neighbours (0 left, 1 right), the others across the sheet.
struct GroupBoxName {
    const char* caption;
    const char* name;
    // -1 puts the box across the sheet's full width; 0 or 1 picks the side-by-side column.
    int column = -1;
};
// Captions match exactly, leading and trailing blanks included, so a row's box caption must carry
// the same spaces, such as "    Профиль :".
const GroupBoxName kGroupBoxNames[] = {
    {"Параметры уровнемера :", "ParamsUrovnemerGroupBox"},
    {"Уровень сигнализации уровнемера :", "UrovnemerSignalLevelGroupBox"},
    {"Одоризация :", "OdorizationGroupBox"},
    {"    Профиль :", "ProfileGroupBox"},
    {"Общие параметры опроса расходомеров :", "GroupBox1"},
    {"Мерная трубка :", "MernTrubGroupBox"},
    {"Рабочие уровни дозирования :", "WorkingDozingLevelsGroupBox"},
    {"Выпускной клапан регулятора : ", "VypKlapanGroupBox", 0},
    {"Впускной клапан регулятора : ", "VpuskKlapanGroupBox", 1},
    {"ЭКМ МАКС давления ёмкости хранения:", "MaxPSensorTankerGroupBox", 1},
    {"ЭКМ МИН давления ёмкости хранения:", "MinPSensorTankerGroupBox", 1},
};

// Returns the first entry whose caption matches exactly, or null; the caller then gives the box a
// generated name.
const GroupBoxName* groupBoxNamed(const QString& caption)
{
    for (const GroupBoxName& g : kGroupBoxNames)
        if (caption == QString::fromUtf8(g.caption))
            return &g;
    return nullptr;
}

// Lower-cases and drops all whitespace and double quotes, so "Линия 1" and "линия1" compare equal.
// It is used to match a row's sheet caption to the fixed sheets.
QString norm(const QString& s)
{
    QString r;
    for (const QChar c : s)
        if (!c.isSpace() && c != QLatin1Char('"'))
            r += c.toLower();
    return r;
}

// A null or empty string gives an empty list rather than a list holding one empty item, which
// splitting "" would give.
QStringList splitItems(const char* items)
{
    const QString s = QString::fromUtf8(items ? items : "");
    return s.isEmpty() ? QStringList() : s.split(QLatin1Char('|'));
}

// Both ends are included: numbers(0, 23) gives 24 entries, "0" to "23".
QStringList numbers(int from, int to)
{
    QStringList l;
    for (int i = from; i <= to; ++i)
        l << QString::number(i);
    return l;
}

// A caption that may wrap keeps its tail on one line: from the range in
// brackets on (the range, the unit and the colon: "[0-600], мин :"), or, with
// no range, the colon with the word before it. The blanks there become
// no-break spaces and a hyphen is joined to what follows it, so that no line
// holds a lone ":" or "мм:", nor the end of a range ("[0 -" / "100] :").
// What the caption reads stays the same.
QString keptTail(const QString& caption)
{
    // The tail starts at the last '[': in "Время [0-600], мин :" it is "[0-600], мин :". Without a
    // bracket it starts at the last ':' moved back over the blanks before it, so "Уровень :" keeps
    // " :" together.
    qsizetype from = caption.lastIndexOf(u'[');
    if (from < 0) {
        // With no bracket, a caption that does not end in ':' after trimming comes back unchanged.
        if (!caption.trimmed().endsWith(u':'))
            return caption;
        from = caption.lastIndexOf(u':');
        while (from > 0 && caption[from - 1].isSpace())
            --from;
    }
    QString out = caption.left(from);
    for (qsizetype i = from; i < caption.size(); ++i) {
        const QChar c = caption[i];
        // Only U+0020 becomes a no-break space. Each hyphen is followed by a word joiner, so
        // "[0-600]" cannot break after its hyphen.
        out += c == u' ' ? QChar(0x00A0) : c;
        if (c == u'-')
            out += QChar(0x2060);   // word joiner
    }
    return out;
}

// Sunday comes first; SummerWeakDayComboBoxChange relies on this index order.
const QStringList kWeekdays = {"Воскресенье", "Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота"};

} // namespace

// Private state behind d, owned by the form and deleted in the destructor.
struct TRegsInfoForm::Impl {
    struct Sheet {
        QWidget* widget = nullptr;
        // Null when no page control exists for the sheet; SetSheetVisible then refuses it.
        QTabWidget* owner = nullptr;     // the page control it is a page of
        QTabWidget* inner = nullptr;     // its own page control
        QWidget* content = nullptr;      // the parameter area (in a scroll area)
        QVBoxLayout* contentLayout = nullptr;
        QHBoxLayout* besideInner = nullptr;   // the row that holds the parameters beside the inner pages
        // Both are set while a run of side-by-side boxes is open and reset by a full-width box, so
        // the next run starts a new pair below.
        QVBoxLayout* boxColumns[2] = {nullptr, nullptr};   // the open pair of side-by-side columns
        QString tab;
        QString caption;
        QString parent;
    };
    // A std::map keyed by objectName; only the final stretch loop iterates it, where order does
    // not matter.
    std::map<QString, Sheet> sheets;           // by objectName
    // The kSheets order, with generated sheets appended. It sets where a sheet goes back when
    // shown and the order in which rows are matched to sheets.
    std::vector<QString> sheetOrder;
    // Filled only for top-level sheets that have inner pages; the time tab has none, so "R" is
    // absent.
    QHash<QString, QTabWidget*> tabPages;      // tab letter -> its page control
    // Parameter names met a second time; their rows are not built, so each control's objectName
    // stays unique.
    QStringList skipped;
    // Counters for generated sheet and box names.
    int autoSheets = 0;
    int autoBoxes = 0;
};

TRegsInfoForm::TRegsInfoForm(QWidget* parent, WindowCalls* calls)
    : QDialog(parent), d(new Impl), m_calls(calls), m_controls(this, calls)
{
    setObjectName(QStringLiteral("RegsInfoForm"));
    setWindowTitle(QStringLiteral("Конфигурация устройства"));
    // The bold font is set before any child is built, so every control inherits it.
    QFont f = font();
    f.setBold(true);
    setFont(f);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);
    CfgPageControl = new QTabWidget(this);
    CfgPageControl->setObjectName(QStringLiteral("CfgPageControl"));
    CfgPageControl->setUsesScrollButtons(true);
    top->addWidget(CfgPageControl, 1);

    // The tabs are built before the error label and buttons, so those sit below the page control.
    buildTabs();

    ErrorLabel = new QLabel(this);
    ErrorLabel->setObjectName(QStringLiteral("ErrorLabel"));
    ErrorLabel->setWordWrap(true);
    ErrorLabel->setTextFormat(Qt::PlainText);
    {
        QPalette p = ErrorLabel->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        ErrorLabel->setPalette(p);
    }
    ErrorLabel->setVisible(false);
    top->addWidget(ErrorLabel);

    auto* buttons = new QHBoxLayout;
    auto makeButton = [&](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // No button becomes the dialog's default, so Enter in an edit does not press a write
        // button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    makeButton(SaveOnlyChangesBitBtn, "SaveOnlyChangesBitBtn", "Записать изменения");
    makeButton(SendToDeviceAllBitBtn, "SendToDeviceAllBitBtn", "Записать всё");
    makeButton(SaveToFileBitBtn, "SaveToFileBitBtn", "Сохранить файл конфигурации");
    buttons->addStretch(1);
    makeButton(CancelBitBtn, "CancelBitBtn", "Отмена");
    top->addLayout(buttons);
    connect(SaveOnlyChangesBitBtn, &QPushButton::clicked, this, [this] { SaveOnlyChangesBitBtnClick(); });
    connect(SendToDeviceAllBitBtn, &QPushButton::clicked, this, [this] { SendToDeviceAllBitBtnClick(); });
    connect(SaveToFileBitBtn, &QPushButton::clicked, this, [this] { SaveToFileBitBtnClick(); });
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Closes made by CloseForWrite, or while the form was not shown for a command, are ignored.
    // Otherwise a waiting command gets Closed; with none waiting, the close is remembered for the
    // next NextAction.
    connect(this, &QDialog::finished, this, [this] {
        if (m_closingForWrite || !m_shownForCommand)
            return;
        m_shownForCommand = false;
        if (m_waiting)
            offer(FormAction::Closed);
        else
            m_closedMeanwhile = true;
    });
    // Now that every control has the form's font: lists as wide as their
    // longest entry.
    for (QComboBox* cb : findChildren<QComboBox*>())
        cb->setMinimumWidth(qMax(cb->minimumWidth(), cb->sizeHint().width()));

    SaveDialog1 = new QFileDialog(this, QStringLiteral("Выберите имя файла для сохранения параметров:"));
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setDefaultSuffix(QStringLiteral("vcfg"));
    SaveDialog1->setNameFilter(QStringLiteral("Vaxo Сonfiguration (*.vcfg)"));
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite, true);   // the form asks itself
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog, true);

    // The default size; FormCreate later shrinks it when the screen's work area is smaller.
    CfgPageControl->setCurrentIndex(0);
    resize(1004, 677);
}

TRegsInfoForm::~TRegsInfoForm()
{
    // A command that still waits hears that the form is gone.
    if (m_waiting)
        offer(FormAction::Closed);
    delete d;
}

void TRegsInfoForm::onWindow(const std::function<void()>& work)
{
    // Without m_calls the work runs inline. Callers read locals captured by reference right after
    // this returns.
    if (m_calls)
        m_calls->run(work);
    else
        work();
}

void TRegsInfoForm::post(std::function<void()> work)
{
    // Without m_calls the work runs inline at once. Every caller's lambda captures copies, so the
    // work does not depend on the caller's frame.
    if (m_calls)
        m_calls->post(std::move(work));
    else
        work();
}

// The named-control accessors forward to m_controls unchanged.
bool TRegsInfoForm::Has(const std::string& name) { return m_controls.Has(name); }
int TRegsInfoForm::ChoiceIndex(const std::string& name) { return m_controls.ChoiceIndex(name); }
void TRegsInfoForm::SetChoice(const std::string& name, int index) { m_controls.SetChoice(name, index); }
void TRegsInfoForm::AnnounceChoice(const std::string& name) { m_controls.AnnounceChoice(name); }
QString TRegsInfoForm::Text(const std::string& name) { return m_controls.Text(name); }
void TRegsInfoForm::SetText(const std::string& name, const QString& text) { m_controls.SetText(name, text); }
void TRegsInfoForm::SetVisible(const std::string& name, bool visible) { m_controls.SetVisible(name, visible); }
bool TRegsInfoForm::Ticked(const std::string& name) { return m_controls.Ticked(name); }
void TRegsInfoForm::Focus(const std::string& name) { m_controls.Focus(name); }

void TRegsInfoForm::FocusParam(const std::string& name)
{
    // Suffixes are tried in this order, matching the names buildTabs gives: for "PP" the first hit
    // is "PPEdit". A name with no such control is ignored.
    post([this, name] {
        for (const char* suffix : {"Edit", "ComboBox", "RadioGroup", "CheckBox"}) {
            if (auto* control = findChild<QWidget*>(QString::fromStdString(name) + QLatin1String(suffix))) {
                FocusFormControl(control);
                return;
            }
        }
    });
}

void TRegsInfoForm::ShowValidationError(const QString& text)
{
    post([this, text] {
        // Every message is shown after the fixed prefix saying the write was not done.
        ErrorLabel->setText(QStringLiteral("Запись не выполнена! ") + text);
        ErrorLabel->setVisible(true);
    });
}

void TRegsInfoForm::HideValidationError()
{
    post([this] { ErrorLabel->setVisible(false); });
}

QString TRegsInfoForm::ValidationErrorText()
{
    QString text;
    onWindow([&] { text = ErrorLabel->text(); });
    return text;
}

QString TRegsInfoForm::ProtocolFolder()
{
    QString dir;
    // ProtocolDir is set by FormCreate; it is read on the window thread.
    onWindow([&] { dir = ProtocolDir; });
    return dir;
}

void TRegsInfoForm::SetWriteChangesEnabled(bool enabled)
{
    post([this, enabled] { SaveOnlyChangesBitBtn->setEnabled(enabled); });
}

// ---- the operator's actions -------------------------------------------------------

void TRegsInfoForm::prepareForEditing()
{
    // Each time the form is shown for a command, the clock box starts unticked with its fields
    // disabled, and any earlier error text is hidden.
    if (auto* check = findChild<QCheckBox*>(QStringLiteral("DateTimeCheckBox")))
        check->setChecked(false);
    DateTimeCheckBoxClick();
    ErrorLabel->setVisible(false);
}

FormAction TRegsInfoForm::NextAction()
{
    // Without m_calls there is no window side to ask, so the command sees Closed at once.
    if (!m_calls)
        return FormAction::Closed;
    return m_calls->ask<FormAction>(
        [this](WindowCalls::Answer<FormAction> answer) {
            // The window side goes while the command waits here: the form
            // is closed, as by its Cancel button.
            answer.onClose([this] {
                if (isVisible())
                    reject();
                offer(FormAction::Closed);
            });
            // Already open, which happens when an earlier action left the form shown: only the new
            // answer is parked.
            if (isVisible()) {
                m_waiting = answer;
                return;
            }
            // The operator closed the form since the last action: the answer is Closed at once and
            // the flag is cleared so it counts only once.
            if (m_closedMeanwhile) {
                m_closedMeanwhile = false;
                answer(FormAction::Closed);
                return;
            }
            prepareForEditing();
            m_waiting = answer;
            m_shownForCommand = true;
            // show() rather than exec(): the window thread keeps running, and the choice arrives
            // later through offer.
            setWindowModality(Qt::ApplicationModal);
            show();
        },
        FormAction::Closed);
}

void TRegsInfoForm::CloseForWrite()
{
    // m_closingForWrite is true only around accept(), so the finished handler ignores this close.
    // The cleared flags make the next NextAction show the form anew.
    onWindow([&] {
        m_closedMeanwhile = false;
        m_shownForCommand = false;
        m_closingForWrite = true;
        accept();
        m_closingForWrite = false;
    });
}

void TRegsInfoForm::offer(FormAction action)
{
    if (!m_waiting)
        return;   // the last action is still being carried out
    // The answer is copied and m_waiting cleared before calling it, so a nested offer, such as
    // from finished during the answer, finds nothing and each answer fires at most once.
    const WindowCalls::Answer<FormAction> answer = m_waiting;
    m_waiting = {};
    answer(action);
}

// Each button only names an action; offer drops clicks made while no command waits.
void TRegsInfoForm::SendToDeviceAllBitBtnClick() { offer(FormAction::WriteAll); }
void TRegsInfoForm::SaveOnlyChangesBitBtnClick() { offer(FormAction::WriteChanges); }
void TRegsInfoForm::SaveToFileBitBtnClick() { offer(FormAction::SaveToFile); }

const QStringList& TRegsInfoForm::SkippedRows() const { return d->skipped; }

// Null for a name not in the registry.
QWidget* TRegsInfoForm::Sheet(const QString& sheetName) const
{
    const auto it = d->sheets.find(sheetName);
    return it == d->sheets.end() ? nullptr : it->second.widget;
}

// "Summer" or "Winter" when the sender is that season's control named
// season + `control`; empty for any other sender.
static QString seasonOf(QObject* sender, QLatin1String control)
{
    const QString n = sender ? sender->objectName() : QString();
    for (const QString season : {QStringLiteral("Summer"), QStringLiteral("Winter")})
        if (n == season + control)
            return season;
    return QString();
}

// A hidden sheet is taken out of its page control (a tab merely made
// invisible leaves the tab bar unable to scroll to the tabs before it) and
// put back at its own place among its visible neighbours when shown.
bool TRegsInfoForm::SetSheetVisible(const QString& sheetName, bool visible)
{
    // The sheets and their page controls are fixed once the form is built:
    // whether there is one is known here, on any thread; showing or hiding
    // it is handed to the window's thread.
    const auto it = d->sheets.find(sheetName);
    // False for an unknown name or a sheet without a page control. True only means the change was
    // posted to the window thread.
    if (it == d->sheets.end() || !it->second.owner)
        return false;
    post([this, sheetName, visible] { showSheet(sheetName, visible); });
    return true;
}

void TRegsInfoForm::showSheet(const QString& sheetName, bool visible)
{
    const Impl::Sheet& s = d->sheets.at(sheetName);
    QTabWidget* tabs = s.owner;
    const bool shown = tabs->indexOf(s.widget) >= 0;
    // Already in the wanted state: nothing changes, so repeated calls are harmless.
    if (visible == shown)
        return;
    if (!visible) {
        tabs->removeTab(tabs->indexOf(s.widget));
        return;
    }
    // Its place: after the visible sheets that precede it in the fixed order.
    int index = 0;
    for (const QString& name : d->sheetOrder) {
        if (name == sheetName)
            break;
        const Impl::Sheet& other = d->sheets.at(name);
        if (other.owner == tabs && tabs->indexOf(other.widget) >= 0)
            ++index;
    }
    tabs->insertTab(index, s.widget, s.caption);
}

bool TRegsInfoForm::IsSheetVisible(const QString& sheetName) const
{
    const auto it = d->sheets.find(sheetName);
    return it != d->sheets.end() && it->second.owner && it->second.owner->indexOf(it->second.widget) >= 0;
}

void TRegsInfoForm::buildTabs()
{
    // Sheets first, in their fixed order.
    for (const SheetDef& s : kSheets) {
        Impl::Sheet sh;
        sh.tab = QString::fromLatin1(s.tab);
        sh.caption = QString::fromUtf8(s.caption);
        sh.parent = QString::fromLatin1(s.parent);
        QTabWidget* owner = nullptr;
        // A top-level sheet goes on CfgPageControl, a nested one on its parent's inner pages, and
        // any other on its tab's page control. A missing parent or tab leaves owner null and the
        // sheet out of every tab bar.
        if (!*s.tab)
            owner = CfgPageControl;
        else if (*s.parent)
            owner = d->sheets[sh.parent].inner;
        else
            owner = d->tabPages.value(sh.tab);
        sh.widget = new QWidget;
        sh.widget->setObjectName(QString::fromLatin1(s.name));
        auto* lay = new QVBoxLayout(sh.widget);
        lay->setContentsMargins(4, 4, 4, 4);
        for (const HeadingDef& h : kHeadings) {
            if (QLatin1String(s.name) == QLatin1String(h.sheet)) {
                auto* l = new QLabel(QString::fromUtf8(h.caption), sh.widget);
                l->setObjectName(QString::fromLatin1(h.name));
                lay->addWidget(l);
            }
        }
        if (*s.innerPages) {
            QWidget* holder = sh.widget;
            QBoxLayout* holderLayout = lay;
            if (*s.innerBox) {
                // The inner pages in a group box of their own, beside the
                // sheet's parameters.
                auto* box = new QGroupBox(QString::fromUtf8(s.innerBoxCaption), sh.widget);
                box->setObjectName(QString::fromLatin1(s.innerBox));
                sh.besideInner = new QHBoxLayout;
                lay->addLayout(sh.besideInner, 1);
                sh.besideInner->addWidget(box, 1);
                holder = box;
                holderLayout = new QVBoxLayout(box);
            }
            sh.inner = new QTabWidget(holder);
            sh.inner->setObjectName(QString::fromLatin1(s.innerPages));
            sh.inner->setUsesScrollButtons(true);
            holderLayout->addWidget(sh.inner, 1);
            if (!*s.tab) {
                // The letter after the first '(' of the caption: "1. Управление комплексом (C)"
                // registers its inner pages under "C".
                const QString letter = QString::fromUtf8(s.caption).section(QLatin1Char('('), 1).left(1);
                d->tabPages.insert(letter, sh.inner);
            }
        }
        if (owner)
            owner->addTab(sh.widget, sh.caption);
        sh.owner = owner;
        d->sheets[QString::fromLatin1(s.name)] = sh;
        d->sheetOrder.push_back(QString::fromLatin1(s.name));
    }
    // The time sheet is built by hand rather than from parameter rows.
    buildTimeTab(Sheet(QStringLiteral("TimeTabSheet")));

    // The parameter rows, as the settings groups give them.
    const std::vector<conf::FormRow>& rows = conf::FormRows();

    // Finds (or makes) the sheet of a row.
    auto sheetFor = [this](const conf::ParamSpec& r) -> QString {
        // The tab is the upper-cased first character of the row's tab. A sheet caption
        // "outer/inner" names a sheet inside the sheet captioned outer.
        const QString tab = QString::fromUtf8(r.tab ? r.tab : "").left(1).toUpper();
        const QString cap = QString::fromUtf8(r.sheet ? r.sheet : "");
        QString outer, inner = cap;
        if (cap.contains(QLatin1Char('/'))) {
            outer = cap.section(QLatin1Char('/'), 0, 0);
            inner = cap.section(QLatin1Char('/'), 1);
        }
        QString fallback;
        for (const QString& name : d->sheetOrder) {
            const Impl::Sheet& s = d->sheets[name];
            if (s.tab != tab || norm(s.caption) != norm(inner))
                continue;
            if (!outer.isEmpty() && (s.parent.isEmpty() || norm(d->sheets[s.parent].caption) != norm(outer)))
                continue;
            // A sheet that holds inner sheets is taken only when no plain sheet matches; the last
            // such match in order wins.
            if (s.inner)
                fallback = name;   // a sheet with inner sheets still takes its own rows
            else
                return name;
        }
        if (!fallback.isEmpty())
            return fallback;
        // An empty sheet caption goes to the first sheet of the tab in sheetOrder, for "C"
        // ComplexControl1TabSheet. When the tab has no sheet, a new one is made with an empty
        // caption.
        if (cap.isEmpty()) {
            // No sheet named: the first sheet of the tab.
            for (const QString& name : d->sheetOrder)
                if (d->sheets[name].tab == tab)
                    return name;
        }
        // An unknown sheet: add it to the tab's page control.
        QTabWidget* pages = d->tabPages.value(tab, nullptr);
        // A tab letter with no page control, such as "R" or an empty one, puts the new sheet on
        // the "M" tab.
        if (!pages)
            pages = d->tabPages.value(QStringLiteral("M"));
        Impl::Sheet sh;
        sh.tab = tab;
        sh.caption = inner;
        sh.widget = new QWidget;
        // Generated names count across all tabs: the first unknown sheet on tab C is
        // "SheetC1TabSheet".
        const QString name = QStringLiteral("Sheet%1%2TabSheet").arg(tab).arg(++d->autoSheets);
        sh.widget->setObjectName(name);
        new QVBoxLayout(sh.widget);
        pages->addTab(sh.widget, inner);
        sh.owner = pages;
        d->sheets[name] = sh;
        d->sheetOrder.push_back(name);
        return name;
    };

    // Group the rows by sheet and area (group box), keeping first appearance.
    struct Area {
        QString sheet;
        QString box;
        std::vector<conf::FormRow> rows;
    };
    std::vector<Area> areas;
    QSet<QString> seen;
    // Rows without a name are dropped silently. Rows sharing a sheet and box caption land in one
    // area even when they are far apart in FormRows, and areas keep the order of their first row.
    for (const conf::FormRow& fr : rows) {
        const conf::ParamSpec& r = *fr.param;
        const QString name = QString::fromUtf8(r.name ? r.name : "");
        if (name.isEmpty())
            continue;
        if (seen.contains(name)) {
            d->skipped << name;
            continue;
        }
        seen.insert(name);
        const QString sheet = sheetFor(r);
        const QString box = QString::fromUtf8(r.groupBox ? r.groupBox : "");
        Area* a = nullptr;
        for (Area& x : areas)
            if (x.sheet == sheet && x.box == box)
                a = &x;
        if (!a) {
            areas.push_back(Area{sheet, box, {}});
            a = &areas.back();
        }
        a->rows.push_back(fr);
    }

    // Each sheet's scroll area is made on first use, so a sheet that receives no rows gets none.
    auto contentOf = [this](const QString& sheetName) -> QVBoxLayout* {
        Impl::Sheet& s = d->sheets[sheetName];
        if (s.contentLayout)
            return s.contentLayout;
        auto* scroll = new QScrollArea;
        scroll->setObjectName(sheetName + QStringLiteral("Scroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        s.content = new QWidget;
        s.contentLayout = new QVBoxLayout(s.content);
        s.contentLayout->setContentsMargins(4, 4, 4, 4);
        scroll->setWidget(s.content);
        auto* lay = qobject_cast<QVBoxLayout*>(s.widget->layout());
        if (s.besideInner) {
            // Beside inner pages the parameters go to the left of their group box, without
            // stretch.
            s.besideInner->insertWidget(0, scroll, 0);
        } else {
            // Below the heading, above the inner pages.
            int at = 0;
            // The index moves past the leading heading labels only, so the parameters sit between
            // the headings and the inner pages. They stretch only when there are no inner pages to
            // take the room.
            while (at < lay->count() && lay->itemAt(at)->widget() && qobject_cast<QLabel*>(lay->itemAt(at)->widget()))
                ++at;
            lay->insertWidget(at, scroll, s.inner ? 0 : 1);
        }
        return s.contentLayout;
    };

    for (const Area& a : areas) {
        QVBoxLayout* content = contentOf(a.sheet);
        Impl::Sheet& sheet = d->sheets[a.sheet];
        QWidget* host = nullptr;
        int boxColumn = -1;
        if (a.box.isEmpty()) {
            host = new QWidget;
        } else {
            auto* gb = new QGroupBox(a.box);
            const GroupBoxName* named = groupBoxNamed(a.box);
            gb->setObjectName(named ? QString::fromLatin1(named->name)
                                    : a.sheet + QStringLiteral("GroupBox%1").arg(++d->autoBoxes));
            boxColumn = named ? named->column : -1;
            host = gb;
        }
        auto* grid = new QGridLayout(host);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(3);
        if (a.box.isEmpty())
            grid->setContentsMargins(0, 0, 0, 0);

        bool explicitCols = false;
        // One row with a column of its own switches the whole area to explicit placement.
        for (const conf::FormRow& r : a.rows)
            if (r.param->column >= 0)
                explicitCols = true;
        const int n = int(a.rows.size());
        // With more than 8 rows and no explicit columns, rows split at half: 11 rows give half 6,
        // so rows 0–5 go left and 6–10 right.
        const int half = (n + 1) / 2;
        // Two columns of rows, or a column beside others, leave a caption less room.
        const bool twoColumns = explicitCols || n > 8 || boxColumn >= 0 || sheet.besideInner;
        int nextRow[2] = {0, 0};
        for (int i = 0; i < n; ++i) {
            const conf::ParamSpec& r = *a.rows[std::size_t(i)].param;
            // A group not built yet shows its controls disabled: nothing
            // typed there would be checked or written.
            const bool live = a.rows[std::size_t(i)].live();
            QList<QWidget*> rowWidgets;
            int col = 0;
            if (explicitCols)
                col = r.column > 0 ? 1 : 0;
            else if (n > 8)
                col = i < half ? 0 : 1;
            const QString name = QString::fromUtf8(r.name);
            const QString caption = QString::fromUtf8(r.caption ? r.caption : "");
            // Each column keeps its own row counter, so the two columns fill from the top
            // independently.
            const int row = nextRow[col]++;
            // A left row uses grid columns 0–3 (enable box, caption, control, stretch) and a right
            // row columns 5–8; column 4 is the gap between them.
            const int c0 = col * 5;
            if (r.enableBox) {
                auto* eb = new QCheckBox(host);
                eb->setObjectName(name + QStringLiteral("EnableCheckBox"));
                // For a radio group the enable box aligns with its title rather than its middle.
                grid->addWidget(eb, row, c0, r.control() == conf::CtlKind::RadioGroup ? Qt::AlignTop : Qt::AlignVCenter);
                rowWidgets << eb;
            }
            QWidget* control = nullptr;
            switch (r.control()) {
            case conf::CtlKind::Edit: {
                auto* e = new QLineEdit(host);
                e->setObjectName(name + QStringLiteral("Edit"));
                e->setFixedWidth(100);
                e->setReadOnly(r.readOnly);
                control = e;
                break;
            }
            case conf::CtlKind::ComboBox: {
                auto* cb = new QComboBox(host);
                cb->setObjectName(name + QStringLiteral("ComboBox"));
                cb->addItems(splitItems(r.items));
                // No item is selected until a value is loaded.
                cb->setCurrentIndex(-1);
                cb->setSizeAdjustPolicy(QComboBox::AdjustToContents);
                cb->setMinimumWidth(100);
                control = cb;
                break;
            }
            case conf::CtlKind::RadioGroup: {
                auto* rg = new TRadioGroup(caption, host);
                rg->setObjectName(name + QStringLiteral("RadioGroup"));
                const QStringList items = splitItems(r.items);
                rg->setItems(items);
                // More than four choices are laid out in two columns.
                if (items.size() > 4)
                    rg->setColumns(2);
                grid->addWidget(rg, row, c0 + 1, 1, 3);
                rowWidgets << rg;
                break;
            }
            case conf::CtlKind::CheckBox: {
                auto* b = new QCheckBox(caption, host);
                b->setObjectName(name + QStringLiteral("CheckBox"));
                grid->addWidget(b, row, c0 + 1, 1, 3);
                rowWidgets << b;
                break;
            }
            case conf::CtlKind::None:
                break;
            }
            // Only edits and lists get a separate caption label; a radio group or check box shows
            // its caption itself.
            if (control) {
                // A caption wraps only when two columns leave it too little
                // room; it then keeps its tail together (see keptTail).
                const int roomy = fontMetrics().horizontalAdvance(caption) + 4;
                // Room is the caption's natural width plus 4, capped at 260 beside inner pages,
                // 320 with two columns, else 600. A 400-pixel caption in two columns gets 320,
                // wraps, and keeps its tail together.
                const int room = qMin(roomy, sheet.besideInner ? 260 : twoColumns ? 320 : 600);
                // The blanks a caption begins with indent it as a whole, so
                // that every line of a wrapped caption starts where its first
                // one does.
                qsizetype lead = 0;
                while (lead < caption.size() && caption[lead] == u' ')
                    ++lead;
                const QString words = caption.mid(lead);
                auto* l = new QLabel(room < roomy ? keptTail(words) : words, host);
                if (lead)
                    l->setIndent(l->fontMetrics().horizontalAdvance(caption.left(lead)));
                l->setObjectName(QString::fromStdString(r.LabelName()));
                if (r.labelFocus)
                    l->setBuddy(control);
                if (r.labelClicks)
                    l->installEventFilter(this);   // PZHLabelClick
                l->setWordWrap(true);
                l->setMinimumWidth(room);
                grid->addWidget(l, row, c0 + 1);
                grid->addWidget(control, row, c0 + 2, Qt::AlignLeft);
                rowWidgets << l << control;
            }
            if (!live) {
                for (QWidget* w : rowWidgets)
                    w->setEnabled(false);
            }
        }
        // Labels and controls stay together; the room left over goes after them.
        grid->setColumnStretch(3, 1);
        if (nextRow[1] > 0) {
            grid->setColumnMinimumWidth(4, 16);
            grid->setColumnStretch(8, 1);
        }
        // A full-width box closes any open pair of columns and goes straight under the previous
        // content.
        if (boxColumn < 0) {
            sheet.boxColumns[0] = sheet.boxColumns[1] = nullptr;
            content->addWidget(host);
            continue;
        }
        // Group boxes side by side: one pair of columns for a run of them.
        if (!sheet.boxColumns[0]) {
            auto* pair = new QHBoxLayout;
            for (QVBoxLayout*& c : sheet.boxColumns) {
                c = new QVBoxLayout;
                pair->addLayout(c, 1);
            }
            content->addLayout(pair);
        }
        sheet.boxColumns[boxColumn]->addWidget(host);
    }
    for (auto& [name, s] : d->sheets) {
        for (QVBoxLayout* c : s.boxColumns)
            if (c)
                c->addStretch(1);
        if (s.contentLayout)
            s.contentLayout->addStretch(1);
        // Parameters beside inner pages take no more room than they need.
        if (s.besideInner && s.content)
            s.content->parentWidget()->parentWidget()->setMaximumWidth(s.content->minimumSizeHint().width() + 8);
    }
}

void TRegsInfoForm::buildTimeTab(QWidget* sheet)
{
    // The layout is the one buildTabs gave the sheet; the time sheet has no heading above it.
    auto* lay = qobject_cast<QVBoxLayout*>(sheet->layout());
    auto label = [](const char* name, const char* text, QWidget* parent) {
        auto* l = new QLabel(QString::fromUtf8(text), parent);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto combo = [](const char* name, const QStringList& items, QWidget* parent) {
        auto* c = new QComboBox(parent);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(items);
        c->setCurrentIndex(-1);
        c->setMinimumWidth(90);
        return c;
    };
    auto radio = [](const char* name, const char* caption, const QStringList& items, QWidget* parent) {
        auto* r = new TRadioGroup(QString::fromUtf8(caption), parent);
        r->setObjectName(QString::fromLatin1(name));
        r->setItems(items);
        return r;
    };

    // Group R: contract hour and the use of summer time.
    auto* rRow = new QHBoxLayout;
    auto* rcLabel = label("RCLabel", "Контрактный час:", sheet);
    auto* rc = combo("RCComboBox", numbers(0, 23), sheet);
    rcLabel->setBuddy(rc);
    rRow->addWidget(rcLabel);
    rRow->addWidget(rc);
    rRow->addSpacing(24);
    rRow->addWidget(radio("RERadioGroup", "Переход на летнее время:", {"Не использовать", "Использовать"}, sheet));
    rRow->addStretch(1);
    lay->addLayout(rRow);

    // The two switch rules.
    auto* seasons = new QHBoxLayout;
    struct Season {
        const char* box;
        const char* boxCaption;
        const char* prefix;   // "RS" / "RW"
        const char* tag;      // "Summer" / "Winter"
        QStringList months;
        const char* dayType0;
    };
    // The prefix names the month and hour controls, while the tag names the rest. seasonOf depends
    // on tag-based names such as "SummerDayTypeRadioGroup".
    const Season defs[2] = {
        {"SummerTimeGroupBox", "Переход на летнее время:", "RS", "Summer", {"февраль", "март", "апрель", "май"}, "Число месяца"},
        {"WinterTimeGroupBox", "Переход на зимнее время:", "RW", "Winter", {"сентябрь", "октябрь", "ноябрь"}, "Число"},
    };
    for (const Season& s : defs) {
        const QString tag = QString::fromLatin1(s.tag);
        const QString pre = QString::fromLatin1(s.prefix);
        auto* gb = new QGroupBox(QString::fromUtf8(s.boxCaption), sheet);
        gb->setObjectName(QString::fromLatin1(s.box));
        auto* g = new QGridLayout(gb);
        // The names are built as Latin-1 byte arrays; each one is used within the same full
        // expression, while it exists.
        auto name = [](const QString& a, const char* b) { return (a + QLatin1String(b)).toLatin1(); };

        auto* mLabel = label(name(pre, "MLabel").constData(), "Месяц перехода:", gb);
        auto* month = combo(name(pre, "MComboBox").constData(), s.months, gb);
        mLabel->setBuddy(month);
        g->addWidget(mLabel, 0, 0);
        g->addWidget(month, 0, 1);

        auto* dayType = radio(name(tag, "DayTypeRadioGroup").constData(), "Задание дня перехода :",
                              {QString::fromUtf8(s.dayType0), "День недели месяца"}, gb);
        g->addWidget(dayType, 1, 0, 1, 2);

        auto* dateBox = new QGroupBox(QStringLiteral("Переход по числу месяца:"), gb);
        dateBox->setObjectName(QString::fromLatin1(name(tag, "DateGroupBox")));
        auto* dg = new QHBoxLayout(dateBox);
        auto* dateLabel = label(name(tag, "DateLabel").constData(), "Число перехода:", dateBox);
        auto* day = combo(name(tag, "DayComboBox").constData(), numbers(1, 31), dateBox);
        dateLabel->setBuddy(day);
        dg->addWidget(dateLabel);
        dg->addWidget(day);
        dg->addStretch(1);
        g->addWidget(dateBox, 2, 0, 1, 2);

        auto* weekType = radio(name(tag, "WeekDayTypeRadioGroup").constData(), "По дню недели:",
                               {"Первое", "Последнее"}, gb);
        weekType->setColumns(2);
        auto* weekRow = new QHBoxLayout;
        // The spelling "WeakDayComboBox" must stay as is: seasonOf and both handlers look it up
        // under this name.
        auto* weekday = combo(name(tag, "WeakDayComboBox").constData(), kWeekdays, gb);
        auto* dayLabel = label(name(tag, "DayLabel").constData(), "месяца", gb);
        weekRow->addWidget(weekType);
        weekRow->addWidget(weekday);
        weekRow->addWidget(dayLabel);
        weekRow->addStretch(1);
        g->addLayout(weekRow, 3, 0, 1, 2);

        auto* tLabel = label(name(pre, "TLabel").constData(), "Час перехода:", gb);
        auto* t = combo(name(pre, "TComboBox").constData(), numbers(0, 23), gb);
        tLabel->setBuddy(t);
        auto* nLabel = label(name(pre, "NLabel").constData(), "Час после перехода:", gb);
        auto* n = combo(name(pre, "NComboBox").constData(), numbers(0, 23), gb);
        nLabel->setBuddy(n);
        g->addWidget(tLabel, 4, 0);
        g->addWidget(t, 4, 1);
        g->addWidget(nLabel, 5, 0);
        g->addWidget(n, 5, 1);
        g->setColumnStretch(2, 1);
        seasons->addWidget(gb);

        // Each connection passes its own widget as sender, so one handler serves both seasons and
        // tells them apart by name.
        connect(dayType, &TRadioGroup::itemIndexChanged, this, [this, dayType] { SummerDayTypeRadioGroupClick(dayType); });
        connect(weekday, &QComboBox::currentIndexChanged, this, [this, weekday] { SummerWeakDayComboBoxChange(weekday); });
        // The date part or the weekday part starts enabled to match the group's current index.
        SummerDayTypeRadioGroupClick(dayType);
    }
    lay->addLayout(seasons);

    // The clock.
    auto* dt = new QGroupBox(QStringLiteral("     Дата и время:"), sheet);
    dt->setObjectName(QStringLiteral("DateTimeGroupBox"));
    auto* dg = new QGridLayout(dt);
    dg->setContentsMargins(9, 16, 9, 9);
    auto* check = new QCheckBox(dt);
    check->setObjectName(QStringLiteral("DateTimeCheckBox"));
    check->setGeometry(6, 0, 18, 18);
    struct Field {
        const char* label;
        const char* text;
        const char* edit;
    };
    const Field fields[] = {{"HourLabel", "Часы:", "HourEdit"},     {"MinuteLabel", "Минуты:", "MinuteEdit"},
                            {"SecLabel", "Секунды:", "SecEdit"},    {"DayLabel", "День:", "DayEdit"},
                            {"MonthLabel", "Месяц:", "MonthComboBox"}, {"YearLabel", "Год:", "YearEdit"}};
    int col = 0;
    for (const Field& f : fields) {
        auto* l = label(f.label, f.text, dt);
        QWidget* w;
        if (QLatin1String(f.edit) == QLatin1String("MonthComboBox")) {
            w = combo("MonthComboBox",
                      {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль", "Август", "Сентябрь",
                       "Октябрь", "Ноябрь", "Декабрь"},
                      dt);
        } else {
            auto* e = new QLineEdit(dt);
            e->setObjectName(QString::fromLatin1(f.edit));
            // The year edit is wider than the two-digit fields.
            e->setFixedWidth(QLatin1String(f.edit) == QLatin1String("YearEdit") ? 60 : 40);
            w = e;
        }
        l->setBuddy(w);
        dg->addWidget(l, 0, col++);
        dg->addWidget(w, 0, col++);
    }
    dg->setColumnStretch(col, 1);
    lay->addWidget(dt);
    // Raised after the grid is filled so that it stays on top of the group box's other children.
    check->raise();
    connect(check, &QCheckBox::toggled, this, [this] { DateTimeCheckBoxClick(); });
    // Called once so the clock fields start disabled while the box is unticked.
    DateTimeCheckBoxClick();
    lay->addStretch(1);
}

void TRegsInfoForm::SummerDayTypeRadioGroupClick(QObject* sender)
{
    const QString tag = seasonOf(sender, QLatin1String("DayTypeRadioGroup"));
    if (tag.isEmpty())
        return;
    auto* group = qobject_cast<TRadioGroup*>(sender);
    // Index 0 means by date. Any other index, or a sender that is not a radio group, enables the
    // weekday controls instead.
    const bool byDate = group && group->itemIndex() == 0;
    for (const char* w : {"DateGroupBox", "DateLabel", "DayComboBox"})
        if (auto* x = findChild<QWidget*>(tag + QLatin1String(w)))
            x->setEnabled(byDate);
    for (const char* w : {"WeekDayTypeRadioGroup", "WeakDayComboBox", "DayLabel"})
        if (auto* x = findChild<QWidget*>(tag + QLatin1String(w)))
            x->setEnabled(!byDate);
}

void TRegsInfoForm::SummerWeakDayComboBoxChange(QObject* sender)
{
    const QString tag = seasonOf(sender, QLatin1String("WeakDayComboBox"));
    if (tag.isEmpty())
        return;
    auto* box = qobject_cast<QComboBox*>(sender);
    auto* choice = findChild<TRadioGroup*>(tag + QStringLiteral("WeekDayTypeRadioGroup"));
    // Either widget missing: the item texts stay as they are.
    if (!box || !choice)
        return;
    const int i = box->currentIndex();
    QString first, last;
    // The item texts follow the grammatical gender of the chosen day: Sunday (0) neuter, Monday,
    // Tuesday and Thursday (1, 2, 4) masculine, the others feminine. No selection (-1) takes the
    // feminine forms.
    if (i == 0) {
        first = QStringLiteral("Первое");
        last = QStringLiteral("Последнее");
    } else if (i == 1 || i == 2 || i == 4) {
        first = QStringLiteral("Первый");
        last = QStringLiteral("Последний");
    } else {
        first = QStringLiteral("Первая");
        last = QStringLiteral("Последняя");
    }
    choice->setItemText(0, first);
    choice->setItemText(1, last);
}

void TRegsInfoForm::DateTimeCheckBoxClick()
{
    auto* check = findChild<QCheckBox*>(QStringLiteral("DateTimeCheckBox"));
    const bool on = check && check->isChecked();
    for (const char* n : {"HourLabel", "HourEdit", "MinuteLabel", "MinuteEdit", "SecLabel", "SecEdit", "DayLabel",
                          "DayEdit", "YearLabel", "YearEdit", "MonthLabel", "MonthComboBox"}) {
        auto* w = findChild<QWidget*>(QString::fromLatin1(n));
        // Only widgets whose parent is DateTimeGroupBox are touched, so a same-named control
        // elsewhere on the form keeps its state.
        if (w && w->parentWidget() && w->parentWidget()->objectName() == QLatin1String("DateTimeGroupBox"))
            w->setEnabled(on);
    }
}

void TRegsInfoForm::PZHLabelClick(QObject* sender) { FocusLabelBuddy(sender); }

bool TRegsInfoForm::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed only on captions marked for clicks. A mouse release moves focus to
    // the label's buddy, and the event still passes on.
    if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QLabel*>(watched))
        PZHLabelClick(watched);
    return QDialog::eventFilter(watched, event);
}

void TRegsInfoForm::FitToWorkArea(const QRect& workArea)
{
    const int w = width();
    const int h = height();
    const int W = workArea.width();
    const int H = workArea.height();
    // 2.0 stands for "fits": with one side too large, the smaller ratio always comes from that
    // side.
    float wr = 2.0f, hr = 2.0f;
    bool tooWide = false, tooHigh = false;
    if (W < w) {
        tooWide = true;
        wr = float(W) / float(w);
    }
    if (H < h) {
        tooHigh = true;
        hr = float(H) / float(h);
    }
    const bool scaled = tooWide || tooHigh;
    if (scaled) {
        // The window shrinks by the smaller ratio on both sides. For 1004×677 in 800×600: wr
        // 0.797, hr 0.886, so s = 800/1004 and the size becomes 800×539.
        const float s = wr >= hr ? float(H) / float(h) : float(W) / float(w);
        // The sheets scroll, so shrinking the window keeps every control usable.
        resize(qMax(1, int(w * s)), qMax(1, int(h * s)));
    }
    // A shrunk window is put at the top, one that fits is centred vertically; both are centred
    // horizontally.
    const int top = scaled ? 0 : qMax(0, (H - height()) / 2);
    const int left = qMax(0, (W - width()) / 2);
    move(left, top);
}

void TRegsInfoForm::FormCreate(const QString& programDir)
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        FitToWorkArea(screen->availableGeometry());
    QString dir = programDir;
    // A separator is added only when missing, so "C:\prog" and "C:\prog\" lead to the same
    // folders. An empty programDir gives paths relative to the current folder.
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    const QString config = dir + QStringLiteral("Config/");
    ProtocolDir = dir + QStringLiteral("Protocol/");
    // Both folders are created if missing, and the save dialog opens in the Config folder.
    QDir().mkdir(config);
    QDir().mkdir(ProtocolDir);
    SaveDialog1->setDirectory(config);
}

} // namespace conf
