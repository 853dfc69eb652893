// The settings groups of tab M (MU, MF, MS, MC, MM, MHC, MHF, MH) against the
// simulated controller: every bound and one step beyond it with its exact
// text, the instances of MF, MC and MH, the portion's decimals and bound, the
// two write commands of a pulse meter, the writers' endings, the partial
// reply of MHF and the controller's own line quoted by MH.
#include "tabmprig.h"

#include <QLocale>

using namespace conf;
using namespace flow;
using namespace tabmp;

namespace {

const QString kMC4 = QStringLiteral("MC4");

} // namespace

class TstTabM : public QObject, public tabmp::TabCases {
    Q_OBJECT
private slots:
    void init() { beginFlowCase(); QLocale::setDefault(QLocale::c()); }
    void cleanup() { endFlowCase(); }

    void bounds_data();
    void bounds();
    void lineInstance();
    void rangeErrorBringsLinePageToFront();
    void pulseMeterPortionBound_data();
    void pulseMeterPortionBound();
    void pulseMeterDecimalsFromReplyOnly();
    void pulseMeterTwoCommands();
    void pulseMeterMissingEchoes();
    void sensorInstance();
    void sensorQuotesControllerLine();
    void endings_data();
    void endings();
    void pliPartialReplyClears();
    void pliFieldsMayBeMissing();
};

// Every bound and one step beyond; the texts as the operator reads them.
void TstTabM::bounds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    struct Row {
        const char* name;
        const char* entry;
        const char* text;
    };
    const Row rows[] = {
        // MU: the speed accepts 0, and its text says what is checked.
        {"MUS", "0", ""},
        {"MUS", "19200", ""},
        {"MUS", "-1", "Скорость обмена вычислителей расхода газа не должна быть отрицательной!"},
        {"MUS", "", "Ошибка при вводе скорости обмена вычислителей расхода газа!"},
        {"MUR", "0", ""},
        {"MUR", "10", ""},
        {"MUR", "11", "Количество повторных запросов вычислителей расхода газа должно быть в диапазоне [0-10]!"},
        {"MUR", "-1", "Количество повторных запросов вычислителей расхода газа должно быть в диапазоне [0-10]!"},
        {"MUI", "300000", ""},
        {"MUI", "300001", "Интервал между запросами к вычислителю расхода газа должен быть в диапазоне [0-300000] мс!"},
        {"MUD", "15000", ""},
        {"MUD", "15001",
         "Максимальная задержка ответа от вычислителя расхода газа должен быть в диапазоне [0-15000] мс!"},
        {"MUG", "2000", ""},
        {"MUG", "2001", "Интервал между байтами ответа от вычислителя расхода газа должен быть в диапазоне [0-2000] мс!"},
        // MF, line 6.
        {"MFA6", "0", ""},
        {"MFA6", "253", ""},
        {"MFA6", "254", "Адрес вычислителя газа 6 должен быть в диапазоне [0-253] !"},
        {"MFA6", "-1", "Адрес вычислителя газа 6 должен быть в диапазоне [0-253] !"},
        {"MFA6", "12a", "Ошибка при вводе адреса вычислителя газа 6 !"},
        {"MFP6", "2", ""},
        {"MFP6", "20", ""},
        {"MFP6", "1", "Длина преамбулы вычислителя газа 6 должна быть в диапазоне [2-20] !"},
        {"MFP6", "21", "Длина преамбулы вычислителя газа 6 должна быть в диапазоне [2-20] !"},
        {"MFT6", "", "Ошибка при вводе типа расходомера для вычислителя 6 !"},
        {"MFI6", "4", ""},
        {"MFI6", "", "Ошибка при вводе номера нитки вычислителя газа 6 !"},
        // MS.
        {"MST", "30", ""},
        {"MST", "600", ""},
        {"MST", "29", "Тайм-аут обновления данных в параметрах пассивного ввода расхода должен быть в диапазоне [30-600] секунд!"},
        {"MST", "601", "Тайм-аут обновления данных в параметрах пассивного ввода расхода должен быть в диапазоне [30-600] секунд!"},
        {"MSC", "", "Ошибка при вводе номер входа в параметрах пассивного ввода расхода!"},
        {"MSE", "", "Ошибка при вводе разрешение выбранного входа в параметрах пассивного ввода расхода!"},
        // MC, meter 3.
        {"MCX3", "0.01", ""},
        {"MCX3", "1000", ""},
        {"MCX3", "0.009",
         "Значение минимального расхода (отсечки) импульсного расходомера 3 должно быть в диапазоне [0.01-1000.00] м3/час!"},
        {"MCX3", "1000.5",
         "Значение минимального расхода (отсечки) импульсного расходомера 3 должно быть в диапазоне [0.01-1000.00] м3/час!"},
        {"MCX3", "x", "Ошибка при вводе значения минимального расхода (отсечки) импульсного расходомера 3 !"},
        {"MCS3", "20", ""},
        {"MCS3", "500000", ""},
        {"MCS3", "19", "Длина строба антидребезга импульсного расходомера 3 должна быть в диапазоне [20-500000] мкс!"},
        {"MCS3", "500001", "Длина строба антидребезга импульсного расходомера 3 должна быть в диапазоне [20-500000] мкс!"},
        {"MCS3", "", "Ошибка при вводе длины строба антидребезга импульсного расходомера 3 !"},
        {"MCN3", "", "Ошибка при вводе номера счетного входа импульсного расходомера 3 !"},
        {"MCZ3", "", "Ошибка при вводе пропуска импульса при отсечке для счетного входа импульсного расходомера 3 !"},
        {"MCP3", "", "Ошибка при вводе значения порции импульсного расходомера 3 !"},
        // MM.
        {"MMA", "1", ""},
        {"MMA", "247", ""},
        {"MMA", "0", "Modbus-адрес обмена с САУ ГРС должен быть в диапазоне [1-247]!"},
        {"MMA", "248", "Modbus-адрес обмена с САУ ГРС должен быть в диапазоне [1-247]!"},
        {"MMS", "0", ""},
        {"MMS", "19200", ""},
        {"MMS", "-1", "Скорость обмена с САУ ГРС не должна быть отрицательной!"},
        {"MMD", "0", ""},
        {"MMD", "100", ""},
        {"MMD", "101", "Задержка ответа обмена с САУ ГРС должна быть в диапазоне [0-100] мс!"},
        {"MMD", "-1", "Задержка ответа обмена с САУ ГРС должна быть в диапазоне [0-100] мс!"},
        {"MMC", "", "Ошибка при вводе режима оповещения для САУ ГРС!"},
        // MHC and MHF.
        {"MHCR", "", "Ошибка при вводе количества повторных HART-запросов (Конфигурирование-Параметры опроса HART-BELL)!"},
        {"MHCI", "300000", ""},
        {"MHCI", "300001", "Интервал между HART-запросами должен быть в диапазоне [0-300000] мс! (Конфигурирование-Параметры опроса HART-BELL)"},
        {"MHCI", "-1", "Интервал между HART-запросами должен быть в диапазоне [0-300000] мс! (Конфигурирование-Параметры опроса HART-BELL)"},
        {"MHCI", "", "Ошибка при вводе интервала между HART-запросами!"},
        {"MHCD", "5000", ""},
        {"MHCD", "5001", "Максимальная задержка ответа на HART-запрос должна быть в диапазоне [0-5000] мс! (Конфигурирование-Параметры опроса HART-BELL)"},
        {"MHCG", "5000", ""},
        {"MHCG", "5001", "Максимальный интервала между байтами ответа в HART-запросе должен быть в диапазоне [0-5000] мс! (Конфигурирование-Параметры опроса HART-BELL)"},
        {"MHCN", "", "Ошибка при вводе режима нестандартного опроса по HART! (Конфигурирование-Параметры опроса HART-BELL)"},
        {"MHFI", "300000", ""},
        {"MHFI", "300001", "Интервал между PLI-запросами должен быть в диапазоне [0-300000] мс! (Конфигурирование-Параметры опроса HART-Параметры опроса PLI)"},
        {"MHFI", "", "Ошибка при вводе интервала между PLI-запросами! (Конфигурирование-Параметры опроса HART-Параметры опроса PLI)"},
        {"MHFD", "5000", ""},
        {"MHFD", "5001", "Максимальная задержка ответа на PLI-запрос должна быть в диапазоне [0-5000] мс! (Конфигурирование-Параметры опроса HART-Параметры опроса PLI)"},
        {"MHFG", "5001", "Максимальный интервала между байтами ответа в PLI-запросе должен быть в диапазоне [0-5000] мс! (Конфигурирование-Параметры опроса HART-Параметры опроса PLI)"},
        {"MHFA", "", "Ошибка при вводе включения монитора линии опроса по PLI! (Конфигурирование-Параметры опроса HART-Параметры опроса PLI)"},
        // MH, the sensor of the storage tank's pressure.
        {"MHPT", "0", ""},
        {"MHPT", "300000", ""},
        {"MHPT", "300001", "Темп опроса HART-датчика давления емкости хранения должен быть в диапазоне [0-300000] мс!"},
        {"MHPT", "-1", "Темп опроса HART-датчика давления емкости хранения должен быть в диапазоне [0-300000] мс!"},
        {"MHPS", "1000", ""},
        {"MHPS", "120000", ""},
        {"MHPS", "999", "Пусковая пауза связи HART-датчика давления емкости хранения должна быть в диапазоне [1000-120000] мс!"},
        {"MHPS", "120001", "Пусковая пауза связи HART-датчика давления емкости хранения должна быть в диапазоне [1000-120000] мс!"},
        {"MHPS", "", "Ошибка при вводе пусковой паузы связи HART-датчика давления емкости хранения !"},
        {"MHPP", "2", ""},
        {"MHPP", "25", ""},
        {"MHPP", "1", "Длина преамбулы HART-датчика давления емкости хранения должна быть в диапазоне [2-25]!"},
        {"MHPP", "26", "Длина преамбулы HART-датчика давления емкости хранения должна быть в диапазоне [2-25]!"},
        {"MHPI", "1000", ""},
        {"MHPI", "120000", ""},
        {"MHPI", "999", "Интервал достоверности данных HART-датчика давления емкости хранения должен быть в диапазоне [1000-120000] мс !"},
        {"MHPI", "120001", "Интервал достоверности данных HART-датчика давления емкости хранения должен быть в диапазоне [1000-120000] мс !"},
        {"MHTS", "999", "Пусковая пауза связи HART-датчика температуры должна быть в диапазоне [1000-120000] мс!"},
    };
    for (const Row& r : rows) {
        QTest::addRow("%s %s", r.name, *r.entry ? r.entry : "empty")
            << QString::fromLatin1(r.name) << QString::fromLatin1(r.entry) << QString::fromUtf8(r.text);
    }
}

void TstTabM::bounds()
{
    QFETCH(QString, name);
    QFETCH(QString, entry);
    QFETCH(QString, text);
    Rig rig(*this);
    CheckEntry(name, entry, text,
               text.isEmpty() && FindEditByName(name.toStdString(), &form()) && !name.startsWith(QStringLiteral("MC"))
                   ? QByteArray(1, FieldOf(name).toLatin1()) + '=' + entry.toLatin1()
                   : QByteArray());
}

// Line 6 (index 5): its own read command, items, request without a point and
// texts that end with its number.
void TstTabM::lineInstance()
{
    const vaxtest::ExpectBoxes boxes {
        {"Не удалось записать тип расходомера вычислителя газа 6 !"},
        {"Не удалось распознать тип расходомера вычислителя газа 6 !"},
        {"Не удалось прочитать параметры опроса вычислителя расхода газа 6 !"},
    };
    Rig rig(*this);
    const QString mf6 = QStringLiteral("MF6");
    rig.sim.setValue(mf6, u'A', QStringLiteral("7"));
    rig.sim.setValue(mf6, u'P', QStringLiteral("9"));
    rig.sim.setValue(mf6, u'T', QStringLiteral("3"));
    rig.sim.setValue(mf6, u'I', QStringLiteral("2"));
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadMFGroup(session(), 5, true, std::string()));
    QCOMPARE(rig.requests(), QList<QByteArray> {kRead + "MF6.APTI"});
    QCOMPARE(Item<ItemInt>("MFA6")->value, 7);
    QCOMPARE(Combo("MFT6ComboBox")->currentText(), QStringLiteral("СМ-318 v3.0"));
    QCOMPARE(Combo("MFI6ComboBox")->currentText(), QStringLiteral("2"));

    SetWriteAllMode(session());
    QVERIFY(ValidateMFGroup(session(), 5));
    QCOMPARE(GroupWriteCommands(session())["MF6"].command, std::string("\\\\\\MF6A=7P=9T=3I=2\r"));
    QCOMPARE(GroupWriteCommands(session())["MF6"].echoKey, std::string("I="));
    SetWriteChangesMode(session());
    Enter(QStringLiteral("MFP6"), QStringLiteral("10"));
    Enter(QStringLiteral("MFI6"), QStringLiteral("4"));
    QVERIFY(ValidateMFGroup(session(), 5));
    QCOMPARE(GroupWriteCommands(session())["MF6"].command, std::string("\\\\\\MF6P=10I=4\r"));

    // The controller leaves out T: its text for line 6, then the line is read
    // back (three passes, all without T) and the writer gives the read-back's
    // result.
    Quick(rig.sim);
    rig.sim.omitField(mf6, u'T');
    MessageService::clearHistory();
    SetWriteAllMode(session());
    QVERIFY(ValidateMFGroup(session(), 5));
    int before = rig.sim.requestCount();
    session().write.WriteInProgress = true;
    QVERIFY(!WriteMFGroup(session(), 5));
    QCOMPARE(rig.requests(before), (QList<QByteArray> {kWrite + "MF6A=7P=10T=3I=4", kRead + "MF6.APTI",
                                                        kRead + "MF6.APTI", kRead + "MF6.APTI"}));
    QCOMPARE(Texts(), (QStringList {QStringLiteral("Не удалось записать тип расходомера вычислителя газа 6 !"),
                                    QStringLiteral("Не удалось распознать тип расходомера вычислителя газа 6 !")}));
    // From a file: no read-back, true.
    session().values.SettingsFromFile = true;
    before = rig.sim.requestCount();
    QVERIFY(WriteMFGroup(session(), 5));
    QCOMPARE(rig.requests(before).size(), 1);
    session().values.SettingsFromFile = false;

    // No answer to the read: the line's own read-failure text, on the third pass.
    rig.sim.setFaults(confsim::Faults {true});
    MessageService::clearHistory();
    session().write.WriteInProgress = false;
    QVERIFY(!ReadMFGroup(session(), 5, true, std::string()));
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не удалось прочитать параметры опроса вычислителя расхода газа 6 !")});
}

void TstTabM::rangeErrorBringsLinePageToFront()
{
    Rig rig(*this);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadMFGroup(session(), 3, true, std::string()));
    ClosePort(session());
    form().show();
    QApplication::setActiveWindow(&form());
    form().CfgPageControl->setCurrentIndex(0);
    auto* lines = form().findChild<QTabWidget*>(QStringLiteral("RashodomerOprosParamsPageControl"));
    QVERIFY(lines);
    lines->setCurrentIndex(0);
    Enter(QStringLiteral("MFA4"), QStringLiteral("254"));
    SetWriteAllMode(session());
    QVERIFY(!ValidateMFGroup(session(), 3));
    QCOMPARE(lines->currentWidget()->objectName(), QStringLiteral("Line4TabSheet"));
    QCOMPARE(form().CfgPageControl->currentWidget()->objectName(), QStringLiteral("ConfigurationTabSheet"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(FindEditByName("MFA4", &form())));

    // An input error moves nothing.
    lines->setCurrentIndex(0);
    Enter(QStringLiteral("MFA4"), QString());
    QVERIFY(!ValidateMFGroup(session(), 3));
    QCOMPARE(lines->currentWidget()->objectName(), QStringLiteral("Line1TabSheet"));
    form().hide();
}

// The portion's lower bound follows the decimals the controller's reply
// gave it (1, 0.1, 0.01, 0.001, then 0.0001), the bound itself passes and
// goes out a hair above it: in its write format, then a digit "1".
void TstTabM::pulseMeterPortionBound_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("bound");   // empty: the entry passes
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("4 decimals, bound") << "0.0010" << "0.0010" << "0.0001" << "" << QByteArray("P=0.000101X");
    QTest::newRow("4 decimals, below") << "0.0010" << "0.0010" << "0.00009" << "0.0001" << QByteArray();
    QTest::newRow("0 decimals, bound") << "5" << "5" << "1" << "" << QByteArray("P=1.01X");
    QTest::newRow("0 decimals, below") << "5" << "5" << "0.5" << "1" << QByteArray();
    QTest::newRow("1 decimal, bound") << "2.5" << "2.5" << "0.1" << "" << QByteArray("P=0.101X");
    QTest::newRow("2 decimals, bound") << "0.25" << "0.25" << "0.01" << "" << QByteArray("P=0.0101X");
    QTest::newRow("2 decimals, below") << "0.25" << "0.25" << "0.009" << "0.01" << QByteArray();
    QTest::newRow("3 decimals, bound") << "0.010" << "0.010" << "0.001" << "" << QByteArray("P=0.00101X");
    QTest::newRow("3 decimals, below") << "0.010" << "0.010" << "0.0005" << "0.001" << QByteArray();
    QTest::newRow("6 decimals, bound") << "0.000100" << "0.000100" << "0.0001" << "" << QByteArray("P=0.00010001X");
    QTest::newRow("6 decimals, below") << "0.000100" << "0.000100" << "0.00009" << "0.0001" << QByteArray();
    QTest::newRow("6 decimals, top") << "0.000100" << "0.000100" << "3000" << "" << QByteArray("P=3000.0000000X");
    QTest::newRow("6 decimals, above") << "0.000100" << "0.000100" << "3000.5" << "0.0001" << QByteArray();
    QTest::newRow("above the bound") << "0.000100" << "0.000100" << "0.00011" << "" << QByteArray("P=0.0001100X");
}

void TstTabM::pulseMeterPortionBound()
{
    QFETCH(QString, reply);
    QFETCH(QString, shown);
    QFETCH(QString, entry);
    QFETCH(QString, bound);
    QFETCH(QByteArray, sent);
    Rig rig(*this);
    rig.sim.setValue(QStringLiteral("MC1"), u'P', reply);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadMCGroup(session(), 0, true, std::string()));
    ClosePort(session());
    QCOMPARE(FindEditByName("MCP1", &form())->text(), shown);
    CheckEntry(QStringLiteral("MCP1"), entry,
               bound.isEmpty() ? QString()
                               : QStringLiteral("Значение порции импульсного расходомера 1 должно быть в диапазоне [")
                       + bound + QStringLiteral("-3000] м3/импульс!"),
               sent);
}

// The decimals come from a reply only; a file keeps them. The bound in the
// text is written with the system's decimal separator.
void TstTabM::pulseMeterDecimalsFromReplyOnly()
{
    Rig rig(*this);
    rig.sim.setValue(QStringLiteral("MC2"), u'P', QStringLiteral("0.0010"));
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadMCGroup(session(), 1, true, std::string()));
    ClosePort(session());
    auto* p = Item<ItemFloat>("MCP2");
    QCOMPARE(p->decimals, 4);
    QCOMPARE(Item<ItemFloat>("MCX2")->decimals, 2);   // the minimum flow keeps its two
    const std::string file = "\\\\\\MCE2=1\r\n\\\\\\MCP2=2.5\r\n\\\\\\MCX2=3.5\r\n\\\\\\MCS2=50\r\n\\\\\\MCN2=4\r\n";
    QVERIFY(ReadMCGroup(session(), 1, false, file));
    QCOMPARE(p->decimals, 4);
    QCOMPARE(FindEditByName("MCP2", &form())->text(), QStringLiteral("2.5000"));
    QVERIFY(Item<ItemInt>("MCZ2")->IsEmpty());
    QVERIFY(!Check("MCZ2EnableCheckBox")->isChecked());

    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Enter(QStringLiteral("MCP2"), QStringLiteral("0,00005"));
    SetWriteAllMode(session());
    QVERIFY(!ValidateMCGroup(session(), 1));
    QCOMPARE(form().ErrorLabel->text(),
             QStringLiteral("Запись не выполнена! Значение порции импульсного расходомера 2 должно быть в диапазоне "
                            "[0,0001-3000] м3/импульс!"));
}

// Meter 4 writes with two commands: after a device read, write-all sends P
// and X, then S and N (E and Z only when changed). A mismatch in the first
// still sends the second, then the meter is read back once.
void TstTabM::pulseMeterTwoCommands()
{
    const vaxtest::ExpectBoxes boxes {
        {"Не удалось изменить значение минимального расхода (отсечки) импульсного расходомера 4 !"},
        {"Не удалось записать параметры импульсных расходомеров 4 !"},
    };
    Rig rig(*this);
    for (auto [f, v] : {std::pair {u'E', "1"}, {u'P', "0.000100"}, {u'X', "2.50"}, {u'S', "40"}, {u'N', "3"}, {u'Z', "1"}})
        rig.sim.setValue(kMC4, f, QString::fromLatin1(v));
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadMCGroup(session(), 3, true, std::string()));
    QCOMPARE(rig.requests(), QList<QByteArray> {kRead + "MC4.EPXSNZ"});
    QVERIFY(Check("MCE4CheckBox")->isChecked());
    QCOMPARE(Radio("MCZ4RadioGroup")->itemIndex(), 1);
    QCOMPARE(Combo("MCN4ComboBox")->currentText(), QStringLiteral("3"));

    SetWriteAllMode(session());
    QVERIFY(ValidateMCGroup(session(), 3));
    QCOMPARE(GroupWriteCommands(session())["MC4"].command, std::string("\\\\\\MC.C=4P=0.00010001X=2.500\r"));
    QCOMPARE(GroupWriteCommands(session())["MC4"].echoKey, std::string("X="));
    QCOMPARE(GroupWriteCommands(session())["MC4#2"].command, std::string("\\\\\\MC.C=4S=40N=3\r"));
    QCOMPARE(GroupWriteCommands(session())["MC4#2"].echoKey, std::string("N="));
    int before = rig.sim.requestCount();
    session().write.WriteInProgress = true;
    MessageService::clearHistory();
    QVERIFY(WriteMCGroup(session(), 3));
    QCOMPARE(rig.requests(before), (QList<QByteArray> {kWrite + "MC.C=4P=0.00010001X=2.500", kWrite + "MC.C=4S=40N=3"}));
    QVERIFY(Texts().isEmpty());

    // Changes mode, only the strobe changed: only the second command.
    SetWriteChangesMode(session());
    Enter(QStringLiteral("MCS4"), QStringLiteral("60"));
    QVERIFY(ValidateMCGroup(session(), 3));
    QVERIFY(GroupWriteCommands(session())["MC4"].command.empty());
    QCOMPARE(GroupWriteCommands(session())["MC4#2"].command, std::string("\\\\\\MC.C=4S=60\r"));
    QCOMPARE(GroupWriteCommands(session())["MC4#2"].echoKey, std::string("S="));

    // The controller keeps its minimum flow: the first command's text, the
    // second command all the same, then one read-back.
    rig.sim.rejectWrites(kMC4, u'X');
    SetWriteAllMode(session());
    Enter(QStringLiteral("MCX4"), QStringLiteral("3.00"));
    QVERIFY(ValidateMCGroup(session(), 3));
    before = rig.sim.requestCount();
    MessageService::clearHistory();
    QVERIFY(WriteMCGroup(session(), 3));
    QCOMPARE(rig.requests(before), (QList<QByteArray> {kWrite + "MC.C=4P=0.00010001X=3.000",
                                                        kWrite + "MC.C=4S=60N=3", kRead + "MC4.EPXSNZ"}));
    QCOMPARE(Texts(), QStringList {QStringLiteral(
                          "Не удалось изменить значение минимального расхода (отсечки) импульсного расходомера 4 !")});
    QCOMPARE(FindEditByName("MCX4", &form())->text(), QStringLiteral("2.50"));
    rig.sim.rejectWrites(kMC4, u'X', false);

    // A failed first exchange: the meter's text, the read-back, false; the
    // second command is not sent.
    Quick(rig.sim);
    Enter(QStringLiteral("MCX4"), QStringLiteral("3.00"));
    QVERIFY(ValidateMCGroup(session(), 3));
    before = rig.sim.requestCount();
    confsim::Faults f;
    f.failRequests = {before + 1, before + 2, before + 3};   // three attempts
    rig.sim.setFaults(f);
    MessageService::clearHistory();
    QVERIFY(!WriteMCGroup(session(), 3));
    QCOMPARE(rig.requests(before), (QList<QByteArray> {kWrite + "MC.C=4P=0.00010001X=3.000",
                                                        kWrite + "MC.C=4P=0.00010001X=3.000",
                                                        kWrite + "MC.C=4P=0.00010001X=3.000", kRead + "MC4.EPXSNZ"}));
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не удалось записать параметры импульсных расходомеров 4 !")});
}

// A write reply without Z is accepted silently; one without E says so only
// when E came from the controller, not from a file.
void TstTabM::pulseMeterMissingEchoes()
{
    const vaxtest::ExpectBoxes boxes {{"Не удалось записать разрешение использования канала импульсного расходомера 4 !"}};
    Rig rig(*this);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadMCGroup(session(), 3, true, std::string()));
    rig.sim.omitField(QStringLiteral("MC"), u'Z');
    rig.sim.omitField(QStringLiteral("MC"), u'E');
    SetWriteChangesMode(session());
    Enter(QStringLiteral("MCZ4"), QStringLiteral("1"));
    QVERIFY(ValidateMCGroup(session(), 3));
    QCOMPARE(GroupWriteCommands(session())["MC4#2"].command, std::string("\\\\\\MC.C=4Z=1\r"));
    int before = rig.sim.requestCount();
    MessageService::clearHistory();
    session().write.WriteInProgress = true;
    QVERIFY(WriteMCGroup(session(), 3));
    QCOMPARE(rig.requests(before).size(), 1);   // no mismatch, no read-back
    QVERIFY(Texts().isEmpty());
    // The value it took is the controller's now: no change left to write.
    QVERIFY(ValidateMCGroup(session(), 3));
    QVERIFY(GroupWriteCommands(session())["MC4#2"].command.empty());

    // E changed, read from the controller: its write-missing text and the
    // read-back.
    Enter(QStringLiteral("MCE4"), QStringLiteral("1"));
    QVERIFY(ValidateMCGroup(session(), 3));
    QCOMPARE(GroupWriteCommands(session())["MC4"].command, std::string("\\\\\\MC.C=4E=1\r"));
    before = rig.sim.requestCount();
    MessageService::clearHistory();
    QVERIFY(WriteMCGroup(session(), 3));
    QCOMPARE(rig.requests(before), (QList<QByteArray> {kWrite + "MC.C=4E=1", kRead + "MC4.EPXSNZ"}));
    QCOMPARE(Texts(), QStringList {QStringLiteral(
                          "Не удалось записать разрешение использования канала импульсного расходомера 4 !")});

    // E loaded from a file: every value is written, the missing E says nothing.
    const std::string file = "\\\\\\MCE4=1\r\n\\\\\\MCP4=2.000\r\n\\\\\\MCX4=3.50\r\n\\\\\\MCS4=50\r\n\\\\\\MCN4=4\r\n"
                             "\\\\\\MCZ4=0\r\n";
    QVERIFY(ReadMCGroup(session(), 3, false, file));
    SetWriteChangesMode(session());
    QVERIFY(ValidateMCGroup(session(), 3));
    QCOMPARE(GroupWriteCommands(session())["MC4"].command, std::string("\\\\\\MC.C=4E=1P=2.0000X=3.500\r"));
    QCOMPARE(GroupWriteCommands(session())["MC4#2"].command, std::string("\\\\\\MC.C=4S=50N=4Z=0\r"));
    session().values.SettingsFromFile = true;
    before = rig.sim.requestCount();
    MessageService::clearHistory();
    QVERIFY(WriteMCGroup(session(), 3));
    QCOMPARE(rig.requests(before).size(), 2);
    QVERIFY(Texts().isEmpty());
    session().values.SettingsFromFile = false;
}

// Sensor P (index 4): its read command, items, request without a point and
// texts that name it.
void TstTabM::sensorInstance()
{
    const vaxtest::ExpectBoxes boxes {
        {"Не удалось распознать пусковую паузу связи HART-датчика давления емкости хранения !"},
        {"Не удалось распознать длину преамбулы для HART-датчика мерной трубки !"},
    };
    Rig rig(*this);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadMHGroup(session(), 4, true, std::string()));
    QCOMPARE(rig.requests(), QList<QByteArray> {kRead + "MHP.TSPI"});
    QCOMPARE(Item<ItemInt>("MHPT")->value, 1000);
    QCOMPARE(Item<ItemInt>("MHPI")->value, 10000);
    QVERIFY(Check("MHPTEnableCheckBox")->isChecked());
    SetWriteAllMode(session());
    QVERIFY(ValidateMHGroup(session(), 4));
    QCOMPARE(GroupWriteCommands(session())["MH5"].command, std::string("\\\\\\MHPT=1000S=5000P=5I=10000\r"));
    QCOMPARE(GroupWriteCommands(session())["MH5"].echoKey, std::string("I="));
    // The rate switched off: neither checked nor written, S right after the letter.
    Check("MHPTEnableCheckBox")->setChecked(false);
    FindEditByName("MHPT", &form())->setText(QStringLiteral("999999"));
    QVERIFY(ValidateMHGroup(session(), 4));
    QCOMPARE(GroupWriteCommands(session())["MH5"].command, std::string("\\\\\\MHPS=5000P=5I=10000\r"));

    // A reply without T clears the rate and its box; one without S fails
    // with the sensor's text on the third pass.
    rig.sim.omitField(QStringLiteral("MHP"), u'T');
    QVERIFY(ReadMHGroup(session(), 4, true, std::string()));
    QVERIFY(Item<ItemInt>("MHPT")->IsEmpty());
    QVERIFY(!Check("MHPTEnableCheckBox")->isChecked());
    rig.sim.omitField(QStringLiteral("MHP"), u'S');
    MessageService::clearHistory();
    QVERIFY(!ReadMHGroup(session(), 4, true, std::string()));
    QCOMPARE(Texts(), QStringList {QStringLiteral(
                          "Не удалось распознать пусковую паузу связи HART-датчика давления емкости хранения !")});
    // The first sensor names the measuring tube.
    MessageService::clearHistory();
    rig.sim.omitField(QStringLiteral("MHM"), u'P');
    QVERIFY(!ReadMHGroup(session(), 0, true, std::string()));
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не удалось распознать длину преамбулы для HART-датчика мерной трубки !")});
}

// A refused start pause: the write-missing text quotes the controller's line
// beginning "Пусковая ", verbatim (a "%s" or "%n" in it stays as it is);
// without such a line the text stands alone. The sensor is read back and
// the writer gives that read's result.
void TstTabM::sensorQuotesControllerLine()
{
    const vaxtest::ExpectBoxes boxes {
        {" Получена ошибка: \"Пусковая пауза %s %n вне диапазона\"."},
        {"Не удалось распознать пусковую паузу связи HART-датчика давления емкости хранения !"},
        {"Не удалось изменить пусковую паузу HART-датчика давления емкости хранения !"},
        {"Не удалось записать пусковую паузу связи HART-датчика давления емкости хранения !"},
    };
    Rig rig(*this);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadMHGroup(session(), 4, true, std::string()));
    Quick(rig.sim);
    rig.sim.omitField(QStringLiteral("MHP"), u'S');
    rig.sim.setExtraLines(QStringLiteral("MHP"), {QStringLiteral("Пусковая пауза %s %n вне диапазона")});
    SetWriteChangesMode(session());
    Enter(QStringLiteral("MHPS"), QStringLiteral("6000"));
    QVERIFY(ValidateMHGroup(session(), 4));
    MessageService::clearHistory();
    session().write.WriteInProgress = true;
    int before = rig.sim.requestCount();
    QVERIFY(!WriteMHGroup(session(), 4));   // the read-back finds no S either
    QCOMPARE(rig.requests(before).size(), 4);
    const QString missing = QStringLiteral("Не удалось записать пусковую паузу связи HART-датчика давления емкости хранения !");
    QCOMPARE(Texts(), (QStringList {missing + QStringLiteral(" Получена ошибка: \"Пусковая пауза %s %n вне диапазона\"."),
                                    QStringLiteral("Не удалось распознать пусковую паузу связи HART-датчика давления "
                                                   "емкости хранения !")}));

    // No such line: the text alone; the read-back answers, the writer true.
    // (The echo key is found in the echoed request line.)
    rig.sim.setExtraLines(QStringLiteral("MHP"), {});
    rig.sim.omitField(QStringLiteral("MHP"), u'S', false);
    QVERIFY(ReadMHGroup(session(), 4, true, std::string()));
    Enter(QStringLiteral("MHPS"), QStringLiteral("6500"));
    QVERIFY(ValidateMHGroup(session(), 4));
    rig.sim.setReplyHook([](const QByteArray& request) -> std::optional<QByteArray> {
        if (!request.startsWith(kWrite + "MHP"))
            return std::nullopt;
        return Frame(request, "MHP", {});
    });
    MessageService::clearHistory();
    QVERIFY(WriteMHGroup(session(), 4));
    QCOMPARE(Texts(), QStringList {missing});
    rig.sim.setReplyHook({});

    // Another value in the echo: the differs text, nothing quoted.
    rig.sim.rejectWrites(QStringLiteral("MHP"), u'S');
    rig.sim.setExtraLines(QStringLiteral("MHP"), {QStringLiteral("Пусковая пауза: ошибка")});
    Enter(QStringLiteral("MHPS"), QStringLiteral("7000"));
    QVERIFY(ValidateMHGroup(session(), 4));
    MessageService::clearHistory();
    QVERIFY(WriteMHGroup(session(), 4));
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не удалось изменить пусковую паузу HART-датчика давления емкости хранения !")});
}

// What each writer does after a write: MU always reads back (also for
// settings from a file) and returns that read; MF, MH and MC return the
// read-back after a mismatch; the others read back after a mismatch and
// return true whatever it gives.
void TstTabM::endings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<bool>("readBackFails");
    QTest::addColumn<bool>("result");
    // Read requests after the write: a failed read-back makes three passes
    // of three attempts.
    QTest::addColumn<int>("readBacks");
    QTest::newRow("MU confirmed") << "MUR" << "4" << false << false << false << true << 1;
    QTest::newRow("MU from file") << "MUR" << "4" << false << true << false << true << 1;
    QTest::newRow("MU read-back fails") << "MUR" << "4" << false << false << true << false << 9;
    QTest::newRow("MF confirmed") << "MFA2" << "9" << false << false << false << true << 0;
    QTest::newRow("MF mismatch") << "MFA2" << "9" << true << false << false << true << 1;
    QTest::newRow("MF mismatch, read-back fails") << "MFA2" << "9" << true << false << true << false << 9;
    QTest::newRow("MF mismatch from file") << "MFA2" << "9" << true << true << false << true << 0;
    QTest::newRow("MH mismatch, read-back fails") << "MHRP" << "9" << true << false << true << false << 9;
    QTest::newRow("MC mismatch, read-back fails") << "MCS1" << "99" << true << false << true << false << 9;
    QTest::newRow("MC mismatch from file") << "MCS1" << "99" << true << true << false << true << 0;
    QTest::newRow("MS mismatch, read-back fails") << "MST" << "90" << true << false << true << true << 9;
    QTest::newRow("MS mismatch from file") << "MST" << "90" << true << true << false << true << 0;
    QTest::newRow("MM mismatch") << "MMD" << "20" << true << false << false << true << 1;
    QTest::newRow("MM confirmed") << "MMD" << "20" << false << false << false << true << 0;
    QTest::newRow("MHC mismatch, read-back fails") << "MHCD" << "600" << true << false << true << true << 9;
    QTest::newRow("MHF mismatch") << "MHFD" << "600" << true << false << false << true << 1;
}

void TstTabM::endings()
{
    QFETCH(QString, name);
    QFETCH(QString, entry);
    QFETCH(bool, refused);
    QFETCH(bool, fromFile);
    QFETCH(bool, readBackFails);
    QFETCH(bool, result);
    QFETCH(int, readBacks);
    const vaxtest::ExpectBoxes boxes {
        {refused ? "Не удалось изменить " : ""},         // the controller kept its value
        {readBackFails ? "Не удалось прочитать " : ""},  // the read-back failed
    };
    Rig rig(*this);
    const Ending e = RunEnding(rig, name, entry, refused, fromFile, readBackFails);
    QCOMPARE(e.result, result);
    int reads = 0;
    for (const QByteArray& r : e.requests)
        reads += r.startsWith(kRead) ? 1 : 0;
    QCOMPARE(reads, readBacks);
    QCOMPARE(WritesOf(e.requests).size(), e.requests.size() - reads);
    QVERIFY(!WritesOf(e.requests).isEmpty());
}

// A reply whose header ends with "MH" instead of "MHF": the six items are
// emptied and their boxes cleared, without a word; nothing is written then.
void TstTabM::pliPartialReplyClears()
{
    const vaxtest::ExpectBoxes boxes {{"Не удалось прочитать общие параметры опроса по HART!"}};
    Rig rig(*this);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadMHFGroup(session(), true, std::string()));
    QVERIFY(Check("MHFIEnableCheckBox")->isChecked());
    confsim::Faults partial;
    partial.markerOverride = QStringLiteral("MH");
    rig.sim.setFaults(partial);
    MessageService::clearHistory();
    int before = rig.sim.requestCount();
    QVERIFY(ReadMHFGroup(session(), true, std::string()));
    QCOMPARE(rig.sim.requestCount() - before, 1);
    QVERIFY(Texts().isEmpty());
    for (const char* n : {"MHFR", "MHFI", "MHFD", "MHFG", "MHFA", "MHFN"}) {
        QVERIFY2(Item<ItemInt>(n)->IsEmpty(), n);
        QVERIFY2(!Check((QByteArray(n) + "EnableCheckBox").constData())->isChecked(), n);
    }
    QCOMPARE(FindEditByName("MHFI", &form())->text(), QString());
    QCOMPARE(Radio("MHFARadioGroup")->itemIndex(), -1);
    SetWriteAllMode(session());
    QVERIFY(ValidateMHFGroup(session()));
    QVERIFY(GroupWriteCommands(session())["MHF"].command.empty());
    before = rig.sim.requestCount();
    QVERIFY(WriteMHFGroup(session()));
    QCOMPARE(rig.sim.requestCount(), before);
    // MHC knows no partial reply.
    partial.markerOverride = QStringLiteral("MH");
    rig.sim.setFaults(partial);
    Quick(rig.sim);
    MessageService::clearHistory();
    QVERIFY(!ReadMHCGroup(session(), true, std::string()));
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не удалось прочитать общие параметры опроса по HART!")});
}

// MHF items are optional: a missing field clears its item, an MHC field
// missing fails the read; a file without MHF lines leaves MHF empty.
void TstTabM::pliFieldsMayBeMissing()
{
    const vaxtest::ExpectBoxes boxes {
        {"Не удалось распознать режим нестандартного опроса по HART!"},
        {"Не удалось распознать максимальную задержку ответа на HART-запрос!"},
    };
    Rig rig(*this);
    rig.sim.omitField(QStringLiteral("MHF"), u'N');
    rig.sim.setValue(QStringLiteral("MHF"), u'R', QStringLiteral("7"));
    QVERIFY(OpenDeviceLink(session()));
    MessageService::clearHistory();
    QVERIFY(ReadMHFGroup(session(), true, std::string()));
    QCOMPARE(Combo("MHFRComboBox")->currentText(), QStringLiteral("7"));
    QVERIFY(Check("MHFREnableCheckBox")->isChecked());
    QVERIFY(Item<ItemInt>("MHFN")->IsEmpty());
    QVERIFY(!Check("MHFNEnableCheckBox")->isChecked());
    QVERIFY(Texts().isEmpty());
    SetWriteAllMode(session());
    QVERIFY(ValidateMHFGroup(session()));
    QCOMPARE(GroupWriteCommands(session())["MHF"].command, std::string("\\\\\\MHF.R=7I=1000D=500G=20A=0\r"));
    QCOMPARE(GroupWriteCommands(session())["MHF"].echoKey, std::string("A="));

    rig.sim.omitField(QStringLiteral("MHC"), u'N');
    QVERIFY(!ReadMHCGroup(session(), true, std::string()));
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не удалось распознать режим нестандартного опроса по HART!")});
    ClosePort(session());

    QVERIFY(ReadMHFGroup(session(), false, "\\\\\\MHCR=1\r\n"));
    for (const char* n : {"MHFR", "MHFI", "MHFD", "MHFG", "MHFA", "MHFN"})
        QVERIFY2(Item<ItemInt>(n)->IsEmpty(), n);
    // The same text read as a last try says so; a file read once is none.
    const std::string file = "\\\\\\MHCR=1\r\n\\\\\\MHCI=1\r\n";
    MessageService::clearHistory();
    QVERIFY(!ReadGroupOnce(session(), MHCGroupDef(), false, file, true));
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не удалось распознать максимальную задержку ответа на HART-запрос!")});
    MessageService::clearHistory();
    QVERIFY(!ReadMHCGroup(session(), false, file));
    QVERIFY(Texts().isEmpty());
}

QTEST_MAIN(TstTabM)
#include "tst_tabm.moc"
