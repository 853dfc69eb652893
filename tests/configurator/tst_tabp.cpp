// The settings groups of tab P (PM, PD, PZ, PQ) against the simulated
// controller: every bound and one step beyond it with its exact text, the
// working levels checked against the tube's upper bound of the moment, the
// geometry that keeps that bound and hides the working-tank sheet, PD's
// annotation lines, input numbers bounded by the controller's highest
// input, PQ's partial marker, the write requests and the writers' endings.
#include "tabmprig.h"

#include "cp1251.h"

#include <atomic>

using namespace conf;
using namespace flow;
using namespace tabmp;

namespace {

const QString kPD = QStringLiteral("PD");
const QString kLevelsPlace = QStringLiteral(" в пункте \"Рабочие уровни дозирования\"");

QString levelRange(const char* what, int hi)
{
    return QStringLiteral("Значение %1%2 должно быть в диапазоне [0-%3] мм!").arg(QString::fromUtf8(what), kLevelsPlace).arg(hi);
}
} // namespace

// The cases of this test class, with their helpers.
class TabPCases : public tabmp::TabCases {
public:
    bool sheetVisible() { return form().IsSheetVisible(QStringLiteral("GeometryWorkingTankTabSheet")); }
};

class TstTabP : public QObject, public TabPCases {
    Q_OBJECT
private slots:
    void init() { beginFlowCase(); }
    void cleanup() { endFlowCase(); }

    void bounds_data();
    void bounds();
    void levelsFollowTheTubeBound();
    void geometryKeepsTubeBoundAndHidesSheet();
    void levelsNeverReadBack();
    void dosingReadAnnotations();
    void dosingWriteAnnotations_data();
    void dosingWriteAnnotations();
    void dosingOtherValueInEcho();
    void connectionsReadAndRequests();
    void unreachableConnections_data();
    void unreachableConnections();
    void regulatorPartialMarker();
    void endings_data();
    void endings();
};

void TstTabP::bounds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("maxInput");   // the probe's highest input; -1: no probe yet (bound 15)
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("sent");
    struct Row {
        const char* name;
        const char* entry;
        int maxInput;
        const char* text;
        const char* sent;
    };
    const char* pmh = "Верхняя граница мерной трубки должна быть в диапазоне [200-2500] мм!";
    const char* pmd = "Внутренний диаметр мерной трубки должен быть в диапазоне [2000-64000] мкм!";
    const char* pza11 = "Номер входа датчика напряжения аккумулятора не должен превышать 11 !";
    const char* pqt11 = "Номер входа в пункте \"Датчик МАКС давления ёмкости хранения\" не должен превышать 11 !";
    const char* pqv7 = "Номер входа в пункте \"Датчик МИН давления ёмкости хранения\" не должен превышать 7 !";
    const Row rows[] = {
        // PM geometry: the check and the label say 200.
        {"PMH", "200", -1, "", "H=200"},
        {"PMH", "2500", -1, "", "H=2500"},
        {"PMH", "199", -1, pmh, ""},
        {"PMH", "2501", -1, pmh, ""},
        {"PMH", "150", -1, pmh, ""},
        {"PMH", "", -1, "Ошибка при вводе верхней грвницы мерной трубки!", ""},
        {"PMD", "2000", -1, "", "D=2000"},
        {"PMD", "64000", -1, "", "D=64000"},
        {"PMD", "1999", -1, pmd, ""},
        {"PMD", "64001", -1, pmd, ""},
        // PD: every button is a value; none chosen is an input error.
        {"PDD", "", -1, "Ошибка при вводе номера выхода насоса дозирования в пункте \"ГЕНМОНТАЖ - Подключение дозатора\"!", ""},
        {"PDF", "-1", -1, "", "F=-1"},
        {"PDG", "", -1,
         "Ошибка при вводе номера выхода запорного клапана дозирования в пункте \"ГЕНМОНТАЖ - Выход запорного клапана "
         "дозирования\"!",
         ""},
        // PZ: inputs up to the controller's highest input (15 before a probe).
        {"PZA", "11", 11, "", "A=11"},
        {"PZA", "12", 11, pza11, ""},
        {"PZA", "15", -1, "", "A=15"},
        {"PZU", "12", 11, "Номера входа датчика напряжения сети 220В не должен превышать 11 !", ""},
        {"PZE", "12", 11, "Номер входа внешнего управления одорированием не должен превышать 11 !", ""},
        {"PZE", "0", 7, "", "E=0"},
        {"PZH", "", -1, "Ошибка при вводе номера выхода подогревателя", ""},
        {"PZQ", "-1", -1, "", "Q=-1"},
        {"PZQ", "", -1, "Ошибка при вводе номера выхода сигнала \"В работе\"!", ""},
        // PQ, outlet valve.
        {"PQQ", "7", -1, "", "Q=7"},
        {"PQY", "", -1, "Ошибка при вводе \"Номер индикатора\" в пункте \"Выпускной клапан регулятора\"!", ""},
        {"PQE", "0", -1, "", "E=0"},
        {"PQL", "", -1, "Ошибка при вводе \"Разрешение индикатора\" в пункте \"Выпускной клапан регулятора\"!", ""},
        // PQ, inlet valve and pressure switches.
        {"PQP", "", -1, "Ошибка при вводе \"Номер выхода\" в пункте \"Впускной клапан регулятора\"!", ""},
        {"PQT", "11", 11, "", "T=11"},
        {"PQT", "12", 11, pqt11, ""},
        {"PQV", "7", 7, "", "V=7"},
        {"PQV", "8", 7, pqv7, ""},
        {"PQV", "15", 7, pqv7, ""},
        {"PQV", "", -1, "Ошибка при вводе \"Номер входа в пункте\" \"Датчик МИН давления ёмкости хранения\"!", ""},
    };
    for (const Row& r : rows) {
        QTest::addRow("%s %s max %d", r.name, *r.entry ? r.entry : "none", r.maxInput)
            << QString::fromLatin1(r.name) << QString::fromLatin1(r.entry) << r.maxInput << QString::fromUtf8(r.text)
            << QByteArray(r.sent);
    }
}

void TstTabP::bounds()
{
    QFETCH(QString, name);
    QFETCH(QString, entry);
    QFETCH(int, maxInput);
    QFETCH(QString, text);
    QFETCH(QByteArray, sent);
    Rig rig(*this);
    if (maxInput >= 0) {
        session().link.DeviceProbed = true;
        session().link.MaxInputNumber = maxInput;
    }
    CheckEntry(name, entry, text, sent);
    if (name == QLatin1String("PMH")) {
        // The label names the bound the check uses.
        QCOMPARE(form().findChild<QLabel*>(QStringLiteral("PMHLabel"))->text(),
                 QStringLiteral("Верхний аварийный уровень [200-2500], мм:"));
    }
    if (!text.isEmpty() && text.contains(QStringLiteral("превышать"))) {
        // The bound's text moves the focus to the list first.
        form().show();
        QApplication::setActiveWindow(&form());
        form().CfgPageControl->setCurrentIndex(0);
        QVERIFY(!ValidateGroup(session(), *DefOf(name)));
        QCOMPARE(form().CfgPageControl->currentWidget()->objectName(), QStringLiteral("GenMontagTabSheet"));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Combo(qPrintable(name + "ComboBox"))));
        form().hide();
    }
}

// Each level from 0 to the tube's upper bound of the moment: the bound the
// geometry validator has just accepted, named in the text.
void TstTabP::levelsFollowTheTubeBound()
{
    Rig rig(*this);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadPMGroup2(session(), true, std::string()));
    QVERIFY(ReadPMGroup1(session(), true, std::string()));
    ClosePort(session());
    QCOMPARE(session().values.TubeUpperBound, 1500);
    SetWriteAllMode(session());
    QVERIFY(ValidatePMGroup2(session()));
    QVERIFY(ValidatePMGroup1(session()));
    QCOMPARE(GroupWriteCommands(session())["PM1"].command, std::string("\\\\\\PM.L=1200C=400A=150\r"));
    QCOMPARE(GroupWriteCommands(session())["PM1"].echoKey, std::string("A="));
    QCOMPARE(GroupWriteCommands(session())["PM2"].command, std::string("\\\\\\PM.H=1500D=8000\r"));

    // Below the labels' 10 and above their 1491 pass; the levels are not
    // compared with one another.
    Enter(QStringLiteral("PML"), QStringLiteral("1495"));
    Enter(QStringLiteral("PMC"), QStringLiteral("5"));
    Enter(QStringLiteral("PMA"), QStringLiteral("1500"));
    QVERIFY(ValidatePMGroup1(session()));
    Enter(QStringLiteral("PMA"), QStringLiteral("1501"));
    QVERIFY(!ValidatePMGroup1(session()));
    QCOMPARE(form().ErrorLabel->text(),
             QStringLiteral("Запись не выполнена! ") + levelRange("нижнего аварийного уровня", 1500));

    // PMH 1000 accepted: a level of 1200 is refused now, with [0-1000].
    Enter(QStringLiteral("PMA"), QStringLiteral("150"));
    Enter(QStringLiteral("PML"), QStringLiteral("1200"));
    Enter(QStringLiteral("PMH"), QStringLiteral("1000"));
    QVERIFY(ValidatePMGroup2(session()));
    QCOMPARE(session().values.TubeUpperBound, 1000);
    QVERIFY(!ValidatePMGroup1(session()));
    QCOMPARE(form().ErrorLabel->text(),
             QStringLiteral("Запись не выполнена! ") + levelRange("нижнего начального уровня мерного столба", 1000));
    Enter(QStringLiteral("PML"), QStringLiteral("-1"));
    QVERIFY(!ValidatePMGroup1(session()));
    QCOMPARE(form().ErrorLabel->text(),
             QStringLiteral("Запись не выполнена! ") + levelRange("нижнего начального уровня мерного столба", 1000));
    Enter(QStringLiteral("PMC"), QString());
    Enter(QStringLiteral("PML"), QStringLiteral("0"));
    QVERIFY(!ValidatePMGroup1(session()));
    QCOMPARE(form().ErrorLabel->text(),
             QStringLiteral("Запись не выполнена! Ошибка при вводе уровня принудительного наполнения") + kLevelsPlace
                 + QStringLiteral("!"));
}

// session().values.TubeUpperBound follows PMH as loaded (also outside its range) and as
// accepted; a refused PMH leaves it. A good read hides the working-tank
// sheet, a failed one leaves it.
void TstTabP::geometryKeepsTubeBoundAndHidesSheet()
{
    const vaxtest::ExpectBoxes boxes {{"Не удалось распознать внутренний диаметр мерной трубки!"}};
    Rig rig(*this);
    form().SetSheetVisible(QStringLiteral("GeometryWorkingTankTabSheet"), true);
    rig.sim.setValue(QStringLiteral("PM"), u'H', QStringLiteral("100"));
    rig.sim.omitField(QStringLiteral("PM"), u'D');
    QVERIFY(OpenDeviceLink(session()));
    MessageService::clearHistory();
    QVERIFY(!ReadPMGroup2(session(), true, std::string()));
    QCOMPARE(session().values.TubeUpperBound, 100);
    QVERIFY(sheetVisible());
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не удалось распознать внутренний диаметр мерной трубки!")});

    rig.sim.omitField(QStringLiteral("PM"), u'D', false);
    QVERIFY(ReadPMGroup2(session(), true, std::string()));
    QVERIFY(!sheetVisible());
    QCOMPARE(session().values.TubeUpperBound, 100);
    ClosePort(session());
    // The loaded 100 bounds the levels until it is corrected.
    Enter(QStringLiteral("PML"), QStringLiteral("101"));
    Enter(QStringLiteral("PMC"), QStringLiteral("10"));
    Enter(QStringLiteral("PMA"), QStringLiteral("10"));
    SetWriteAllMode(session());
    QVERIFY(!ValidatePMGroup1(session()));
    QVERIFY(form().ErrorLabel->text().endsWith(QStringLiteral("[0-100] мм!")));
    // Refused: the bound stays.
    QVERIFY(!ValidatePMGroup2(session()));
    QCOMPARE(session().values.TubeUpperBound, 100);
    // Accepted, then PMD refused: the bound is the accepted one.
    Enter(QStringLiteral("PMH"), QStringLiteral("1800"));
    Enter(QStringLiteral("PMD"), QStringLiteral("1999"));
    QVERIFY(!ValidatePMGroup2(session()));
    QCOMPARE(session().values.TubeUpperBound, 1800);

    // A file with both lines hides the sheet too.
    form().SetSheetVisible(QStringLiteral("GeometryWorkingTankTabSheet"), true);
    QVERIFY(ReadPMGroup2(session(), false, "\\\\\\PMH=2400\r\n\\\\\\PMD=9000\r\n"));
    QVERIFY(!sheetVisible());
    QCOMPARE(session().values.TubeUpperBound, 2400);
}

// The levels' writer never reads back: not after a mismatch (true), not
// after a failed exchange (false).
void TstTabP::levelsNeverReadBack()
{
    const vaxtest::ExpectBoxes boxes {
        {"Не удалось записать уровень принудительного наполнения"},
        {"Не удалось записать параметры рабочих уровней дозирования!"},
    };
    Rig rig(*this);
    Quick(rig.sim);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadPMGroup1(session(), true, std::string()));
    rig.sim.omitField(QStringLiteral("PM"), u'C');
    SetWriteAllMode(session());
    QVERIFY(ValidatePMGroup1(session()));
    session().write.WriteInProgress = true;
    MessageService::clearHistory();
    int before = rig.sim.requestCount();
    QVERIFY(WritePMGroup1(session()));
    QCOMPARE(rig.requests(before), QList<QByteArray> {kWrite + "PM.L=1200C=400A=150"});
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не удалось записать уровень принудительного наполнения") + kLevelsPlace
                                   + QStringLiteral("!")});
    rig.sim.setFaults(confsim::Faults {true});
    MessageService::clearHistory();
    before = rig.sim.requestCount();
    QVERIFY(!WritePMGroup1(session()));
    QCOMPARE(rig.requests(before).size(), 3);   // three attempts, no read
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не удалось записать параметры рабочих уровней дозирования!")});
}

// A read annotation stands in for its own field only, as the controller's
// value -1; a file must hold every value.
void TstTabP::dosingReadAnnotations()
{
    const vaxtest::ExpectBoxes boxes {{"Не удалось распознать номер выхода насоса наполнения!"}};
    Rig rig(*this);
    rig.sim.setValue(kPD, u'D', QStringLiteral("-1"));
    QVERIFY(OpenDeviceLink(session()));
    MessageService::clearHistory();
    QVERIFY(ReadPDGroup(session(), true, std::string()));
    QVERIFY(Texts().isEmpty());
    QCOMPARE(Item<ItemInt>("PDD")->value, -1);
    QCOMPARE(Radio("PDDRadioGroup")->itemIndex(), 0);   // "Отключен"
    QCOMPARE(Item<ItemInt>("PDF")->value, 1);
    SetWriteChangesMode(session());
    QVERIFY(ValidatePDGroup(session()));
    QVERIFY(GroupWriteCommands(session())["PD"].command.empty());
    SetWriteAllMode(session());
    QVERIFY(ValidatePDGroup(session()));
    QCOMPARE(GroupWriteCommands(session())["PD"].command, std::string("\\\\\\PD.D=-1F=1G=2\r"));

    // The dosing pump's line does not stand in for the filling pump.
    rig.sim.setValue(kPD, u'D', QStringLiteral("0"));
    rig.sim.omitField(kPD, u'F');
    rig.sim.setExtraLines(kPD, {QStringLiteral("#Дозатор: Выход отключен")});
    MessageService::clearHistory();
    QVERIFY(!ReadPDGroup(session(), true, std::string()));
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не удалось распознать номер выхода насоса наполнения!")});
    ClosePort(session());

    // The same from a file read as a last try; a file read once says nothing.
    const std::string file = "#Наполнение: Выход отключен\r\n\\\\\\PDD=0\r\n\\\\\\PDG=3\r\n";
    MessageService::clearHistory();
    QVERIFY(!ReadGroupOnce(session(), PDGroupDef(), false, file, true));
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не удалось распознать номер выхода насоса наполнения!")});
    MessageService::clearHistory();
    QVERIFY(!ReadPDGroup(session(), false, file));
    QVERIFY(Texts().isEmpty());
}

// A write reply without the field but with an annotation line: accepted as
// the table of lines says, by the value written.
void TstTabP::dosingWriteAnnotations_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("text");   // empty: accepted
    const QString dd = QStringLiteral("Не удалось записать номер выхода насоса дозирования!");
    const QString ff = QStringLiteral("Не удалось записать номер выхода насоса наполнения!");
    const QString gg = QStringLiteral("Не удалось записать номер выхода запорного клапана дозатора!");
    QTest::newRow("D off, discrete") << "PDD" << "-1" << "#Дозатор: Дискретный выход отключен" << "";
    QTest::newRow("D off") << "PDD" << "-1" << "#Дозатор: Отключен" << "";
    QTest::newRow("D 2, off line") << "PDD" << "2" << "#Дозатор: Отключен" << dd;
    QTest::newRow("D off, read line") << "PDD" << "-1" << "#Дозатор: Выход отключен" << dd;
    QTest::newRow("D off, F's line") << "PDD" << "-1" << "#Наполнение: Отключено" << dd;
    QTest::newRow("F 4, switched") << "PDF" << "4" << "#Наполнение: Переключено с выхода" << "";
    QTest::newRow("F off, switched") << "PDF" << "-1" << "#Наполнение: Переключено с выхода" << "";
    QTest::newRow("F off") << "PDF" << "-1" << "#Наполнение: Отключено" << "";
    QTest::newRow("F off, output off") << "PDF" << "-1" << "#Наполнение: Выход отключен" << "";
    QTest::newRow("F 3, off line") << "PDF" << "3" << "#Наполнение: Отключено" << ff;
    QTest::newRow("G off") << "PDG" << "-1" << "#Запорный клапан дозатора: Отключен" << "";
    QTest::newRow("G off, discrete") << "PDG" << "-1" << "#Запорный клапан дозатора: Дискретный выход отключен" << "";
    QTest::newRow("G 1, off line") << "PDG" << "1" << "#Запорный клапан дозатора: Отключен" << gg;
}

void TstTabP::dosingWriteAnnotations()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, line);
    QFETCH(QString, text);
    const vaxtest::ExpectBoxes boxes {{text}};
    Rig rig(*this);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadPDGroup(session(), true, std::string()));
    Enter(name, value);
    SetWriteChangesMode(session());
    QVERIFY(ValidatePDGroup(session()));
    rig.sim.setReplyHook([line](const QByteArray& request) -> std::optional<QByteArray> {
        if (!request.startsWith(kWrite + "PD"))
            return std::nullopt;
        return Frame(request, "PD", {toCp1251(line)});
    });
    MessageService::clearHistory();
    session().write.WriteInProgress = true;
    const int before = rig.sim.requestCount();
    QVERIFY(WritePDGroup(session()));
    rig.sim.setReplyHook({});
    const QList<QByteArray> requests = rig.requests(before);
    QCOMPARE(requests.size(), text.isEmpty() ? 1 : 2);
    QVERIFY(requests[0].startsWith(kWrite + "PD." + FieldOf(name).toLatin1() + "=" + value.toLatin1()));
    if (text.isEmpty()) {
        QVERIFY(Texts().isEmpty());
        // Taken as the controller's: nothing left to write.
        QVERIFY(ValidatePDGroup(session()));
        QVERIFY(GroupWriteCommands(session())["PD"].command.empty());
    } else {
        QCOMPARE(Texts(), QStringList {text});
        QCOMPARE(requests[1], kRead + "PD.DFG");
    }
}

// Another value in the echo: the item holds it until the read-back reloads
// the group; the writer returns true.
void TstTabP::dosingOtherValueInEcho()
{
    const vaxtest::ExpectBoxes boxes {{"Не удалось изменить номер выхода запорного клапана дозатора!"}};
    Rig rig(*this);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadPDGroup(session(), true, std::string()));
    Enter(QStringLiteral("PDG"), QStringLiteral("1"));
    SetWriteChangesMode(session());
    QVERIFY(ValidatePDGroup(session()));
    std::atomic<int> seenBeforeReadBack {0};   // set on the simulator's thread
    rig.sim.setReplyHook([&seenBeforeReadBack](const QByteArray& request) -> std::optional<QByteArray> {
        if (request.startsWith(kWrite + "PD"))
            return Frame(request, "PD", {"G=5"});
        if (request.startsWith(kRead + "PD"))
            seenBeforeReadBack = 1;
        return std::nullopt;
    });
    MessageService::clearHistory();
    QVERIFY(WritePDGroup(session()));
    rig.sim.setReplyHook({});
    QVERIFY(seenBeforeReadBack.load());
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не удалось изменить номер выхода запорного клапана дозатора!")});
    QCOMPARE(Item<ItemInt>("PDG")->value, 2);   // reloaded from the controller
    // With settings from a file: the text, no read-back, PDG keeps the echo.
    QVERIFY(ValidatePDGroup(session()));
    rig.sim.setReplyHook([](const QByteArray& request) -> std::optional<QByteArray> {
        if (request.startsWith(kWrite + "PD"))
            return Frame(request, "PD", {"G=5"});
        return std::nullopt;
    });
    Enter(QStringLiteral("PDG"), QStringLiteral("1"));
    QVERIFY(ValidatePDGroup(session()));
    session().values.SettingsFromFile = true;
    const int before = rig.sim.requestCount();
    QVERIFY(WritePDGroup(session()));
    rig.sim.setReplyHook({});
    session().values.SettingsFromFile = false;
    QCOMPARE(rig.requests(before).size(), 1);
    QCOMPARE(Item<ItemInt>("PDG")->value, 5);
}

// PZ: a missing field clears its item, a value beyond the list ticks the box
// with no selection; requests hold the ticked items only. PQ: the examples
// of its requests.
void TstTabP::connectionsReadAndRequests()
{
    Rig rig(*this);
    rig.sim.omitField(QStringLiteral("PZ"), u'E');
    rig.sim.setValue(QStringLiteral("PZ"), u'A', QStringLiteral("20"));
    QVERIFY(OpenDeviceLink(session()));
    MessageService::clearHistory();
    QVERIFY(ReadPZGroup(session(), true, std::string()));
    QVERIFY(Texts().isEmpty());
    QVERIFY(Item<ItemInt>("PZE")->IsEmpty());
    QVERIFY(!Check("PZEEnableCheckBox")->isChecked());
    QCOMPARE(Item<ItemInt>("PZA")->value, 20);
    QVERIFY(Check("PZAEnableCheckBox")->isChecked());
    QCOMPARE(Combo("PZAComboBox")->currentIndex(), -1);
    SetWriteAllMode(session());
    QVERIFY(!ValidatePZGroup(session()));
    QCOMPARE(form().ErrorLabel->text(),
             QStringLiteral("Запись не выполнена! Ошибка при вводе номера входа датчика напряжения аккумулятора"));
    for (const char* n : {"PZA", "PZU", "PZL", "PZY", "PZE"})
        Check((QByteArray(n) + "EnableCheckBox").constData())->setChecked(false);
    Enter(QStringLiteral("PZH"), QStringLiteral("2"));
    Enter(QStringLiteral("PZQ"), QStringLiteral("-1"));
    QVERIFY(ValidatePZGroup(session()));
    QCOMPARE(GroupWriteCommands(session())["PZ"].command, std::string("\\\\\\PZ.H=2Q=-1\r"));
    QCOMPARE(GroupWriteCommands(session())["PZ"].echoKey, std::string("Q="));
    Check("PZHEnableCheckBox")->setChecked(false);
    Check("PZQEnableCheckBox")->setChecked(false);
    QVERIFY(ValidatePZGroup(session()));
    QVERIFY(GroupWriteCommands(session())["PZ"].command.empty());
    int before = rig.sim.requestCount();
    QVERIFY(WritePZGroup(session()));
    QCOMPARE(rig.sim.requestCount(), before);

    QVERIFY(ReadPQGroup1(session(), true, std::string()));
    Enter(QStringLiteral("PQQ"), QStringLiteral("3"));
    Enter(QStringLiteral("PQY"), QStringLiteral("5"));
    Enter(QStringLiteral("PQE"), QStringLiteral("1"));
    Enter(QStringLiteral("PQL"), QStringLiteral("0"));
    QCOMPARE(Combo("PQEComboBox")->currentText(), QStringLiteral("разрешен"));
    QVERIFY(ValidatePQGroup1(session()));
    QCOMPARE(GroupWriteCommands(session())["PQ1"].command, std::string("\\\\\\PQ.Q=3Y=5E=1L=0\r"));
    QCOMPARE(GroupWriteCommands(session())["PQ1"].echoKey, std::string("L="));
    session().link.DeviceProbed = true;
    session().link.MaxInputNumber = 10;
    QVERIFY(ReadPQGroup2(session(), true, std::string()));
    Enter(QStringLiteral("PQP"), QStringLiteral("2"));
    Enter(QStringLiteral("PQZ"), QStringLiteral("6"));
    Enter(QStringLiteral("PQT"), QStringLiteral("9"));
    Enter(QStringLiteral("PQV"), QStringLiteral("10"));
    QVERIFY(ValidatePQGroup2(session()));
    QCOMPARE(GroupWriteCommands(session())["PQ2"].command, std::string("\\\\\\PQ.P=2Z=6T=9V=10\r"));
    QCOMPARE(GroupWriteCommands(session())["PQ2"].echoKey, std::string("V="));
    // A controller value beyond the list: box ticked, nothing chosen, refused.
    rig.sim.setValue(QStringLiteral("PQ"), u'Q', QStringLiteral("9"));
    QVERIFY(ReadPQGroup1(session(), true, std::string()));
    QVERIFY(Check("PQQEnableCheckBox")->isChecked());
    QCOMPARE(Combo("PQQComboBox")->currentIndex(), -1);
    QVERIFY(!ValidatePQGroup1(session()));
    QCOMPARE(form().ErrorLabel->text(),
             QStringLiteral("Запись не выполнена! Ошибка при вводе \"Номер выхода\" в пункте \"Выпускной клапан регулятора\"!"));
}

// A connection that cannot be reached counts as below its lower bound: after
// the access box, its input-error text, and the focus stays where it was
// (the inputs of PZ and PQ and the outputs of PZ).
void TstTabP::unreachableConnections_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("PZA") << "PZA" << "Ошибка при вводе номера входа датчика напряжения аккумулятора";
    QTest::newRow("PZU") << "PZU" << "Ошибка при вводе номера входа датчика напряжения сети 220В!";
    QTest::newRow("PZE") << "PZE" << "Ошибка при вводе номера входа внешнего управления одорированием!";
    QTest::newRow("PZH") << "PZH" << "Ошибка при вводе номера выхода подогревателя";
    QTest::newRow("PZQ") << "PZQ" << "Ошибка при вводе номера выхода сигнала \"В работе\"!";
    QTest::newRow("PQT") << "PQT"
                         << "Ошибка при вводе \"Номер входа\" в пункте \"Датчик МАКС давления ёмкости хранения\"!";
    QTest::newRow("PQV") << "PQV"
                         << "Ошибка при вводе \"Номер входа в пункте\" \"Датчик МИН давления ёмкости хранения\"!";
}

void TstTabP::unreachableConnections()
{
    const vaxtest::ExpectBoxes boxes {{"Не могу найти элемент по имени NOSUCH"}};
    QFETCH(QString, name);
    QFETCH(QString, text);
    Rig rig(*this);
    session().link.DeviceProbed = true;
    session().link.MaxInputNumber = 15;
    const GroupDef* real = DefOf(name);
    QVERIFY(real);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadGroup(session(), *real, true, std::string()));
    ClosePort(session());
    // The group as it is, but the parameter's item is not in the registry.
    GroupDef def = *real;
    def.id = "T_" + real->id;
    for (GroupParam& p : def.params) {
        if (p.name == name.toStdString())
            p.name = "NOSUCH";
    }
    form().show();
    QApplication::setActiveWindow(&form());
    form().CfgPageControl->setCurrentIndex(0);
    form().CancelBitBtn->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form().CancelBitBtn);
    form().ErrorLabel->clear();
    SetWriteAllMode(session());
    MessageService::clearHistory();
    QVERIFY(!ValidateGroup(session(), def));
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не могу найти элемент по имени NOSUCH")});
    QCOMPARE(form().ErrorLabel->text(), QStringLiteral("Запись не выполнена! ") + text);
    // Every event posted before this marker has been delivered once it has
    // run: a focus the validation moved would show now.
    bool delivered = false;
    QMetaObject::invokeMethod(&form(), [&delivered] { delivered = true; }, Qt::QueuedConnection);
    VAX_WAIT(delivered, QStringLiteral("the events posted before the marker"));
    QCOMPARE(QApplication::focusWidget(), form().CancelBitBtn);
    QCOMPARE(form().CfgPageControl->currentIndex(), 0);
    form().hide();
    session().link.DeviceProbed = false;
    session().link.MaxInputNumber = 0;
}

// Both PQ commands accept a header of "P" and another letter, and load their
// fields from it; without the echo the reply does not count.
void TstTabP::regulatorPartialMarker()
{
    const vaxtest::ExpectBoxes boxes {{"Не удалось прочитать параметры электрических подключений регулятора!"}};
    Rig rig(*this);
    rig.sim.setValue(QStringLiteral("PQ"), u'Y', QStringLiteral("6"));
    rig.sim.setValue(QStringLiteral("PQ"), u'T', QStringLiteral("7"));
    confsim::Faults f;
    f.markerOverride = QStringLiteral("PX");
    rig.sim.setFaults(f);
    QVERIFY(OpenDeviceLink(session()));
    MessageService::clearHistory();
    QVERIFY(ReadPQGroup1(session(), true, std::string()));
    QVERIFY(ReadPQGroup2(session(), true, std::string()));
    QCOMPARE(rig.sim.requestCount(), 2);
    QCOMPARE(Item<ItemInt>("PQY")->value, 6);
    QCOMPARE(Item<ItemInt>("PQT")->value, 7);
    QVERIFY(Texts().isEmpty());
    // A reply without "Y=": PQY cleared, the others loaded.
    f.markerOverride.clear();
    rig.sim.setFaults(f);
    rig.sim.omitField(QStringLiteral("PQ"), u'Y');
    QVERIFY(ReadPQGroup1(session(), true, std::string()));
    QVERIFY(Item<ItemInt>("PQY")->IsEmpty());
    QVERIFY(!Check("PQYEnableCheckBox")->isChecked());
    QCOMPARE(Item<ItemInt>("PQE")->value, 1);
    // No echo: no reply.
    Quick(rig.sim);
    f.markerOverride = QStringLiteral("PX");
    f.noEcho = true;
    rig.sim.setFaults(f);
    MessageService::clearHistory();
    QVERIFY(!ReadPQGroup1(session(), true, std::string()));
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не удалось прочитать параметры электрических подключений регулятора!")});
}

// What each writer of tab P does after a write: the levels never read back;
// the others read back after a mismatch (unless from a file) and return
// true whatever it gives.
void TstTabP::endings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<bool>("readBackFails");
    QTest::addColumn<int>("readBacks");   // read requests after the write (3 x 3 when they fail)
    QTest::addColumn<QByteArray>("readBack");
    QTest::newRow("PM levels mismatch") << "PMA" << "160" << true << false << false << 0 << QByteArray();
    QTest::newRow("PM geometry mismatch") << "PMD" << "9000" << true << false << false << 1 << QByteArray("PM.DH");
    QTest::newRow("PM geometry confirmed") << "PMD" << "9000" << false << false << false << 0 << QByteArray();
    QTest::newRow("PD mismatch, read-back fails") << "PDG" << "5" << true << false << true << 9 << QByteArray("PD.DFG");
    QTest::newRow("PD mismatch from file") << "PDG" << "5" << true << true << false << 0 << QByteArray();
    QTest::newRow("PZ mismatch") << "PZY" << "3" << true << false << false << 1 << QByteArray("PZ.HAULTVYEQ");
    QTest::newRow("PQ outlet mismatch") << "PQE" << "0" << true << false << false << 1 << QByteArray("PQ.QYEL");
    QTest::newRow("PQ inlet mismatch, read-back fails") << "PQZ" << "5" << true << false << true << 9
                                                        << QByteArray("PQ.PZTV");
}

void TstTabP::endings()
{
    QFETCH(QString, name);
    QFETCH(QString, entry);
    QFETCH(bool, refused);
    QFETCH(bool, fromFile);
    QFETCH(bool, readBackFails);
    QFETCH(int, readBacks);
    QFETCH(QByteArray, readBack);
    const vaxtest::ExpectBoxes boxes {
        {refused ? "Не удалось изменить " : ""},         // the controller kept its value
        {readBackFails ? "Не удалось прочитать " : ""},  // the read-back failed
    };
    Rig rig(*this);
    const Ending e = RunEnding(rig, name, entry, refused, fromFile, readBackFails);
    QVERIFY(e.result);
    QCOMPARE(WritesOf(e.requests).size(), 1);
    QCOMPARE(e.requests.size() - 1, readBacks);
    if (readBacks > 0)
        QCOMPARE(e.requests[1], kRead + readBack);
}

QTEST_MAIN(TstTabP)
#include "tst_tabp.moc"
