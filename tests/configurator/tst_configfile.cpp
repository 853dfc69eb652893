// Configuration files: the exact bytes of a saved file, load then save (also
// of files the release before this one saved), a value outside a list, and
// the "Сохранить файл конфигурации" button (input errors refuse, conflicts
// ask, an existing file asks, the protocol beside the file never replaces it).
#include "flowrig.h"

#include "configfile.h"
#include "groupc.h"
#include "groupmx.h"
#include "ident.h"
#include "profile.h"

using namespace conf;

using namespace flow;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The controller state of the golden file.
void setGoldenController(confsim::ConfSim& sim)
{
    sim.setValue("R", u'C', "7");
    sim.setValue("R", u'E', "0");
    sim.setValue("RW", u'D', "25");
    const char* c = "0101010";   // B S A I X R L
    const char* cFields = "BSAIXRL";
    for (int i = 0; i < 7; ++i)
        sim.setValue("C", QChar(cFields[i]), QString(QChar(c[i])));
    const char* mx = "01101";    // H L P T V
    const char* mxFields = "HLPTV";
    for (int i = 0; i < 5; ++i)
        sim.setValue("MX", QChar(mxFields[i]), QString(QChar(mx[i])));
    sim.setValue("P", u'P', "4");
}

QByteArray goldenBytes()
{
    QList<QByteArray> lines = {
        "# Num=0123", "# Ver=2.1", "# SclVer=New",
        "\\\\\\RE=0", "\\\\\\RC=7",
        "\\\\\\RSD=-0", "\\\\\\RSM=3", "\\\\\\RST=2", "\\\\\\RSN=3",
        "\\\\\\RWD=25", "\\\\\\RWM=10", "\\\\\\RWT=3", "\\\\\\RWN=2",
        "\\\\\\CB=0", "\\\\\\CS=1", "\\\\\\CA=0", "", "\\\\\\CI=1", "", "\\\\\\CX=0", "\\\\\\CR=1", "\\\\\\CL=0",
    };
    for (int i = 23; i <= 216; ++i)
        lines << "";
    lines << "\\\\\\MXH=0" << "\\\\\\MXL=1" << "" << "\\\\\\MXP=1" << "\\\\\\MXT=0" << "\\\\\\MXV=1" << "";
    lines << "\\\\\\PP=4";
    for (int i = 225; i <= 229; ++i)
        lines << "";
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + "\r\n";
    return out;
}
} // namespace

// The cases of this test class, with their helpers.
class ConfigFileCases : public flow::FlowCases {
public:
    // Reads the whole configuration from the controller (every group built).
    bool readEverything()
    {
        if (!OpenDeviceLink(session()))
            return false;
        const bool ok = IdentifyDevice(session()) && ReadAllGroups(session(), true, std::string());
        ClosePort(session());
        return ok;
    }

    bool validateAll()
    {
        SetWriteAllMode(session());
        return ValidateAllGroups(session()).ok();
    }

    // Every group this build has takes part, as in the program (before the
    // case makes its items).
    void everyGroup()
    {
        ClearFamilies(session());
        RegisterBuiltGroups(session());
    }
};

class TstConfigFile : public QObject, public ConfigFileCases {
    Q_OBJECT
private slots:
    void init() { beginFlowCase(); }
    void cleanup() { endFlowCase(); }

    void goldenBytes229Lines();
    void loadThenSaveIsIdentical_data();
    void loadThenSaveIsIdentical();
    void earlierReleaseFileSavedAgain_data();
    void earlierReleaseFileSavedAgain();
    void valueOutsideListFailsValidation();
    void headerTextsAreNoParameters();
    void saveButtonRefusesAfterInputError();
    void saveButtonAsksAfterConflict_data();
    void saveButtonAsksAfterConflict();
    void saveButtonExistingFileAndProtocolBeside();
    void saveButtonWithoutController();
    void saveFailureIsReported();
    void everyParameterOnItsLine();
};

void TstConfigFile::goldenBytes229Lines()
{
    // Must run first: no other parameter of this process holds a value yet.
    const vaxtest::ExpectBoxes boxes {{"Версия: 2.1; Номер устройства = 0123."}};
    Rig rig(*this);
    setGoldenController(rig.sim);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(IdentifyDevice(session()));
    QVERIFY(ReadRGroup(session(), true, std::string()));
    QVERIFY(ReadRSRWGroups(session(), true, std::string()));
    QVERIFY(ReadMXGroup(session(), true, std::string()));
    QVERIFY(ReadCGroup(session(), true, std::string()));
    QVERIFY(ReadPGroup(session(), true, std::string()));
    ClosePort(session());
    const QString path = rig.dir.filePath("golden.vcfg");
    SaveConfigurationFile(session(), path);
    const QByteArray bytes = ReadFile(path);
    QCOMPARE(bytes.count("\r\n"), 229);
    QCOMPARE(bytes.count('\n'), 229);
    QCOMPARE(bytes, goldenBytes());
}

void TstConfigFile::loadThenSaveIsIdentical_data()
{
    QTest::addColumn<QString>("number");
    QTest::newRow("number and version") << "0123";
    QTest::newRow("both empty") << "";
}

void TstConfigFile::loadThenSaveIsIdentical()
{
    QFETCH(QString, number);
    const vaxtest::ExpectBoxes boxes {{"Версия: 2.1; Номер устройства = 0123."}};
    Rig rig(*this);
    rig.sim.setValue("RS", u'D', "+1");
    rig.sim.setValue("C", u'S', "0");
    QVERIFY(readEverything());
    if (number.isEmpty()) {
        session().link.ControllerNumber.clear();
        session().link.FirmwareVersion.clear();
    }
    session().program.DoCheck = 0;   // the simulator's defaults put several signals on one channel
    QVERIFY(validateAll());
    const QString a = rig.dir.filePath("a.vcfg");
    SaveConfigurationFile(session(), a);

    session().values.SettingsFromFile = true;
    QVERIFY(LoadSettingsFile(session(), a));
    // The clock fields show the computer's date, not anything from the file.
    QCOMPARE(form().findChild<QLineEdit*>("YearEdit")->text(), QString::number(QDate::currentDate().year()));
    QVERIFY(validateAll());
    const QString b = rig.dir.filePath("b.vcfg");
    SaveConfigurationFile(session(), b);
    QCOMPARE(ReadFile(b), ReadFile(a));
    QVERIFY(ReadFile(a).contains("\\\\\\RSD=+1\r\n\\\\\\RSM=3\r\n"));
    // A file load makes every value count as changed.
    SetWriteChangesMode(session());
    QVERIFY(ValidateCGroup(session()));
    QCOMPARE(GroupWriteCommands(session())["C"].command, std::string("\\\\\\C.B=1S=0A=1I=1X=1R=1L=1\r"));
}

// Files as the release before this one saved them, from an independent
// controller's settings and from one holding values finer than the form
// shows them (reals with the decimals the controller gave them, or those
// the form shows): loaded and saved again unchanged, with that controller
// attached, each is the same file, byte for byte. Also after a controller
// whose reals have other decimals was read.
void TstConfigFile::earlierReleaseFileSavedAgain_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("readFirst");
    for (const char* f : {"earlier-release-peer.vcfg", "earlier-release-finer.vcfg"}) {
        QTest::addRow("%s, loaded at once", f) << QString::fromLatin1(f) << false;
        QTest::addRow("%s, after a read", f) << QString::fromLatin1(f) << true;
    }
}

void TstConfigFile::earlierReleaseFileSavedAgain()
{
    QFETCH(QString, fixture);
    QFETCH(bool, readFirst);
    const QByteArray bytes = ReadFile(QStringLiteral(VAX_CONF_TEST_DATA "/") + fixture);
    QVERIFY(bytes.startsWith("# Num="));
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), 230);
    const QString number = QString::fromLatin1(lines[0].mid(6).chopped(1));
    const QString version = QString::fromLatin1(lines[1].mid(6).chopped(1));
    const vaxtest::ExpectBoxes boxes {{QStringLiteral("Версия: %1; Номер устройства = %2.").arg(version, number)}};
    everyGroup();
    Rig rig(*this);
    rig.sim.setIdentification(version, number);
    session().program.DoCheck = 0;
    if (readFirst) {
        // Reals with other decimals than the file's.
        rig.sim.setValue("CO", u'D', "850.0000");
        rig.sim.setValue("CO", u'I', "10.000");
        rig.sim.setValue("CO", u'C', "16");
        rig.sim.setValue("MC1", u'P', "1.00000");
        rig.sim.setValue("MC2", u'P', "2.00000000");
        QVERIFY(readEverything());
        QVERIFY(validateAll());
    } else {
        // The controller the file came from, as the save button finds it.
        QVERIFY(OpenDeviceLink(session()));
        QVERIFY(IdentifyDevice(session()));
        ClosePort(session());
    }
    const QString a = rig.dir.filePath(QStringLiteral("a.vcfg"));
    QVERIFY(writeFile(a, bytes));
    session().values.SettingsFromFile = true;
    QVERIFY(LoadSettingsFile(session(), a));
    QVERIFY2(validateAll(), qPrintable(form().ErrorLabel->text()));
    const QString b = rig.dir.filePath(QStringLiteral("b.vcfg"));
    SaveConfigurationFile(session(), b);
    const QList<QByteArray> again = ReadFile(b).split('\n');
    QCOMPARE(again.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(again[i], lines[i]);
    session().values.SettingsFromFile = false;
}

void TstConfigFile::valueOutsideListFailsValidation()
{
    const vaxtest::ExpectBoxes boxes {{"Версия: 2.1; Номер устройства = 0123."}};
    Rig rig(*this);
    QVERIFY(readEverything());
    session().program.DoCheck = 0;
    QVERIFY(validateAll());
    const QString a = rig.dir.filePath("a.vcfg");
    SaveConfigurationFile(session(), a);
    QByteArray bytes = ReadFile(a);
    QVERIFY(bytes.contains("\\\\\\CS=1\r\n"));
    bytes.replace("\\\\\\CS=1\r\n", "\\\\\\CS=5\r\n");
    QVERIFY(writeFile(a, bytes));
    QVERIFY(LoadSettingsFile(session(), a));
    QCOMPARE(Radio("CSRadioGroup")->itemIndex(), -1);
    SetWriteAllMode(session());
    QCOMPARE(ValidateAllGroups(session()).failure, ValidationFailure::Input);
    QCOMPARE(form().ErrorLabel->text(),
             QStringLiteral("Запись не выполнена! Ошибка при вводе параметра одоризации \"Настройка/Работа\"!"));
}

// The header carries the controller's own texts as it reported them. A key
// inside one of them is text, not a parameter: loading the file takes every
// value from its parameter line.
void TstConfigFile::headerTextsAreNoParameters()
{
    const vaxtest::ExpectBoxes boxes {{"Версия: 2.1 \\\\\\CS=1; Номер устройства = \\\\\\CB=1."}};
    Rig rig(*this);
    rig.sim.setIdentification(QStringLiteral("2.1 \\\\\\CS=1"), QStringLiteral("\\\\\\CB=1"));
    rig.sim.setValue("C", u'B', "0");
    rig.sim.setValue("C", u'S', "0");
    rig.sim.setValue("MX", u'H', "0");
    QVERIFY(readEverything());
    QCOMPARE(session().link.FirmwareVersion, QStringLiteral("2.1 \\\\\\CS=1"));
    QCOMPARE(session().link.ControllerNumber, QStringLiteral("\\\\\\CB=1"));
    session().program.DoCheck = 0;
    QVERIFY(validateAll());
    const QString path = rig.dir.filePath("header.vcfg");
    SaveConfigurationFile(session(), path);
    const QByteArray saved = ReadFile(path);
    QVERIFY(saved.startsWith("# Num=\\\\\\CB=1\r\n# Ver=2.1 \\\\\\CS=1\r\n"));
    QVERIFY(saved.contains("\r\n\\\\\\CB=0\r\n\\\\\\CS=0\r\n"));

    // The form shows other values before the load.
    ClickRadio("CBRadioGroup", 1);
    ClickRadio("CSRadioGroup", 1);
    session().values.SettingsFromFile = true;
    QVERIFY(LoadSettingsFile(session(), path));
    QCOMPARE(Item<ItemInt>("CB")->value, 0);
    QCOMPARE(Item<ItemInt>("CS")->value, 0);
    QCOMPARE(Radio("CBRadioGroup")->itemIndex(), 0);
    QCOMPARE(Radio("CSRadioGroup")->itemIndex(), 0);
    // Loaded again, the file is saved again line for line.
    QVERIFY(validateAll());
    const QString again = rig.dir.filePath("again.vcfg");
    SaveConfigurationFile(session(), again);
    QCOMPARE(ReadFile(again), saved);
}

void TstConfigFile::saveButtonRefusesAfterInputError()
{
    const vaxtest::ExpectBoxes boxes {
        {"Версия: 2.1; Номер устройства = 0123."},
        {"Запись не выполнена! Ошибка при вводе параметра подогревателя \"Режим настройки\"!"},
    };
    Rig rig(*this, true);
    QVERIFY(readEverything());
    session().program.DoCheck = 0;
    Radio("CXRadioGroup")->setItemIndex(-1);
    bool chooserCalled = false;
    program().SetFileChooser([&](QFileDialog*) {
        chooserCalled = true;
        return rig.dir.filePath("x.vcfg");
    });
    MessageService::clearHistory();
    QVERIFY(OffWindowThread([&] { SaveConfiguration(session()); }));
    QVERIFY(!chooserCalled);
    QVERIFY(!QFile::exists(rig.dir.filePath("x.vcfg")));
    const QString error = QStringLiteral("Запись не выполнена! Ошибка при вводе параметра подогревателя \"Режим настройки\"!");
    QCOMPARE(form().ErrorLabel->text(), error);
    QVERIFY(Texts().contains(error));
    QVERIFY(!Texts().contains(QStringLiteral("В текущей конфигурации обнаружены конфликты! Отменить запись?")));
    Radio("CXRadioGroup")->setItemIndex(1);
}

void TstConfigFile::saveButtonAsksAfterConflict_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("Да: not saved") << true;
    QTest::newRow("Нет: saved") << false;
}

void TstConfigFile::saveButtonAsksAfterConflict()
{
    QFETCH(bool, cancel);
    const vaxtest::ExpectBoxes boxes {
        {"Версия: 2.1; Номер устройства = 0123."},
        {"В текущей конфигурации обнаружены конфликты! Отменить запись?"},
    };
    Rig rig(*this, true);
    QVERIFY(readEverything());
    session().program.DoCheck = 1;
    // Heater and level-meter pump on output 3, both functions permitted.
    ClickRadio("MXHRadioGroup", 1);
    ClickRadio("MXLRadioGroup", 1);
    Check("MXLEnableCheckBox")->setChecked(true);
    // Every other signal off (through the controls, as the operator would).
    for (const char* n : {"PDD", "PDG"}) {
        Item<ItemInt>(n)->value = -1;   // "Отключен"
        Item<ItemInt>(n)->ShowValue();
    }
    for (const char* n : {"PQQ", "PQP", "PZQ", "PZU", "PZA", "PZE", "PQT", "PQV", "PZY", "PQZ", "PQY"})
        Item<ItemInt>(n)->ClearValue();
    for (const char* n : {"PZH", "PZL"}) {
        Item<ItemInt>(n)->value = 3;
        Item<ItemInt>(n)->ShowValue();
        EnableCheckBoxOf(Item<ItemInt>(n))->setChecked(true);
    }
    rig.answerQuestions(cancel);
    const QString path = rig.dir.filePath("c.vcfg");
    program().SetFileChooser([&](QFileDialog*) { return path; });
    MessageService::clearHistory();
    QVERIFY(OffWindowThread([&] { SaveConfiguration(session()); }));
    QVERIFY(Texts().contains(QStringLiteral("В текущей конфигурации обнаружены конфликты! Отменить запись?")));
    QCOMPARE(QFile::exists(path), !cancel);
    if (!cancel) {
        QVERIFY(ReadFile(path).contains("\\\\\\PZH=3\r\n"));
        QVERIFY(ReadFile(path).contains("\\\\\\PZL=3\r\n"));
    }
    QVERIFY(form().ErrorLabel->text().contains(
        QStringLiteral("Выход номер 3 назначен на выходные сигналы \"Выход подогревателя\" и \"Выход насоса уровнемера\" одновременно!")));
    Item<ItemInt>("PZH")->ClearValue();
    Item<ItemInt>("PZL")->ClearValue();
}

void TstConfigFile::saveButtonExistingFileAndProtocolBeside()
{
    const vaxtest::ExpectBoxes boxes {
        {"Версия: 2.1; Номер устройства = 0123."},
        {" уже существует. Отменить запись?"},
    };
    Rig rig(*this, true);
    QVERIFY(readEverything());
    session().program.DoCheck = 0;
    session().link.DeviceProbed = true;   // probed: the protocol goes beside the file
    // A configuration file named ".txt": its protocol must not replace it.
    const QString path = rig.dir.filePath("conf.txt");
    program().SetFileChooser([&](QFileDialog*) { return path; });
    QVERIFY(OffWindowThread([&] { SaveConfiguration(session()); }));
    const QByteArray saved = ReadFile(path);
    QCOMPARE(saved.count("\r\n"), 229);
    QVERIFY(saved.startsWith("# Num=0123\r\n"));
    const QByteArray protocol = ReadFile(rig.dir.filePath("conf_protocol.txt"));
    QVERIFY(protocol.contains("\\\\\\\\\\CB=1\r\n"));
    QVERIFY(form().isHidden());   // the form's result does not change

    // An existing file: "Да" keeps it as it is.
    QVERIFY(writeFile(path, "old"));
    rig.answerQuestions(true);
    MessageService::clearHistory();
    QVERIFY(OffWindowThread([&] { SaveConfiguration(session()); }));
    QVERIFY(Texts().contains(QStringLiteral("Файл ") + path + QStringLiteral(" уже существует. Отменить запись?")));
    QCOMPARE(ReadFile(path), QByteArray("old"));
    rig.answerQuestions(false);
    QVERIFY(OffWindowThread([&] { SaveConfiguration(session()); }));
    QCOMPARE(ReadFile(path), saved);
}

void TstConfigFile::saveButtonWithoutController()
{
    const vaxtest::ExpectBoxes boxes {
        {"Версия: 2.1; Номер устройства = 0123."},
        {"COM-порт не выбран!"},   // no port: the probe fails
    };
    Rig rig(*this, true);
    QVERIFY(readEverything());
    session().link.ComPortIndex = 0;   // no port: the probe fails, the file is saved anyway
    session().link.DeviceProbed = false;
    session().program.DoCheck = 0;
    const QString path = rig.dir.filePath("offline.vcfg");
    program().SetFileChooser([&](QFileDialog*) { return path; });
    QVERIFY(OffWindowThread([&] { SaveConfiguration(session()); }));
    QCOMPARE(ReadFile(path).count("\r\n"), 229);
    QVERIFY(!QFile::exists(rig.dir.filePath("offline.txt")));
}

void TstConfigFile::saveFailureIsReported()
{
    const vaxtest::ExpectBoxes boxes {
        {"Версия: "},   // the read before
        {"Ошибка записи команд в файл "},
        {"Ошибка записи протокола в файл "},
    };
    Rig rig(*this, true);
    QVERIFY(readEverything());
    session().program.DoCheck = 0;
    session().link.DeviceProbed = true;
    const QString path = rig.dir.filePath("no/such/folder/f.vcfg");
    program().SetFileChooser([&](QFileDialog*) { return path; });
    MessageService::clearHistory();
    QVERIFY(OffWindowThread([&] { SaveConfiguration(session()); }));
    QVERIFY2(Texts().contains(QStringLiteral("Ошибка записи команд в файл ") + path + QStringLiteral(" !")), qPrintable(Texts().join(u'|')));
    QVERIFY(!QFile::exists(path));
    // Neither can the protocol beside it: said too.
    QVERIFY(Texts().contains(QStringLiteral("Ошибка записи протокола в файл ") + rig.dir.filePath("no/such/folder/f.txt")
                             + QStringLiteral(" !")));
}

// Every one of the 229 lines in its place, for every parameter the file
// carries (the groups not built yet included): each parameter gets a value of
// its own from a file text, and line n must carry the n-th name of the
// file's order.
void TstConfigFile::everyParameterOnItsLine()
{
    Rig rig(*this);
    // The order of the file, row by row; "#" rows stand for the instances.
    const char* const rows[] = {
        "RE RC", "RSD RSM RST RSN", "RWD RWM RWT RWN", "CB CS CA CD CI CZ CX CR CL",
        "#MF", "#MH", "#MC",
        "MRA MRB MRC MRD MRH MRF MRG MRE MRI", "PQP PQQ PQT PQV PQY PQZ PQE PQL", "SFP SFA SFS SFT SFU SFB SFD SFJ",
        "SID SIP SIA SIS SIL SIT SIZ SIB SIH SIE SIR SIM SII SIJ", "SCD SCV SCM SCX SCL SCI SCK SCO", "COD COI COC",
        "CHH CHL", "CPF CPI", "SSH SSL", "SRH SRL", "PML PMC PMA", "MPU MPD MPP MPS MPQ MPR MPH MPL MPT MPJ MPV",
        "MLP MLI MLC MLD MLJ MLE MLF MLG MLH", "MST MSC MSE", "MMA MMS MMD MMC", "MHCR MHCI MHCD MHCG MHCA MHCN",
        "MHFR MHFI MHFD MHFG MHFA MHFN", "MUS MUR MUI MUD MUG", "PMH PMD", "POH POL", "PDD PDF PDG", "PRA PRB PRC PRD",
        "PZH PZA PZU PZL PZY PZE PZQ", "PEA PEB PEC", "MXH MXL MXR MXP MXT MXV MXD", "PP", "MDE MDA MDB MDC MDD",
    };
    QStringList names;
    for (const char* row : rows) {
        const QString r = QString::fromLatin1(row);
        if (r == u"#MF") {
            for (int i = 1; i <= 6; ++i)
                for (const char* f : {"A", "P", "T", "I"})
                    names << QStringLiteral("MF%1%2").arg(QLatin1String(f)).arg(i);
        } else if (r == u"#MH") {
            for (QChar sensor : QStringLiteral("MTRLP"))
                for (QChar f : QStringLiteral("TSPI"))
                    names << QStringLiteral("MH") + sensor + f;
        } else if (r == u"#MC") {
            for (int i = 1; i <= 4; ++i)
                for (const char* f : {"E", "P", "X", "S", "N", "Z"})
                    names << QStringLiteral("MC%1%2").arg(QLatin1String(f)).arg(i);
        } else {
            names << r.split(u' ');
        }
    }
    QCOMPARE(names.size(), 226);

    // A file text giving every registered parameter among them the value 1.
    std::string text = "# Num=\r\n";
    for (const QString& n : names)
        text += "\\\\\\" + n.toStdString() + "=1\r\n";
    for (const QString& n : names) {
        if (n.startsWith(u"RS") || n.startsWith(u"RW"))
            continue;
        PtrElementItem item = session().Params().Find(n.toStdString());
        QVERIFY2(item, qPrintable(n));
        QVERIFY2(item->LoadFromText(Src(text)), qPrintable(n));
    }
    session().values.DstSwitchSettings.Summer = {3, 0, 0, 1, 2, 3};
    session().values.DstSwitchSettings.Winter = {10, 25, 0, 0, 3, 2};

    const QStringList lines = ConfigurationFileLines(session());
    QCOMPARE(lines.size(), 229);
    QCOMPARE(lines.mid(0, 3), (QStringList {"# Num=", "# Ver=", "# SclVer=New"}));
    for (int i = 0; i < names.size(); ++i) {
        const QString key = QStringLiteral("\\\\\\") + names[i] + u'=';
        QVERIFY2(lines[i + 3].startsWith(key), qPrintable(QStringLiteral("line %1: %2, expected %3")
                                                               .arg(i + 4).arg(lines[i + 3], names[i])));
    }
    QCOMPARE(lines.mid(5, 8), (QStringList {"\\\\\\RSD=-0", "\\\\\\RSM=3", "\\\\\\RST=2",
                                            "\\\\\\RSN=3", "\\\\\\RWD=25", "\\\\\\RWM=10",
                                            "\\\\\\RWT=3", "\\\\\\RWN=2"}));
    // A radio group's line carries the value sent to the controller.
    QCOMPARE(lines[216], QStringLiteral("\\\\\\MXH=1"));
    for (const QString& n : names) {
        if (PtrElementItem item = session().Params().Find(n.toStdString()))
            item->ClearValue();
    }
}

QTEST_MAIN(TstConfigFile)
#include "tst_configfile.moc"
