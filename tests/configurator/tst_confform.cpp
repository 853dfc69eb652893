// The settings form generated from the tables, against the parameter
// registry: every registered item finds its control, every table row names a
// registered parameter of the same kind, the sheets, time tab, fitting and
// screenshots of the five top tabs.
#include "boxcheck.h"
#include "allparams.h"
#include "itembindings.h"
#include "sessionrig.h"
#include "testwait.h"
#include "commands.h"
#include "grouptable.h"
#include "messagegates.h"
#include "msgservice.h"
#include "parsers.h"
#include "radiogroup.h"
#include "regsinfoform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <map>
#include <memory>
#include <set>

using namespace conf;

namespace {

const char* suffix(ParamKind k)
{
    switch (k) {
    case KindIntEdit:
    case KindFloat: return "Edit";
    case KindIntCombobox: return "ComboBox";
    case KindIntRadiogroup: return "RadioGroup";
    case KindIntCheckbox: return "CheckBox";
    }
    return "";
}

// The control a parameter's row puts on the form, by class of its widget.
bool controlMatches(conf::CtlKind c, QWidget* w)
{
    switch (c) {
    case conf::CtlKind::Edit: return qobject_cast<QLineEdit*>(w);
    case conf::CtlKind::ComboBox: return qobject_cast<QComboBox*>(w);
    case conf::CtlKind::RadioGroup: return qobject_cast<TRadioGroup*>(w);
    case conf::CtlKind::CheckBox: return qobject_cast<QCheckBox*>(w) && !w->objectName().endsWith("EnableCheckBox");
    case conf::CtlKind::None: return w == nullptr;
    }
    return false;
}

// The top tab sheet a control sits on.
QString topTabOf(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        const QString n = w->objectName();
        if (n == "ComplexControlTabSheet") return "C";
        if (n == "TechServiceTabSheet") return "S";
        if (n == "ConfigurationTabSheet") return "M";
        if (n == "GenMontagTabSheet") return "P";
        if (n == "TimeTabSheet") return "R";
    }
    return QString();
}

// Picks tab `index` of `tabs` as an operator does: clicks the tab bar's
// arrows until the tab is in view, then clicks the tab. False when the tab
// cannot be reached.
bool pickWithMouse(QTabWidget* tabs, int index)
{
    QTabBar* bar = tabs->tabBar();
    for (int step = 0; step < 40; ++step) {
        QCoreApplication::processEvents();
        // The part of the bar that the arrows leave free.
        QRect view = bar->rect();
        QToolButton* left = nullptr;
        QToolButton* right = nullptr;
        for (QToolButton* b : bar->findChildren<QToolButton*>()) {
            if (!b->isVisible())
                continue;
            if (b->arrowType() == Qt::LeftArrow)
                left = b;
            else if (b->arrowType() == Qt::RightArrow)
                right = b;
            if (b->geometry().left() > view.width() / 2)
                view.setRight(std::min(view.right(), b->geometry().left() - 1));
        }
        const QRect r = bar->tabRect(index);
        if (r.isValid() && view.contains(r)) {
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, r.center());
            QCoreApplication::processEvents();
            return tabs->currentIndex() == index;
        }
        QToolButton* arrow = r.left() < view.left() ? left : right;
        if (!arrow || !arrow->isEnabled())
            return false;
        QTest::mouseClick(arrow, Qt::LeftButton);
    }
    return false;
}

// The labels that take the form's shared click handler (a click focuses the
// label's control), and the labels that name no control.
const std::set<std::string> kClickingLabels = {
    "COD", "COI", "COC", "CPF", "CPI", "CHH", "CHL", "MPU", "MPD", "MPP", "MPS", "MPQ", "MPR", "MPH", "MPL",
    "MPT", "MPV", "MPJ", "SCD", "SCV", "SCM", "SCX", "SCL", "SCI", "SCK", "SCO", "SFP", "SFA", "SFS", "SFT",
    "SFU", "SFB", "SFD", "SFJ", "SID", "SIP", "SIA", "SIS", "SIL", "SIT", "SIZ", "SIB", "SIH", "SIE", "SIR",
    "SIM", "SII", "SIJ", "MUS", "MUR", "MUI", "MUD", "MUG", "MST", "MCP1", "MCX1", "MCS1", "MMA", "MMS", "MMD",
    "MHCI", "MHCD", "MHCG", "MHMT", "MHMS", "MHMP", "MHMI", "MRA", "MRB", "MRC", "MRD", "MRH", "MRF", "MRG",
    "MRE", "MRI", "MDA", "MDB", "MDC", "MDD", "PMD", "PMH", "POH", "POL", "PZH", "PZA", "PZU", "PZL", "PZY",
    "PZE", "PZQ"};
const std::set<std::string> kNoFocusControl = {"PMH", "MHCR", "MHFR", "MCN1", "MCN2", "MCN3", "MCN4"};

// The name of a parameter's label: its row's (PQVLabel1), else name + "Label".
QString labelOf(const std::string& name)
{
    const conf::GroupSpec* g = conf::GroupOfParam(name);
    const conf::ParamSpec* p = g ? g->Param(name) : nullptr;
    return QString::fromStdString(p ? p->LabelName() : name + "Label");
}


// Brings the tab sheets that hold `w` to the front, outermost first.
void bringToFront(QWidget* w, QWidget* top)
{
    QList<QWidget*> chain;
    for (QWidget* x = w; x && x != top; x = x->parentWidget())
        chain.prepend(x);
    for (QWidget* x : chain)
        if (auto* stack = qobject_cast<QStackedWidget*>(x->parentWidget()))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(x);
}

} // namespace

class TstConfForm : public QObject, public SessionCases {
    Q_OBJECT
    // One form for every case (each case binds its session's items to it).
    WindowCalls formCalls;
    std::unique_ptr<TRegsInfoForm> form;
    std::vector<MsgRequest> buildMessages;

    void setReply(const std::string& r) { session().exchange.reply = QByteArray::fromStdString(r).left(kMaxReply); }

private slots:
    void init()
    {
        beginCase();
        // The session's items are bound to the form's controls.
        session().form = form.get();
        session().itemMaker = BoundItemMaker(form.get(), &calls());
    }
    void cleanup() { endCase(); }
    void initTestCase();
    void registryTotals();
    void registryLookups();
    void everyItemFindsItsControl();
    void tableRowsMatchRegistry();
    void sheetsAndButtons();
    void timeTab();
    void errorLabelAndFocus();
    void loadShowsInControls();
    void fitting();
    void folders();
    void screenshots();
    void captionsKeepTheirTails();
    void hiddenSheetsLeaveTheRestReachable();
    void labelClicks();
    void layoutOfTabsMAndP();
    void cleanupTestCase();
};

void TstConfForm::initTestCase()
{
    MessageService::setResponder([](const MsgRequest&) { return int(QMessageBox::Ok); });
    MessageService::clearHistory();
    form = std::make_unique<TRegsInfoForm>(nullptr, &formCalls);
    Session s;
    s.form = form.get();
    s.itemMaker = BoundItemMaker(form.get());
    AllParamsClass& p = s.Params();
    QCOMPARE(&s.Params(), &p);   // built once
    buildMessages = MessageService::history();
}

void TstConfForm::cleanupTestCase()
{
    MessageService::clearResponder();
}

void TstConfForm::registryTotals()
{
    QStringList errors;
    for (const auto& m : buildMessages)
        errors << m.title + ": " + m.text;
    QVERIFY2(errors.isEmpty(), qPrintable("controls missing on the form:\n" + errors.join('\n')));

    // The registry holds exactly the parameters of the settings groups, each
    // once, each item made as its group's row says.
    std::size_t inGroups = 0;
    for (const conf::GroupSpec* g : conf::SettingsGroups())
        inGroups += g->params.size();
    const auto& defs = AllParamsClass::ParamDefinitions();
    QCOMPARE(defs.size(), inGroups);
    const AllParamsClass& p = session().Params();
    QCOMPARE(p.Names().size(), inGroups);
    std::set<std::string> unique(p.Names().begin(), p.Names().end());
    QCOMPARE(unique.size(), inGroups);

    int withBox = 0, boxOnForm = 0;
    for (const ParamDef& d : defs) {
        const conf::GroupSpec* g = conf::GroupOfParam(d.name);
        QVERIFY2(g, d.name.c_str());
        const conf::ParamSpec* spec = g->Param(d.name);
        QVERIFY2(spec && spec->kind == d.kind && spec->b == d.b && spec->enableBox == d.enableBox
                     && spec->onlyIfChanged == d.onlyIfChanged && spec->hasControl == d.hasControl,
                 d.name.c_str());
        withBox += d.enableBox ? 1 : 0;
        BaseElementItem* it = p.Find(d.name);
        QVERIFY2(it, d.name.c_str());
        QCOMPARE(it->Kind(), d.kind);
        QCOMPARE(it->OnlyIfChanged(), d.onlyIfChanged);
        QVERIFY2((EnableCheckBoxOf(it) != nullptr) == d.enableBox, d.name.c_str());
        boxOnForm += EnableCheckBoxOf(it) ? 1 : 0;
        if (auto* i = dynamic_cast<ItemInt*>(it)) {
            QCOMPARE(i->offset, d.kind == KindIntEdit ? 0 : d.b);
            QVERIFY(i->IsEmpty());   // never loaded: no value
        } else if (auto* f = dynamic_cast<ItemFloat*>(it)) {
            QCOMPARE(f->decimals, d.b);
            QVERIFY(f->IsEmpty());
            QCOMPARE(f->FileLine(), std::string());
        }
    }
    QCOMPARE(boxOnForm, withBox);
}

void TstConfForm::registryLookups()
{
    AllParamsClass& p = session().Params();
    auto* mpq = p.Get<ItemIntEdit>("MPQ");
    QVERIFY(mpq && mpq->OnlyIfChanged() && EnableCheckBoxOf(mpq));
    auto* mfi = p.Get<ItemIntCombobox>("MFI3");
    QVERIFY(mfi);
    QCOMPARE(mfi->offset, 1);
    auto* pzq = p.Get<ItemIntCombobox>("PZQ");
    QVERIFY(pzq);
    QCOMPARE(pzq->offset, -1);
    auto* mcp = p.Get<ItemFloat>("MCP2");
    QVERIFY(mcp);
    QCOMPARE(mcp->decimals, 6);
    // No lookup adds a name: a second lookup finds nothing again, and a name
    // that must be registered throws.
    const std::size_t names = p.Names().size();
    QCOMPARE(p.Find("NOSUCH"), nullptr);
    QCOMPARE(p.Find("NOSUCH"), nullptr);
    QVERIFY(!p.Contains("NOSUCH"));
    QCOMPARE(p.Names().size(), names);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, p.At("NOSUCH"));
    QCOMPARE(p.Find("NOSUCH2"), nullptr);
    QCOMPARE(ControlOf(p.At("PZT")), nullptr);
    QCOMPARE(QString::fromStdString(p.At("MFA1")->ProtocolKey()), QString("\\\\\\\\\\MFC1A"));
    QCOMPARE(QString::fromStdString(p.At("PQV")->ProtocolKey()), QString("\\\\\\\\\\PQV"));
}

void TstConfForm::everyItemFindsItsControl()
{
    const AllParamsClass& p = session().Params();
    QStringList missing;
    for (const ParamDef& d : AllParamsClass::ParamDefinitions()) {
        BaseElementItem* it = p.Find(d.name);
        if (!it) {
            missing << QString::fromStdString(d.name) + " (no item)";
            continue;
        }
        QWidget* c = ControlOf(it);
        if (!d.hasControl) {
            QCOMPARE(c, nullptr);
            continue;
        }
        const QString expected = QString::fromStdString(d.name) + suffix(d.kind);
        if (!c || c->objectName() != expected || !form->isAncestorOf(c)) {
            missing << expected;
            continue;
        }
        if (d.kind == KindIntEdit || d.kind == KindFloat || d.kind == KindIntCombobox) {
            // Every label names its control as focus control, but these.
            auto* l = form->findChild<QLabel*>(labelOf(d.name));
            if (!l || l->buddy() != (kNoFocusControl.count(d.name) ? nullptr : c))
                missing << labelOf(d.name);
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable("controls not found: " + missing.join(", ")));
}

void TstConfForm::tableRowsMatchRegistry()
{
    std::map<std::string, const ParamDef*> defs;
    for (const ParamDef& d : AllParamsClass::ParamDefinitions())
        defs[d.name] = &d;

    QStringList problems;
    std::set<std::string> rowNames;
    for (const conf::FormRow& fr : conf::FormRows()) {
        const conf::ParamSpec& r = *fr.param;
        const std::string name = r.name;
        if (!rowNames.insert(name).second) {
            problems << QString::fromStdString(name) + ": two rows";
            continue;
        }
        const auto it = defs.find(name);
        if (it == defs.end()) {
            problems << QString::fromStdString(name) + ": not registered";
            continue;
        }
        // The generated control is of the row's kind, with the enable box
        // the row asks for, on the tab the row names; a group not built yet
        // has its row disabled.
        QWidget* c = ControlOf(session().Params().Find(name));
        if (!controlMatches(r.control(), c))
            problems << QString::fromStdString(name) + ": control kind differs";
        if ((EnableCheckBoxOf(session().Params().Find(name)) != nullptr) != r.enableBox)
            problems << QString::fromStdString(name) + ": enable box differs";
        if (c && topTabOf(c) != QString::fromUtf8(r.tab))
            problems << QString::fromStdString(name) + ": on tab " + topTabOf(c);
        if (c && c->isEnabled() != fr.live())
            problems << QString::fromStdString(name) + (fr.live() ? ": disabled" : ": live before its group is built");
        if (QCheckBox* box = EnableCheckBoxOf(session().Params().Find(name)); box && box->isEnabled() != fr.live())
            problems << QString::fromStdString(name) + ": enable box differs in life";
        if (auto* l = form->findChild<QLabel*>(labelOf(name)); l && l->isEnabled() != fr.live())
            problems << QString::fromStdString(name) + ": label differs in life";
    }
    // Every registered name has a row; the time tab's RC and RE are hand-made.
    QStringList noRow;
    for (const auto& [name, d] : defs)
        if (!rowNames.count(name) && name != "RC" && name != "RE")
            noRow << QString::fromStdString(name);
    QVERIFY2(noRow.isEmpty(), qPrintable("registered but in no form table: " + noRow.join(", ")));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    QVERIFY2(form->SkippedRows().isEmpty(), qPrintable("skipped rows: " + form->SkippedRows().join(", ")));
    QCOMPARE(topTabOf(ControlOf(session().Params().Find("RC"))), QString("R"));
    QCOMPARE(topTabOf(ControlOf(session().Params().Find("RE"))), QString("R"));
    // Built groups are live: C's modes and MX's permissions; a group without
    // roles yet is not.
    QVERIFY(ControlOf(session().Params().Find("CS"))->isEnabled());
    QVERIFY(ControlOf(session().Params().Find("MXL"))->isEnabled());
    QVERIFY(ControlOf(session().Params().Find("PP"))->isEnabled());
    QVERIFY(!conf::FindGroupSpec("MR")->Built());
    QVERIFY(!ControlOf(session().Params().Find("MRA"))->isEnabled());
}

void TstConfForm::sheetsAndButtons()
{
    QCOMPARE(form->windowTitle(), QString("Конфигурация устройства"));
    QCOMPARE(form->CfgPageControl->count(), 5);
    const QStringList tops = {"1. Управление комплексом (C)", "2. Техобслуживание (S)", "3. Конфигурирование (M)",
                              "4. ГЕНМОНТАЖ (P)", "5. Время (R)"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(form->CfgPageControl->tabText(i), tops[i]);
    QCOMPARE(form->CfgPageControl->currentIndex(), 0);
    for (const char* n : {"ComplexControl1TabSheet", "OdorParams1TabSheet", "PoluavtomatParams1TabSheet",
                          "PodogrevParamsTabSheet", "ParamsUrovnemerTabSheet", "ParRegDavlTankTabSheet",
                          "ControlParamsTabSheet", "NastrNapolnMernTrubkiTabSheet", "DozatorSettingsTabSheet",
                          "RazreshFunTabSheet", "ParamsOprosRashodTabSheet", "Line1TabSheet", "Line6TabSheet",
                          "ParamsImpRashodTabSheet", "Rashodomer1TabSheet", "TabSheet4", "SAUParamsTabSheet",
                          "HARTParamsTabSheet", "MRZaprCyclogrammaTabSheet", "MDDropperTabSheet", "GeometryTabSheet",
                          "GeometryWorkingTankTabSheet", "PodklDozatoraTabSheet", "SostavBlockZaptTabSheet",
                          "PodklRegulatorTabSheet", "OtherPodklTabSheet"}) {
        QVERIFY2(form->findChild<QWidget*>(n), n);
        QVERIFY2(form->IsSheetVisible(n), n);
    }
    for (const char* n : {"ComplexControlParamsPageControl", "PageControl2", "RashodomerParamsPageControl",
                          "GeometryMernTrubPageControl"})
        QVERIFY2(form->findChild<QTabWidget*>(n), n);
    // Controls sit on the sheets the workflows hide or select by name.
    const std::pair<const char*, const char*> placed[] = {
        {"MRAEdit", "MRZaprCyclogrammaTabSheet"},  {"MDERadioGroup", "MDDropperTabSheet"},
        {"POHEdit", "GeometryWorkingTankTabSheet"}, {"SRLEdit", "GeometryWorkingTankTabSheet"},
        {"PEACheckBox", "SostavBlockZaptTabSheet"}, {"PRDRadioGroup", "SostavBlockZaptTabSheet"},
        {"MFA3Edit", "Line3TabSheet"},              {"MCP2Edit", "TabSheet2"},
        {"MCZ1RadioGroup", "Rashodomer1TabSheet"},  {"MHTTEdit", "OprosHart2TabSheet"},
        {"MHFRComboBox", "TabSheet1"},        {"CODEdit", "OdorParams1TabSheet"},
        {"SSHEdit", "ParamsUrovnemerTabSheet"},     {"MPQEdit", "ParRegDavlTankTabSheet"},
        {"SCDEdit", "ControlParamsTabSheet"},       {"SFJEdit", "NastrNapolnMernTrubkiTabSheet"},
        {"PPEdit", "ComplexControl1TabSheet"},      {"RCComboBox", "TimeTabSheet"},
    };
    for (const auto& [control, sheet] : placed) {
        QWidget* c = form->findChild<QWidget*>(control);
        QVERIFY2(c, control);
        QVERIFY2(form->Sheet(sheet) && form->Sheet(sheet)->isAncestorOf(c), control);
    }
    QVERIFY(form->SetSheetVisible("MDDropperTabSheet", false));
    QVERIFY(!form->IsSheetVisible("MDDropperTabSheet"));
    QVERIFY(form->SetSheetVisible("MDDropperTabSheet", true));
    QVERIFY(!form->SetSheetVisible("NoSuchTabSheet", false));

    QVERIFY(form->findChild<QLineEdit*>("PPEdit")->isReadOnly());
    // The label of the minimum-pressure switch's input has a name of its own.
    QVERIFY(!form->findChild<QLabel*>("PQVLabel"));
    QCOMPARE(form->findChild<QLabel*>("PQVLabel1")->buddy(), form->findChild<QWidget*>("PQVComboBox"));
    QCOMPARE(form->findChild<QLabel*>("PQVLabel1")->text(), QString("Номер входа :"));
    // The profile's box leaves room for its enable box before the caption.
    auto* profileBox = form->findChild<QGroupBox*>("ProfileGroupBox");
    QVERIFY(profileBox && profileBox->isAncestorOf(form->findChild<QLineEdit*>("PPEdit")));
    QCOMPARE(profileBox->title(), QString("    Профиль :"));
    QCOMPARE(form->findChild<QLabel*>("ControlParamsLabel")->text(), QString("Параметры контроля и калибровки:"));
    QVERIFY(form->findChild<QWidget*>("UrovnemerSignalLevelGroupBox"));

    const std::pair<const char*, const char*> buttons[] = {{"SaveOnlyChangesBitBtn", "Записать изменения"},
                                                           {"SendToDeviceAllBitBtn", "Записать всё"},
                                                           {"SaveToFileBitBtn", "Сохранить файл конфигурации"},
                                                           {"CancelBitBtn", "Отмена"}};
    for (const auto& [name, text] : buttons) {
        auto* b = form->findChild<QPushButton*>(name);
        QVERIFY2(b, name);
        QCOMPARE(b->text(), QString(text));
    }
    QVERIFY(!form->ErrorLabel->isVisibleTo(form.get()));

    // The buttons are carried out by the command that shows the form: without
    // a port the probe says so; saving goes on to the save dialog (answered
    // with Cancel here), writing stops at the probe.
    int chosen = 0;
    QFileDialog* offered = nullptr;
    int chosenAfterSave = -1;
    gate().setFileDialogs(nullptr, form->SaveDialog1);
    gate().setFileChooser([&](QFileDialog* d) -> QString {
        offered = d;
        ++chosen;
        return QString();
    });
    MessageService::clearHistory();
    const vaxtest::ExpectBoxes boxes {{"COM-порт не выбран!"}};
    DialogScript script(form.get(), {[&] {
        form->SaveToFileBitBtn->click();
        VAX_WAIT(form->WaitsForAction(), QStringLiteral("the end of the save button"));
        chosenAfterSave = chosen;
        form->SendToDeviceAllBitBtn->click();
        VAX_WAIT(form->WaitsForAction(), QStringLiteral("the end of the write button"));
        form->reject();
    }});
    QVERIFY(OffWindowThread([&] { RunSettingsDialog(session()); }));
    QCOMPARE(script.shown, 1);
    QCOMPARE(chosenAfterSave, 1);
    QCOMPARE(chosen, 1);
    QCOMPARE(offered, form->SaveDialog1);
    QStringList texts;
    for (const auto& m : MessageService::history())
        texts << m.text;
    QCOMPARE(texts, QStringList({"COM-порт не выбран!", "COM-порт не выбран!"}));
    gate().setFileChooser({});
    QCOMPARE(form->SaveDialog1->defaultSuffix(), QString("vcfg"));
}

void TstConfForm::timeTab()
{
    auto* summerWeek = form->findChild<TRadioGroup*>("SummerWeekDayTypeRadioGroup");
    auto* summerDay = form->findChild<QComboBox*>("SummerWeakDayComboBox");
    QVERIFY(summerWeek && summerDay);
    struct Case {
        int weekday;
        const char* first;
        const char* last;
    };
    for (const Case& c : {Case{0, "Первое", "Последнее"}, Case{1, "Первый", "Последний"}, Case{3, "Первая", "Последняя"},
                          Case{4, "Первый", "Последний"}, Case{5, "Первая", "Последняя"}}) {
        summerDay->setCurrentIndex(c.weekday);
        QCOMPARE(summerWeek->itemText(0), QString(c.first));
        QCOMPARE(summerWeek->itemText(1), QString(c.last));
    }
    QCOMPARE(form->findChild<QComboBox*>("WinterWeakDayComboBox")->count(), 7);
    QCOMPARE(form->findChild<QComboBox*>("RSMComboBox")->itemText(0), QString("февраль"));
    QCOMPARE(form->findChild<QComboBox*>("RWMComboBox")->count(), 3);
    QCOMPARE(form->findChild<QComboBox*>("RCComboBox")->count(), 24);
    QCOMPARE(form->findChild<TRadioGroup*>("WinterDayTypeRadioGroup")->itemText(0), QString("Число"));

    // Choosing the winter date enables only the winter date controls.
    auto* summerDate = form->findChild<QWidget*>("SummerDayComboBox");
    const bool summerBefore = summerDate->isEnabled();
    form->findChild<TRadioGroup*>("WinterDayTypeRadioGroup")->button(0)->click();
    QVERIFY(form->findChild<QWidget*>("WinterDayComboBox")->isEnabled());
    QVERIFY(form->findChild<QWidget*>("WinterDateGroupBox")->isEnabled());
    QVERIFY(!form->findChild<QWidget*>("WinterWeakDayComboBox")->isEnabled());
    QCOMPARE(summerDate->isEnabled(), summerBefore);
    form->findChild<TRadioGroup*>("WinterDayTypeRadioGroup")->setItemIndex(1);
    QVERIFY(!form->findChild<QWidget*>("WinterDayComboBox")->isEnabled());
    QVERIFY(form->findChild<QWidget*>("WinterWeakDayComboBox")->isEnabled());

    auto* check = form->findChild<QCheckBox*>("DateTimeCheckBox");
    check->setChecked(false);
    QVERIFY(!form->findChild<QLineEdit*>("HourEdit")->isEnabled());
    QVERIFY(!form->findChild<QComboBox*>("MonthComboBox")->isEnabled());
    check->setChecked(true);
    form->DateTimeCheckBoxClick();
    QVERIFY(form->findChild<QLineEdit*>("YearEdit")->isEnabled());
    QVERIFY(form->findChild<QLabel*>("MonthLabel")->isEnabled());
    QCOMPARE(form->findChild<QComboBox*>("MonthComboBox")->itemText(11), QString("Декабрь"));
}

void TstConfForm::errorLabelAndFocus()
{
    MessageService::clearHistory();
    session().program.TypeMes = 2;
    ShowWriteError(session(), "Значение вне диапазона!");
    QCOMPARE(form->ErrorLabel->text(), QString("Запись не выполнена! Значение вне диапазона!"));
    QVERIFY(form->ErrorLabel->isVisibleTo(form.get()));
    QVERIFY(MessageService::history().empty());
    const vaxtest::ExpectBoxes boxes {{"Второй"}};
    session().program.TypeMes = 1;
    ShowWriteError(session(), "Второй");
    QCOMPARE(MessageService::history().size(), std::size_t(1));
    QCOMPARE(MessageService::history()[0].text, QString("Второй"));
    session().program.TypeMes = 0;

    // Groups MF, SI and CH are not built yet, so their controls are disabled;
    // made live as a built group's are, they take the focus.
    for (const char* name : {"MFA3Edit", "SIJEdit", "CHHEdit"})
        form->findChild<QWidget*>(name)->setEnabled(true);
    FocusParamControl(session(), "MFA3");
    QCOMPARE(form->CfgPageControl->currentWidget()->objectName(), QString("ConfigurationTabSheet"));
    QCOMPARE(form->findChild<QTabWidget*>("RashodomerParamsPageControl")->currentWidget()->objectName(),
             QString("ParamsOprosRashodTabSheet"));
    QCOMPARE(form->findChild<QTabWidget*>("RashodomerOprosParamsPageControl")->currentWidget()->objectName(), QString("Line3TabSheet"));
    QCOMPARE(form->focusWidget(), form->findChild<QWidget*>("MFA3Edit"));
    FocusParamControl(session(), "NOT_REGISTERED");   // nothing happens
    FocusParamControl(session(), "SIJ");
    QCOMPARE(form->CfgPageControl->currentWidget()->objectName(), QString("TechServiceTabSheet"));
    QCOMPARE(form->focusWidget(), form->findChild<QWidget*>("SIJEdit"));
    form->CfgPageControl->setCurrentIndex(0);

    // A label click focuses its control.
    auto* label = form->findChild<QLabel*>("CHHLabel");
    form->PZHLabelClick(label);
    QCOMPARE(form->focusWidget(), form->findChild<QWidget*>("CHHEdit"));
    form->ErrorLabel->hide();
}

void TstConfForm::loadShowsInControls()
{
    MessageService::clearHistory();
    AllParamsClass& p = session().Params();
    setReply("\\\\\\\\\\C.BSADIZXRL\r\n\r\nC\r\nB=1\r\nS=0\r\nA=1\r\nX=0\r\nL=1\r\nCOD=\r\n\x1b[?25h");
    for (const char* n : {"CB", "CS", "CA", "CI", "CX", "CR", "CL"})
        QVERIFY2(p.At(n)->LoadFromText(ReplySource(session())), n);
    p.At("CD")->DisableControl();
    QCOMPARE(form->findChild<TRadioGroup*>("CBRadioGroup")->itemIndex(), 1);
    QVERIFY(form->findChild<QCheckBox*>("CBEnableCheckBox")->isChecked());
    QCOMPARE(form->findChild<TRadioGroup*>("CARadioGroup")->itemIndex(), 1);
    QCOMPARE(form->findChild<TRadioGroup*>("CIRadioGroup")->itemIndex(), -1);   // field missing
    QVERIFY(!form->findChild<QCheckBox*>("CIEnableCheckBox")->isChecked());
    QVERIFY(!form->findChild<TRadioGroup*>("CDRadioGroup")->isEnabled());

    SetWriteChangesMode(session());
    std::string cmd;
    form->findChild<TRadioGroup*>("CSRadioGroup")->setItemIndex(1);
    for (const char* n : {"CB", "CS", "CA", "CI", "CX", "CR", "CL"})
        QVERIFY2(p.At(n)->CollectForWrite(cmd), n);
    QCOMPARE(cmd, std::string("S=1"));

    setReply("\\\\\\\\\\CO.DIC\r\n\r\nCO\r\nD=805.125\r\nI=12.5\r\nC=9\r\n\x1b[?25h");
    auto* cod = p.Get<ItemFloat>("COD");
    QVERIFY(cod->LoadFromText(ReplySource(session())));
    cod->SetDecimals(cod->ReplyDecimals());
    cod->ShowValue();
    QCOMPARE(form->findChild<QLineEdit*>("CODEdit")->text(), QString("805.125"));
    QVERIFY(MessageService::history().empty());
    SetWriteAllMode(session());
}

void TstConfForm::fitting()
{
    // As at start-up: a form that has not been shown yet.
    TRegsInfoForm fresh;
    struct Case {
        QRect area;
        QSize size;
        QPoint pos;
    };
    // Designed 1004 x 677: fits -> centred; too big -> shrunk by the smaller ratio, at the top.
    for (const Case& c : {Case{QRect(0, 0, 1920, 1040), QSize(1004, 677), QPoint(458, 181)},
                          Case{QRect(0, 0, 800, 600), QSize(800, 539), QPoint(0, 0)},
                          Case{QRect(0, 0, 1100, 500), QSize(741, 500), QPoint(179, 0)}}) {
        fresh.resize(1004, 677);
        fresh.FitToWorkArea(c.area);
        QCOMPARE(fresh.size(), c.size);
        QCOMPARE(fresh.pos(), c.pos);
    }
    fresh.resize(1004, 677);
}

void TstConfForm::folders()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    form->FormCreate(dir.path() + "/");
    QVERIFY(QDir(dir.filePath("Config")).exists());
    QVERIFY(QDir(dir.filePath("Protocol")).exists());
    QCOMPARE(form->ProtocolDir, dir.path() + "/Protocol/");
    QCOMPARE(QDir(form->SaveDialog1->directory()).absolutePath(), QDir(dir.filePath("Config")).absolutePath());
    // A missing program folder: nothing is created, nothing fails.
    form->FormCreate(dir.filePath("missing/deeper"));
    QVERIFY(!QDir(dir.filePath("missing")).exists());
    form->resize(1004, 677);
}

void TstConfForm::screenshots()
{
    form->resize(1004, 677);
    QCOMPARE(form->size(), QSize(1004, 677));   // the designed size is not forced wider
    const char* letters[] = {"C", "S", "M", "P", "R"};
    for (QTabWidget* t : form->findChildren<QTabWidget*>())
        t->setCurrentIndex(0);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    for (int i = 0; i < 5; ++i) {
        form->CfgPageControl->setCurrentIndex(i);
        QCoreApplication::processEvents();
        const QPixmap pix = form->grab();
        QVERIFY(!pix.isNull());
        const QString file = QString("settings_tab_%1.png").arg(letters[i]);
        QVERIFY(vaxtest::savePicture(pix, file));
        QVERIFY(QFileInfo(file).size() > 1000);
    }
    // No sheet needs a horizontal scroll bar at the designed size.
    QStringList wide;
    for (QScrollArea* a : form->findChildren<QScrollArea*>()) {
        QWidget* sheet = a->parentWidget();
        bringToFront(sheet, form.get());
        QCoreApplication::processEvents();
        if (a->widget()->minimumSizeHint().width() > a->viewport()->width())
            wide << QString("%1 (%2 > %3)").arg(sheet->objectName()).arg(a->widget()->minimumSizeHint().width()).arg(a->viewport()->width());
    }
    QVERIFY2(wide.isEmpty(), qPrintable("sheets wider than the form: " + wide.join(", ")));
    // A few inner sheets too.
    form->CfgPageControl->setCurrentIndex(1);
    form->findChild<QTabWidget*>("PageControl2")->setCurrentIndex(2);
    QCoreApplication::processEvents();
    vaxtest::savePicture(form->grab(), "settings_tab_S_dozator.png");
    form->CfgPageControl->setCurrentIndex(0);
    form->findChild<QTabWidget*>("ComplexControlParamsPageControl")->setCurrentIndex(4);
    QCoreApplication::processEvents();
    vaxtest::savePicture(form->grab(), "settings_tab_C_urovnemer.png");
    form->CfgPageControl->setCurrentIndex(2);
    form->findChild<QTabWidget*>("RashodomerParamsPageControl")->setCurrentIndex(1);
    QCoreApplication::processEvents();
    vaxtest::savePicture(form->grab(), "settings_tab_M_lines.png");
    form->findChild<QTabWidget*>("ComplexControlParamsPageControl")->setCurrentIndex(0);
    form->CfgPageControl->setCurrentIndex(0);
    form->hide();
}

// A parameter's caption that wraps keeps its range, unit and colon on its
// last line (no line of its own for ":" or "мм:") and starts every line at
// the same place (blanks before a caption indent it as a whole), on every
// sheet at the designed size, and reads as the caption it is. With VAX_SHEET_PICTURES set
// to a folder, a picture of each sheet goes there as sheet_<name>.png.
void TstConfForm::captionsKeepTheirTails()
{
    form->resize(1004, 677);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QString pictures = qEnvironmentVariable("VAX_SHEET_PICTURES");
    QStringList broken;
    int wrapped = 0;
    for (QScrollArea* a : form->findChildren<QScrollArea*>()) {
        QWidget* sheet = a->parentWidget();
        bringToFront(sheet, form.get());
        QCoreApplication::processEvents();
        if (!pictures.isEmpty())
            form->grab().save(QDir(pictures).filePath(QStringLiteral("sheet_%1.png").arg(sheet->objectName())));
        for (QLabel* l : a->widget()->findChildren<QLabel*>()) {
            if (!l->wordWrap() || !l->isVisible() || !l->objectName().endsWith(QLatin1String("Label")))
                continue;
            // What the caption reads is the caption: only its blanks may be
            // no-break ones and word joiners may follow its hyphens.
            QString reads = l->text();
            reads.replace(QChar(0x00A0), u' ').remove(QChar(0x2060));
            QVERIFY2(reads.size() == l->text().size() - l->text().count(QChar(0x2060)), qPrintable(reads));
            // Its lines at the width it has.
            QTextLayout layout(l->text(), l->font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            QStringList lines;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(l->contentsRect().width() - qMax(l->indent(), 0));
                lines << l->text().mid(line.textStart(), line.textLength());
            }
            layout.endLayout();
            if (lines.size() < 2)
                continue;
            ++wrapped;
            QString last = lines.last();
            const qsizetype bracket = reads.lastIndexOf(u'[');
            const bool keeps = bracket >= 0 ? last.contains(u'[')
                                            : last.remove(QChar(0x00A0)).trimmed().size() > 1
                                                  && !last.trimmed().startsWith(u':');
            if (!keeps || lines.first().front().isSpace())
                broken << l->objectName() + ": " + lines.join(u'|');
        }
    }
    QVERIFY(wrapped > 10);   // two columns do wrap some captions
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join('\n')));
    for (QTabWidget* t : form->findChildren<QTabWidget*>())
        t->setCurrentIndex(0);
    form->hide();
}

// The read workflows hide the sheets of the groups they never read (two of
// them the last sub-tabs of tab M); every sheet left visible can still be
// picked on its tab bar with the mouse, in any order, and a sheet shown again
// comes back at its own place.
void TstConfForm::hiddenSheetsLeaveTheRestReachable()
{
    const char* hidden[] = {"SostavBlockZaptTabSheet", "MRZaprCyclogrammaTabSheet", "MDDropperTabSheet",
                            "GeometryWorkingTankTabSheet"};
    form->resize(1004, 677);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto reachAll = [&](QStringList& problems) {
        for (QTabWidget* tabs : form->findChildren<QTabWidget*>()) {
            if (tabs == form->CfgPageControl)
                continue;
            // Its own top tab (and outer sheet) in front.
            bringToFront(tabs, form.get());
            // Forwards, backwards, and from the middle to the ends.
            const int n = tabs->count();
            QList<int> order;
            for (int i = 0; i < n; ++i)
                order << i;
            for (int i = n - 1; i >= 0; --i)
                order << i;
            order << n / 2 << 0 << n - 1 << 1;
            for (int i : order)
                if (i >= 0 && i < n && !pickWithMouse(tabs, i))
                    problems << QString("%1: tab %2 \"%3\"").arg(tabs->objectName()).arg(i + 1).arg(tabs->tabText(i));
        }
    };
    QStringList problems;
    reachAll(problems);
    QVERIFY2(problems.isEmpty(), qPrintable("tabs out of reach: " + problems.join(", ")));

    for (const char* sheet : hidden)
        QVERIFY(form->SetSheetVisible(sheet, false));
    for (const char* sheet : hidden)
        QVERIFY2(!form->IsSheetVisible(sheet), sheet);
    auto* pagesM = form->findChild<QTabWidget*>("RashodomerParamsPageControl");
    auto* pagesP = form->findChild<QTabWidget*>("GeometryMernTrubPageControl");
    QCOMPARE(pagesM->count(), 6);
    QCOMPARE(pagesP->count(), 4);
    reachAll(problems);
    QVERIFY2(problems.isEmpty(), qPrintable("tabs out of reach after hiding: " + problems.join(", ")));
    // Hidden twice stays hidden once; shown again, each comes back at its place.
    QVERIFY(form->SetSheetVisible("MDDropperTabSheet", false));
    QCOMPARE(pagesM->count(), 6);
    for (const char* sheet : {"MDDropperTabSheet", "SostavBlockZaptTabSheet", "MRZaprCyclogrammaTabSheet",
                              "GeometryWorkingTankTabSheet"})
        QVERIFY(form->SetSheetVisible(sheet, true));
    QVERIFY(form->SetSheetVisible("MDDropperTabSheet", true));
    QCOMPARE(pagesM->count(), 8);
    QCOMPARE(pagesM->widget(6)->objectName(), QString("MRZaprCyclogrammaTabSheet"));
    QCOMPARE(pagesM->tabText(7), QString("8. Пар-ры капельницы"));
    QCOMPARE(pagesP->count(), 6);
    QCOMPARE(pagesP->widget(1)->objectName(), QString("GeometryWorkingTankTabSheet"));
    QCOMPARE(pagesP->widget(3)->objectName(), QString("SostavBlockZaptTabSheet"));
    QCOMPARE(pagesP->tabText(3), QString("4. Состав и подключение блока заправки (E,R)"));
    for (const char* sheet : hidden)
        QVERIFY2(form->IsSheetVisible(sheet), sheet);
    reachAll(problems);
    QVERIFY2(problems.isEmpty(), qPrintable("tabs out of reach when shown again: " + problems.join(", ")));
    for (QTabWidget* t : form->findChildren<QTabWidget*>())
        t->setCurrentIndex(0);
    form->hide();
}

// A click on a label of the shared click handler moves the focus to the
// label's control; a click on any other label (those of the time tab too)
// leaves the focus where it is, and so does one on PMHLabel, which names no
// control.
void TstConfForm::labelClicks()
{
    QCOMPARE(kClickingLabels.size(), std::size_t(91));
    form->resize(1004, 677);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QWidget* elsewhere = form->CancelBitBtn;
    QStringList wrong;
    int clicking = 0;
    auto click = [&](const QString& labelName, QWidget* control, bool focuses) {
        auto* label = form->findChild<QLabel*>(labelName);
        if (!label || !control) {
            wrong << labelName + " (missing)";
            return;
        }
        elsewhere->setFocus();
        QCoreApplication::processEvents();
        QTest::mouseClick(label, Qt::LeftButton);
        QCoreApplication::processEvents();
        if ((form->focusWidget() == control) != focuses)
            wrong << labelName + (focuses ? " (focus stays)" : " (focus moves)");
    };
    for (const ParamDef& d : AllParamsClass::ParamDefinitions()) {
        if (!d.hasControl || (d.kind != KindIntEdit && d.kind != KindFloat && d.kind != KindIntCombobox))
            continue;
        QWidget* control = ControlOf(session().Params().Find(d.name));
        if (!control->isEnabled())
            continue;   // a group never read: label and control disabled alike
        FocusParamControl(session(), d.name);   // its sheet in front
        const bool clicks = kClickingLabels.count(d.name) > 0;
        clicking += clicks;
        click(labelOf(d.name), control, clicks && !kNoFocusControl.count(d.name));
    }
    QCOMPARE(clicking, 91 - 9 - 4 - 2);   // MR, MD and PO are never read
    form->CfgPageControl->setCurrentWidget(form->Sheet("TimeTabSheet"));
    form->findChild<QCheckBox*>("DateTimeCheckBox")->setChecked(true);
    for (const char* l : {"RCLabel", "RSMLabel", "RWTLabel", "RSNLabel", "HourLabel", "MonthLabel"})
        click(l, form->findChild<QLabel*>(l) ? form->findChild<QLabel*>(l)->buddy() : nullptr, false);
    form->findChild<QCheckBox*>("DateTimeCheckBox")->setChecked(false);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ")));
    for (QTabWidget* t : form->findChildren<QTabWidget*>())
        t->setCurrentIndex(0);
    form->hide();
}

// Tabs M and P as the operator sees them: the headings of their sheets, the
// named group boxes and inner page controls, and what stands beside what.
void TstConfForm::layoutOfTabsMAndP()
{
    const std::pair<const char*, const char*> headings[] = {
        {"RazreshFuncLabel", "Разрешение функций (MX):"},
        {"ParamsPassivnRashodLabel", "Параметры пассивного ввода расхода:"},
        {"ParamsImpRashodLabel", "Параметры импульсных расходомеров:"},
        {"SauParamsObmenLabel", "Параметры обмена с САУ:"},
        {"HartParamsLabel", "Параметры опроса по HART:"},
        {"CommonHartPollingParamsLabel", "Общие параметры опроса по HART:"},
        {"CommonPliPollingParamsLabel", "Общие параметры опроса по HART:"},
        {"GeometryMernTrubLabel", "Геометрия мерной трубки:"},
        {"PodklDozatoraLabel", "Подключение дозатора:"},
        {"RegulElektrPodklLabel", "Электрические подключения регулятора:"},
        {"OtherPodklLabel", "Электрические подключения прочие:"},
    };
    for (const auto& [name, text] : headings) {
        auto* l = form->findChild<QLabel*>(name);
        QVERIFY2(l, name);
        QCOMPARE(l->text(), QString::fromUtf8(text));
    }
    // Where the group boxes and inner pages are.
    const std::pair<const char*, const char*> inside[] = {
        {"MUSEdit", "GroupBox1"},
        {"RashodomerOprosParamsPageControl", "ParamsRashLineOprosGroupBox"},
        {"MFA1Edit", "Line1TabSheet"},
        {"MCP4Edit", "TabSheet4"},
        {"MHCIEdit", "OprosHartCommonTabSheet"},
        {"MHFIEdit", "TabSheet1"},
        {"MHMTEdit", "OprosHart1TabSheet"},
        {"MHPIEdit", "OprosHart5TabSheet"},
        {"PMDEdit", "MernTrubGroupBox"},
        {"PMHEdit", "WorkingDozingLevelsGroupBox"},
        {"PMCEdit", "WorkingDozingLevelsGroupBox"},
        {"PQLComboBox", "VypKlapanGroupBox"},
        {"PQZComboBox", "VpuskKlapanGroupBox"},
        {"PQTComboBox", "MaxPSensorTankerGroupBox"},
        {"PQVComboBox", "MinPSensorTankerGroupBox"},
    };
    for (const auto& [child, parent] : inside) {
        QWidget* c = form->findChild<QWidget*>(child);
        QWidget* p = form->findChild<QWidget*>(parent);
        QVERIFY2(c && p && p->isAncestorOf(c), child);
    }
    QCOMPARE(form->findChild<QGroupBox*>("ParamsRashLineOprosGroupBox")->title(), QString("Параметры опроса линий расхода : "));
    QCOMPARE(form->findChild<QTabWidget*>("ImpRashodPageControl")->count(), 4);
    QCOMPARE(form->findChild<QTabWidget*>("OprosHrtPliCommonTabSheet")->count(), 7);

    form->resize(1004, 677);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Brings a widget's sheet to the front and gives its place on the form.
    auto place = [&](const char* name) {
        QWidget* w = form->findChild<QWidget*>(name);
        bringToFront(w, form.get());
        QCoreApplication::processEvents();
        return QRect(w->mapTo(form.get(), QPoint(0, 0)), w->size());
    };
    auto leftOf = [&](const char* a, const char* b) {
        const QRect ra = place(a), rb = place(b);
        return rb.left() >= ra.right() && rb.top() < ra.bottom() && ra.top() < rb.bottom();
    };
    auto above = [&](const char* a, const char* b) {
        const QRect ra = place(a), rb = place(b);
        return rb.top() >= ra.bottom();
    };
    // The regulator's outlet valve beside its inlet valve and the pressure switches.
    QVERIFY(leftOf("VypKlapanGroupBox", "VpuskKlapanGroupBox"));
    QVERIFY(above("VpuskKlapanGroupBox", "MaxPSensorTankerGroupBox"));
    QVERIFY(above("MaxPSensorTankerGroupBox", "MinPSensorTankerGroupBox"));
    QVERIFY(place("MinPSensorTankerGroupBox").left() >= place("VypKlapanGroupBox").right());
    // The common polling parameters beside the lines'.
    QVERIFY(leftOf("GroupBox1", "ParamsRashLineOprosGroupBox"));
    // The permissions in two columns.
    for (const char* l : {"MXHRadioGroup", "MXLRadioGroup", "MXPRadioGroup"})
        for (const char* r : {"MXTRadioGroup", "MXVRadioGroup"})
            QVERIFY2(place(r).left() >= place(l).right(), l);
    QVERIFY(above("MXHRadioGroup", "MXLRadioGroup"));
    QVERIFY(above("MXTRadioGroup", "MXVRadioGroup"));
    // The tube's upper bound and lower alarm level left of the working levels.
    QVERIFY(leftOf("PMHEdit", "PMLEdit"));
    QVERIFY(leftOf("PMAEdit", "PMCEdit"));
    QVERIFY(above("MernTrubGroupBox", "WorkingDozingLevelsGroupBox"));
    for (QTabWidget* t : form->findChildren<QTabWidget*>())
        t->setCurrentIndex(0);
    form->hide();
}

QTEST_MAIN(TstConfForm)
#include "tst_confform.moc"
