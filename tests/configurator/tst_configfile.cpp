// Configuration files: the exact bytes of a saved file, load then save, a
// value outside a list, and the "Сохранить файл конфигурации" button (input
// errors refuse, conflicts ask, an existing file asks, the protocol beside the
// file never replaces it).
#include "flowrig.h"

#include "configfile.h"
#include "groupc.h"
#include "groupmx.h"
#include "ident.h"
#include "profile.h"

using namespace flow;

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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

// Reads the whole configuration from the controller (every group built).
bool readEverything()
{
    if (!OpenDeviceLink(Program()))
        return false;
    const bool ok = IdentifyDevice(Program()) && ReadAllGroups(Program(), true, std::string());
    ClosePort();
    return ok;
}

bool validateAll()
{
    SetWriteAllMode();
    return ValidateAllGroups(Program());
}

} // namespace

class TstConfigFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Program(); }

    void goldenBytes229Lines();
    void loadThenSaveIsIdentical_data();
    void loadThenSaveIsIdentical();
    void valueOutsideListFailsValidation();
    void saveButtonRefusesAfterInputError();
    void saveButtonAsksAfterConflict_data();
    void saveButtonAsksAfterConflict();
    void saveButtonExistingFileAndProtocolBeside();
    void saveButtonWithoutController();
    void saveFailureIsReported();
};

void TstConfigFile::goldenBytes229Lines()
{
    // Must run first: no other parameter of this process holds a value yet.
    Rig rig;
    setGoldenController(rig.sim);
    QVERIFY(OpenDeviceLink(Program()));
    QVERIFY(IdentifyDevice(Program()));
    QVERIFY(ReadRGroup(Program(), true, std::string()));
    QVERIFY(ReadRSRWGroups(Program(), true, std::string()));
    QVERIFY(ReadMXGroup(Program(), true, std::string()));
    QVERIFY(ReadCGroup(Program(), true, std::string()));
    QVERIFY(ReadPGroup(Program(), true, std::string()));
    ClosePort();
    const QString path = rig.dir.filePath("golden.vcfg");
    SaveConfigurationFile(Program(), path);
    const QByteArray bytes = readFile(path);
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
    Rig rig;
    rig.sim.setValue("RS", u'D', "+1");
    rig.sim.setValue("C", u'S', "0");
    QVERIFY(readEverything());
    if (number.isEmpty()) {
        ControllerNumber.clear();
        FirmwareVersion.clear();
    }
    DoCheck = 0;   // the simulator's defaults put several signals on one channel
    QVERIFY(validateAll());
    const QString a = rig.dir.filePath("a.vcfg");
    SaveConfigurationFile(Program(), a);

    SettingsFromFile = 1;
    QVERIFY(LoadSettingsFile(Program(), a));
    // The clock fields show the computer's date, not anything from the file.
    QCOMPARE(RegsInfoForm->findChild<QLineEdit*>("YearEdit")->text(), QString::number(QDate::currentDate().year()));
    QVERIFY(validateAll());
    const QString b = rig.dir.filePath("b.vcfg");
    SaveConfigurationFile(Program(), b);
    QCOMPARE(readFile(b), readFile(a));
    QVERIFY(readFile(a).contains("\\\\\\RSD=+1\r\n\\\\\\RSM=3\r\n"));
    // A file load makes every value count as changed.
    SetWriteChangesMode();
    QVERIFY(ValidateCGroup());
    QCOMPARE(GroupWriteCommands()["C"].command, std::string("\\\\\\C.B=1S=0A=1I=1X=1R=1L=1\r"));
}

void TstConfigFile::valueOutsideListFailsValidation()
{
    Rig rig;
    QVERIFY(readEverything());
    DoCheck = 0;
    QVERIFY(validateAll());
    const QString a = rig.dir.filePath("a.vcfg");
    SaveConfigurationFile(Program(), a);
    QByteArray bytes = readFile(a);
    QVERIFY(bytes.contains("\\\\\\CS=1\r\n"));
    bytes.replace("\\\\\\CS=1\r\n", "\\\\\\CS=5\r\n");
    QVERIFY(writeFile(a, bytes));
    QVERIFY(LoadSettingsFile(Program(), a));
    QCOMPARE(Radio("CSRadioGroup")->itemIndex(), -1);
    QVERIFY(!validateAll());
    QCOMPARE(LastValidationFailure(), ValidationFailure::Input);
    QCOMPARE(RegsInfoForm->ErrorLabel->text(),
             QStringLiteral("Запись не выполнена! Ошибка при вводе параметра одоризации \"Настройка/Работа\"!"));
}

void TstConfigFile::saveButtonRefusesAfterInputError()
{
    Rig rig;
    QVERIFY(readEverything());
    DoCheck = 0;
    Radio("CXRadioGroup")->setItemIndex(-1);
    bool chooserCalled = false;
    SetFileChooser([&](QFileDialog*) {
        chooserCalled = true;
        return rig.dir.filePath("x.vcfg");
    });
    vax::MessageService::clearHistory();
    RegsInfoForm->SaveToFileBitBtn->click();
    QVERIFY(!chooserCalled);
    QVERIFY(!QFile::exists(rig.dir.filePath("x.vcfg")));
    const QString error = QStringLiteral("Запись не выполнена! Ошибка при вводе параметра подогревателя \"Режим настройки\"!");
    QCOMPARE(RegsInfoForm->ErrorLabel->text(), error);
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
    Rig rig;
    QVERIFY(readEverything());
    DoCheck = 1;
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
        Item<ItemInt>(n)->EnableCheckBox()->setChecked(true);
    }
    rig.answerQuestions(cancel);
    const QString path = rig.dir.filePath("c.vcfg");
    SetFileChooser([&](QFileDialog*) { return path; });
    vax::MessageService::clearHistory();
    RegsInfoForm->SaveToFileBitBtn->click();
    QVERIFY(Texts().contains(QStringLiteral("В текущей конфигурации обнаружены конфликты! Отменить запись?")));
    QCOMPARE(QFile::exists(path), !cancel);
    if (!cancel) {
        QVERIFY(readFile(path).contains("\\\\\\PZH=3\r\n"));
        QVERIFY(readFile(path).contains("\\\\\\PZL=3\r\n"));
    }
    QVERIFY(RegsInfoForm->ErrorLabel->text().contains(
        QStringLiteral("Выход номер 3 назначен на выходные сигналы \"Выход подогревателя\" и \"Выход насоса уровнемера\" одновременно!")));
    Item<ItemInt>("PZH")->ClearValue();
    Item<ItemInt>("PZL")->ClearValue();
}

void TstConfigFile::saveButtonExistingFileAndProtocolBeside()
{
    Rig rig;
    QVERIFY(readEverything());
    DoCheck = 0;
    DeviceProbed = 1;   // probed: the protocol goes beside the file
    // A configuration file named ".txt": its protocol must not replace it.
    const QString path = rig.dir.filePath("conf.txt");
    SetFileChooser([&](QFileDialog*) { return path; });
    RegsInfoForm->SaveToFileBitBtn->click();
    const QByteArray saved = readFile(path);
    QCOMPARE(saved.count("\r\n"), 229);
    QVERIFY(saved.startsWith("# Num=0123\r\n"));
    const QByteArray protocol = readFile(rig.dir.filePath("conf_protocol.txt"));
    QVERIFY(protocol.contains("\\\\\\\\\\CB=1\r\n"));
    QVERIFY(RegsInfoForm->isHidden());   // the form's result does not change

    // An existing file: "Да" keeps it as it is.
    QVERIFY(writeFile(path, "old"));
    rig.answerQuestions(true);
    vax::MessageService::clearHistory();
    RegsInfoForm->SaveToFileBitBtn->click();
    QVERIFY(Texts().contains(QStringLiteral("Файл ") + path + QStringLiteral(" уже существует. Отменить запись?")));
    QCOMPARE(readFile(path), QByteArray("old"));
    rig.answerQuestions(false);
    RegsInfoForm->SaveToFileBitBtn->click();
    QCOMPARE(readFile(path), saved);
}

void TstConfigFile::saveButtonWithoutController()
{
    Rig rig;
    QVERIFY(readEverything());
    ComPortIndex = 0;   // no port: the probe fails, the file is saved anyway
    DeviceProbed = 0;
    DoCheck = 0;
    const QString path = rig.dir.filePath("offline.vcfg");
    SetFileChooser([&](QFileDialog*) { return path; });
    RegsInfoForm->SaveToFileBitBtn->click();
    QCOMPARE(readFile(path).count("\r\n"), 229);
    QVERIFY(!QFile::exists(rig.dir.filePath("offline.txt")));
}

void TstConfigFile::saveFailureIsReported()
{
    Rig rig;
    DoCheck = 0;
    DeviceProbed = 1;
    const QString path = rig.dir.filePath("no/such/folder/f.vcfg");
    SetFileChooser([&](QFileDialog*) { return path; });
    vax::MessageService::clearHistory();
    RegsInfoForm->SaveToFileBitBtn->click();
    QVERIFY(Texts().contains(QStringLiteral("Ошибка записи команд в файл ") + path + QStringLiteral(" !")));
    QVERIFY(!QFile::exists(path));
}

QTEST_MAIN(TstConfigFile)
#include "tst_configfile.moc"
