// Assignment conflict check as a table: outputs, inputs and indicators, the
// permissions that gate signals, "Отключен" and numbers out of range, and the
// first clash of three holders.
#include "flowrig.h"

#include "clockgroup.h"
#include "conflict.h"
#include "groupc.h"
#include "groupmx.h"
#include "profile.h"

#include <QTabWidget>

using namespace conf;

using namespace flow;

namespace {

// Every case first resets exactly these parameters, so a parameter left out of this list would
// keep whatever value an earlier case gave it.
const char* const kNames[] = {"PDD", "PDG", "PDF", "PQQ", "PQP", "PZH", "PZL", "PZQ", "PZU", "PZA", "PZE", "PQT",
                              "PQV", "PZY", "PQZ", "PQY", "MXP", "MXH", "MXL", "MXT", "MXV", "PQE", "PQL"};

// Every page control on the way from the control up shows the page holding it.
bool tabsShow(QWidget* control)
{
    // Walks from the control up to the top-level widget, taking each widget in turn as a possible
    // page; the tab widget is looked for two levels above it because QTabWidget holds its pages
    // inside an inner stacked widget.
    for (QWidget* w = control; w && w->parentWidget(); w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr)) {
            // indexOf rules out a widget that only sits two levels below a tab widget without
            // being one of its pages; a real page that is not the current one means the control is
            // hidden, and the walk fails.
            if (tabs->indexOf(w) >= 0 && tabs->currentWidget() != w)
                return false;
        }
    }
    // A control with no tab widget above it counts as shown.
    return true;
}
} // namespace

// The cases of this test class, with their helpers.
class ConflictCases : public flow::FlowCases {
public:
    // Empties all parameters of kNames first, so a case holds only what it names; each entry is
    // "NAME=number", so "PDD=-1" sets PDD to -1.
    void setValues(const QStringList& assignments)
    {
        for (const char* n : kNames)
            Item<ItemInt>(n)->value = ItemNoValue;
        for (const QString& a : assignments) {
            const QStringList kv = a.split(u'=');
            // The name goes through toLatin1 because Item takes a C string.
            Item<ItemInt>(kv[0].toLatin1().constData())->value = kv[1].toInt();
        }
    }
};

// QObject carries the QtTest slots, and ConflictCases brings the flow helpers into the same
// object.
class TstConflict : public QObject, public ConflictCases {
    Q_OBJECT
private slots:
    // QtTest calls init before and cleanup after every test function and every data row, so each
    // row runs inside its own flow case.
    void init() { beginFlowCase(); }
    void cleanup() { endFlowCase(); }
    void table_data();
    void table();
    void formatters();
    void doCheckGatesTheChecks();
};

// Each row gives the assignments, the expected text after the "Запись не выполнена! " prefix, and
// the parameter whose control must end up visible; an empty message means all three checks pass.
void TstConflict::table_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("message");   // empty: no conflict
    QTest::addColumn<QString>("focus");     // parameter whose control gets the focus

    const QString both = QStringLiteral(" назначен на выходные сигналы ");
    // msg("Выход номер ", 3, "a", "b") yields Выход номер 3 назначен на выходные сигналы "a" и "b"
    // одновременно!
    auto msg = [&](const char* head, int n, const char* first, const char* second) {
        return QString::fromUtf8(head) + QString::number(n) + both + u'"' + QString::fromUtf8(first) + QStringLiteral("\" и \"")
               + QString::fromUtf8(second) + QStringLiteral("\" одновременно!");
    };

    // The rows come in pairs: one shared number with the gating permission off or missing and then
    // on, so the permission alone decides whether a holder takes part.
    QTest::newRow("level meter not permitted") << QStringList {"PZH=3", "PZL=3", "MXH=1", "MXL=0"} << "" << "";
    QTest::newRow("level meter without value") << QStringList {"PZH=3", "PZL=3", "MXH=1"} << "" << "";
    QTest::newRow("heater and level-meter pump")
        << QStringList {"PZH=3", "PZL=3", "MXH=1", "MXL=1"}
        << msg("Выход номер ", 3, "Выход подогревателя", "Выход насоса уровнемера") << "PZL";
    QTest::newRow("outlet valve not permitted") << QStringList {"PDD=2", "PQQ=2", "MXP=1", "PQE=0"} << "" << "";
    QTest::newRow("outlet valve permitted")
        << QStringList {"PDD=2", "PQQ=2", "MXP=1", "PQE=1"}
        << msg("Выход номер ", 2, "Номер выхода насоса дозирования", "Выход выпускного клапана регулятора") << "PQQ";
    QTest::newRow("regulator not permitted") << QStringList {"PDD=2", "PQQ=2", "PQP=2", "MXP=0", "PQE=1"} << "" << "";
    QTest::newRow("inlet valve whatever PQE")
        << QStringList {"PDG=5", "PQP=5", "MXP=1", "PQE=0"}
        << msg("Выход номер ", 5, "Номер выхода запорного клапана дозирования", "Выход впускного клапана регулятора")
        << "PQP";
    QTest::newRow("both off") << QStringList {"PDD=-1", "PDG=-1", "PZQ=-1"} << "" << "";
    QTest::newRow("filling pump takes no part") << QStringList {"PDF=1", "PDD=1"} << "" << "";
    // Three holders share output 4; only the first pair is reported, and the focus goes to its
    // second member, PDG.
    QTest::newRow("three holders: the first pair")
        << QStringList {"PDD=4", "PDG=4", "PZQ=4"}
        << msg("Выход номер ", 4, "Номер выхода насоса дозирования", "Номер выхода запорного клапана дозирования")
        << "PDG";
    // Out-of-range numbers (8 for outputs, 16 for inputs) raise nothing even when shared, while
    // input 12 shows that the range 8 to 15 is checked.
    QTest::newRow("output 8 is no output") << QStringList {"PZH=8", "PZL=8", "MXH=1", "MXL=1"} << "" << "";
    QTest::newRow("in work signal")
        << QStringList {"PZQ=0", "PDD=0"}
        << msg("Выход номер ", 0, "Номер выхода насоса дозирования", "Выход сигнала \"В работе\"") << "PZQ";
    QTest::newRow("inputs 8 to 15")
        << QStringList {"PZA=12", "PZE=12"}
        << msg("Вход номер ", 12, "Номер входа датчика напряжения аккумулятора",
               "Номер входа внешнего управления одорированием")
        << "PZE";
    QTest::newRow("input 16 is no input") << QStringList {"PZA=16", "PZE=16"} << "" << "";
    QTest::newRow("MAX switch not permitted") << QStringList {"PZU=3", "PQT=3"} << "" << "";
    QTest::newRow("MAX switch permitted")
        << QStringList {"PZU=3", "PQT=3", "MXT=1"}
        << msg("Вход номер ", 3, "Номер входа датчика напряжения сети 220В", "Номер входа ЭКМ МАКС давления емкости хранения")
        << "PQT";
    QTest::newRow("MIN switch against MAX switch")
        << QStringList {"PQT=9", "PQV=9", "MXT=1", "MXV=1"}
        << msg("Вход номер ", 9, "Номер входа ЭКМ МАКС давления емкости хранения", "Номер входа ЭКМ МИН давления емкости хранения")
        << "PQV";
    QTest::newRow("outlet indicator not permitted") << QStringList {"PZY=2", "PQY=2", "MXP=1", "PQL=0"} << "" << "";
    QTest::newRow("outlet indicator permitted")
        << QStringList {"PZY=2", "PQY=2", "MXP=1", "PQL=1"}
        << msg("Индикатор номер ", 2, "Номер индикатора насоса уровнемера", "Номер индикатора выпускного клапана регулятора")
        << "PQY";
    // An output clash and an input clash together yield only the output message, because the
    // checks run in that order.
    QTest::newRow("outputs before inputs")
        << QStringList {"PZH=1", "PZL=1", "MXH=1", "MXL=1", "PZA=2", "PZE=2"}
        << msg("Выход номер ", 1, "Выход подогревателя", "Выход насоса уровнемера") << "PZL";
}

void TstConflict::table()
{
    QFETCH(QStringList, values);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Rig rig(*this);
    setValues(values);
    // Hiding the label and selecting the first page beforehand means the later assertions prove
    // that a failing check itself shows the error and switches the page.
    form().ErrorLabel->setVisible(false);
    form().CfgPageControl->setCurrentIndex(0);
    // && stops at the first failing check, so the input and indicator checks run only when the
    // outputs are free.
    const bool ok = CheckOutputAssignments(session()) && CheckInputAssignments(session()) && CheckIndicatorAssignments(session());
    QCOMPARE(ok, message.isEmpty());
    if (ok) {
        QVERIFY(form().ErrorLabel->isHidden());
        return;
    }
    QCOMPARE(form().ErrorLabel->text(), QStringLiteral("Запись не выполнена! ") + message);
    // The focus parameter's control must sit on current pages all the way up, on the page named
    // GenMontagTabSheet.
    QVERIFY(tabsShow(ControlOf(session().Params().At(focus.toStdString()))));
    QCOMPARE(form().CfgPageControl->currentWidget()->objectName(), QStringLiteral("GenMontagTabSheet"));
}

void TstConflict::formatters()
{
    // The formatters put their third argument first: (7, "b", "a") names "a" before "b".
    QCOMPARE(FormatIndicatorConflict(7, "b", "a"),
             QStringLiteral("Индикатор номер 7 назначен на выходные сигналы \"a\" и \"b\" одновременно!"));
    QCOMPARE(FormatInputConflict(15, "b", "a"),
             QStringLiteral("Вход номер 15 назначен на выходные сигналы \"a\" и \"b\" одновременно!"));
}

void TstConflict::doCheckGatesTheChecks()
{
    Rig rig(*this, true);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadRGroup(session(), true, std::string()));
    QVERIFY(ReadRSRWGroups(session(), true, std::string()));
    QVERIFY(ReadMXGroup(session(), true, std::string()));   // every permission 1
    QVERIFY(ReadCGroup(session(), true, std::string()));
    ClosePort(session());
    // PZH and PZL share output 6, and this pair is the only conflict this case sets up.
    setValues({"PZH=6", "PZL=6"});
    // The groups of tab P keep what the controls show (when their validators run).
    for (const char* n : {"PZH", "PZL"}) {
        // ShowValue puts the value into the control, and the ticked check box lets the group take
        // it.
        Item<ItemInt>(n)->ShowValue();
        EnableCheckBoxOf(Item<ItemInt>(n))->setChecked(true);
    }
    // -1 takes PDD and PDG out of the check, as in the "both off" row.
    for (const char* n : {"PDD", "PDG"}) {
        Item<ItemInt>(n)->value = -1;
        Item<ItemInt>(n)->ShowValue();
    }
    // Clearing the remaining parameters leaves no second pair that could clash.
    for (const char* n : {"PQQ", "PQP", "PZQ", "PZU", "PZA", "PZE", "PQT", "PQV", "PZY", "PQZ", "PQY"})
        Item<ItemInt>(n)->ClearValue();
    SetWriteAllMode(session());
    // With DoCheck at 1, validation reports the PZH/PZL clash as a Conflict.
    session().program.DoCheck = 1;
    QCOMPARE(ValidateAllGroups(session()).failure, ValidationFailure::Conflict);
    // "Записать всё" with the conflict: nothing asked, nothing written, no
    // protocol, the error on the form.
    session().link.DeviceProbed = true;
    MessageService::clearHistory();
    // The request count is taken now, so an equal count afterwards proves that no request reached
    // the device.
    const int before = rig.sim.requestCount();
    QVERIFY(OffWindowThread([&] { ConfirmWrite(session(), true); }));
    QVERIFY(Texts().filter(QStringLiteral("Записать параметры")).isEmpty());
    QCOMPARE(rig.sim.requestCount(), before);
    QVERIFY(rig.protocolFiles().isEmpty());
    QVERIFY(form().ErrorLabel->text().contains(QStringLiteral("Выход номер 6 назначен")));
    // With the check off, the same values validate and the error label is hidden again.
    session().program.DoCheck = 0;
    QCOMPARE(ValidateAllGroups(session()).failure, ValidationFailure::None);
    QVERIFY(form().ErrorLabel->isHidden());
    // Without the check the same button goes on to its question.
    const vaxtest::ExpectBoxes boxes {{"Записать параметры в устройство?"}};
    rig.answerQuestions(false);
    QVERIFY(OffWindowThread([&] { ConfirmWrite(session(), true); }));
    QCOMPARE(Texts().filter(QStringLiteral("Записать параметры в устройство?")).size(), 1);
    // Empties the values so that the shared output does not outlive this case.
    setValues({});
    for (const char* n : {"PZH", "PZL"})
        Item<ItemInt>(n)->ClearValue();
}

QTEST_MAIN(TstConflict)
#include "tst_conflict.moc"
