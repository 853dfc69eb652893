// The groups of tabs M and P on the whole road with every group this build
// has, against the simulated controller: read-all in the fixed order, the
// settings form's "Записать изменения" and "Записать всё" in the fixed write
// order (the inlet valve's command before the outlet valve's, which is the
// last write), a double assignment made on tab P that stops "Записать всё",
// and a configuration file with every value of tabs M and P saved, loaded
// and saved again byte for byte.
#include "tabmprig.h"

#include "configfile.h"
#include "ident.h"

using namespace conf;
using namespace flow;
using namespace tabmp;

namespace {

QList<QByteArray> readsOf(const QList<QByteArray>& requests)
{
    QList<QByteArray> out;
    for (const QByteArray& r : requests) {
        if (r.startsWith(kRead))
            out << r.mid(5);
    }
    return out;
}

// A controller whose every parameter of tabs M and P holds a value of its
// own, and the configuration-file lines they give (reals as the controller
// shows them).
struct Value {
    const char* group;
    char field;
    const char* value;
    const char* line;   // the parameter's file line without its three backslashes
};

const std::vector<Value>& distinctValues()
{
    static const std::vector<Value> v = {
        {"MF1", 'A', "11", "MFA1=11"}, {"MF1", 'P', "3", "MFP1=3"}, {"MF1", 'T', "1", "MFT1=1"}, {"MF1", 'I', "2", "MFI1=2"},
        {"MF2", 'A', "12", "MFA2=12"}, {"MF2", 'P', "4", "MFP2=4"}, {"MF2", 'T', "2", "MFT2=2"}, {"MF2", 'I', "3", "MFI2=3"},
        {"MF3", 'A', "13", "MFA3=13"}, {"MF3", 'P', "6", "MFP3=6"}, {"MF3", 'T', "3", "MFT3=3"}, {"MF3", 'I', "4", "MFI3=4"},
        {"MF4", 'A', "14", "MFA4=14"}, {"MF4", 'P', "7", "MFP4=7"}, {"MF4", 'T', "4", "MFT4=4"}, {"MF4", 'I', "1", "MFI4=1"},
        {"MF5", 'A', "15", "MFA5=15"}, {"MF5", 'P', "8", "MFP5=8"}, {"MF5", 'T', "0", "MFT5=0"}, {"MF5", 'I', "2", "MFI5=2"},
        {"MF6", 'A', "253", "MFA6=253"}, {"MF6", 'P', "20", "MFP6=20"}, {"MF6", 'T', "1", "MFT6=1"}, {"MF6", 'I', "3", "MFI6=3"},
        {"MHM", 'T', "100", "MHMT=100"}, {"MHM", 'S', "2001", "MHMS=2001"}, {"MHM", 'P', "3", "MHMP=3"}, {"MHM", 'I', "5001", "MHMI=5001"},
        {"MHT", 'T', "200", "MHTT=200"}, {"MHT", 'S', "2002", "MHTS=2002"}, {"MHT", 'P', "4", "MHTP=4"}, {"MHT", 'I', "5002", "MHTI=5002"},
        {"MHR", 'T', "300", "MHRT=300"}, {"MHR", 'S', "2003", "MHRS=2003"}, {"MHR", 'P', "5", "MHRP=5"}, {"MHR", 'I', "5003", "MHRI=5003"},
        {"MHL", 'T', "400", "MHLT=400"}, {"MHL", 'S', "2004", "MHLS=2004"}, {"MHL", 'P', "6", "MHLP=6"}, {"MHL", 'I', "5004", "MHLI=5004"},
        {"MHP", 'T', "500", "MHPT=500"}, {"MHP", 'S', "2005", "MHPS=2005"}, {"MHP", 'P', "7", "MHPP=7"}, {"MHP", 'I', "5005", "MHPI=5005"},
        {"MC1", 'E', "1", "MCE1=1"}, {"MC1", 'P', "1.0025", "MCP1=1.0025"}, {"MC1", 'X', "2.51", "MCX1=2.51"},
        {"MC1", 'S', "101", "MCS1=101"}, {"MC1", 'N', "4", "MCN1=4"}, {"MC1", 'Z', "1", "MCZ1=1"},
        {"MC2", 'E', "0", "MCE2=0"}, {"MC2", 'P', "2", "MCP2=2"}, {"MC2", 'X', "2.52", "MCX2=2.52"},
        {"MC2", 'S', "102", "MCS2=102"}, {"MC2", 'N', "5", "MCN2=5"}, {"MC2", 'Z', "0", "MCZ2=0"},
        {"MC3", 'E', "1", "MCE3=1"}, {"MC3", 'P', "0.000300", "MCP3=0.000300"}, {"MC3", 'X', "2.53", "MCX3=2.53"},
        {"MC3", 'S', "103", "MCS3=103"}, {"MC3", 'N', "6", "MCN3=6"}, {"MC3", 'Z', "1", "MCZ3=1"},
        {"MC4", 'E', "0", "MCE4=0"}, {"MC4", 'P', "4.5", "MCP4=4.5"}, {"MC4", 'X', "2.54", "MCX4=2.54"},
        {"MC4", 'S', "104", "MCS4=104"}, {"MC4", 'N', "7", "MCN4=7"}, {"MC4", 'Z', "0", "MCZ4=0"},
        {"PQ", 'P', "4", "PQP=4"}, {"PQ", 'Q', "3", "PQQ=3"}, {"PQ", 'T', "9", "PQT=9"}, {"PQ", 'V', "10", "PQV=10"},
        {"PQ", 'Y', "2", "PQY=2"}, {"PQ", 'Z', "1", "PQZ=1"}, {"PQ", 'E', "1", "PQE=1"}, {"PQ", 'L', "0", "PQL=0"},
        {"PM", 'L', "1100", "PML=1100"}, {"PM", 'C', "300", "PMC=300"}, {"PM", 'A', "120", "PMA=120"},
        {"MS", 'T', "120", "MST=120"}, {"MS", 'C', "4", "MSC=4"}, {"MS", 'E', "0", "MSE=0"},
        {"MM", 'A', "17", "MMA=17"}, {"MM", 'S', "19200", "MMS=19200"}, {"MM", 'D', "25", "MMD=25"}, {"MM", 'C', "1", "MMC=1"},
        {"MHC", 'R', "4", "MHCR=4"}, {"MHC", 'I', "1500", "MHCI=1500"}, {"MHC", 'D', "700", "MHCD=700"},
        {"MHC", 'G', "30", "MHCG=30"}, {"MHC", 'A', "0", "MHCA=0"}, {"MHC", 'N', "1", "MHCN=1"},
        {"MHF", 'R', "5", "MHFR=5"}, {"MHF", 'I', "1600", "MHFI=1600"}, {"MHF", 'D', "800", "MHFD=800"},
        {"MHF", 'G', "40", "MHFG=40"}, {"MHF", 'A', "1", "MHFA=1"}, {"MHF", 'N', "0", "MHFN=0"},
        {"MU", 'S', "4800", "MUS=4800"}, {"MU", 'R', "2", "MUR=2"}, {"MU", 'I', "2000", "MUI=2000"},
        {"MU", 'D', "3000", "MUD=3000"}, {"MU", 'G', "60", "MUG=60"},
        {"PM", 'H', "1600", "PMH=1600"}, {"PM", 'D', "9000", "PMD=9000"},
        {"PD", 'D', "-1", "PDD=-1"}, {"PD", 'F', "5", "PDF=5"}, {"PD", 'G', "6", "PDG=6"},
        {"PZ", 'H', "1", "PZH=1"}, {"PZ", 'A', "11", "PZA=11"}, {"PZ", 'U', "12", "PZU=12"}, {"PZ", 'L', "7", "PZL=7"},
        {"PZ", 'Y', "4", "PZY=4"}, {"PZ", 'E', "13", "PZE=13"}, {"PZ", 'Q', "0", "PZQ=0"},
    };
    return v;
}

// The file's lines of tabs M and P, by line number (1-based).
QMap<int, QByteArray> expectedMPLines()
{
    QMap<int, QByteArray> out;
    int n = 23;   // MF, MH, MC from line 23 to 90 in the order above
    std::size_t i = 0;
    const auto& v = distinctValues();
    for (; n <= 90; ++n, ++i)
        out[n] = QByteArray("\\\\\\") + v[i].line;
    for (n = 100; n <= 107; ++n, ++i)   // PQ
        out[n] = QByteArray("\\\\\\") + v[i].line;
    for (n = 149; n <= 151; ++n, ++i)   // PM levels
        out[n] = QByteArray("\\\\\\") + v[i].line;
    for (n = 172; n <= 197; ++n, ++i)   // MS MM MHC MHF MU, PM geometry
        out[n] = QByteArray("\\\\\\") + v[i].line;
    for (n = 200; n <= 202; ++n, ++i)   // PD
        out[n] = QByteArray("\\\\\\") + v[i].line;
    for (n = 207; n <= 213; ++n, ++i)   // PZ
        out[n] = QByteArray("\\\\\\") + v[i].line;
    return out;
}

} // namespace

class TstTabMPRoad : public QObject, public tabmp::TabCases {
    Q_OBJECT
private slots:
    // The program as it starts: every group this build has takes part.
    void init() { beginFlowCase(true); }
    void cleanup() { endFlowCase(); }
    void readAllAndBothWriteModes();
    void doubleAssignmentOnTabPStopsWriteAll();
    void configurationFileWithEveryValue();
};

void TstTabMPRoad::readAllAndBothWriteModes()
{
    const vaxtest::ExpectBoxes boxes {{"Записать параметры в устройство?"}};
    Rig rig(*this, true);
    int beforeChanges = 0;
    int beforeAll = 0;
    int afterAll = 0;
    bool shownAgain = false;
    const int shown = ReadFromDevice({
        [&] {
            beforeChanges = rig.sim.requestCount();
            const std::pair<const char*, const char*> changes[] = {
                {"MUR", "4"}, {"MFA3", "9"}, {"MST", "90"}, {"MCS2", "60"}, {"MMD", "20"}, {"MHCI", "2000"},
                {"MHFD", "600"}, {"MHTS", "6000"}, {"PMD", "9000"}, {"PML", "1100"}, {"PDF", "-1"}, {"PZH", "1"},
                {"PQY", "3"}, {"PQT", "8"},
            };
            for (const auto& [name, entry] : changes)
                Enter(QString::fromLatin1(name), QString::fromLatin1(entry));
            form().SaveOnlyChangesBitBtn->click();
        },
        [&] {
            beforeAll = rig.sim.requestCount();
            shownAgain = FindEditByName("MHTS", &form())->text() == QStringLiteral("6000")
                && Radio("PDFRadioGroup")->itemIndex() == 0;
            form().SendToDeviceAllBitBtn->click();
        },
        [&] {
            afterAll = rig.sim.requestCount();
            form().reject();
        },
    });
    QCOMPARE(shown, 3);
    QVERIFY(shownAgain);

    // Read-all: the groups of tabs M and P in their places of the fixed order.
    const QList<QByteArray> reads = readsOf(rig.requests().mid(0, beforeChanges));
    QVERIFY(InOrder(reads, {"PM.DH", "MX.HRLPTVD", "C.BSADIZXRL", "PD.DFG", "PZ.HAULTVYEQ", "MU.SRIDG", "MF1.APTI",
                            "MF2.APTI", "MF3.APTI", "MF4.APTI", "MF5.APTI", "MF6.APTI", "MS.TCE", "MC1.EPXSNZ",
                            "MC2.EPXSNZ", "MC3.EPXSNZ", "MC4.EPXSNZ", "MM.ASDC", "MHC.RIDGAN", "MHF.RIDGAN",
                            "MHM.TSPI", "MHT.TSPI", "MHR.TSPI", "MHL.TSPI", "MHP.TSPI", "PM.LCA", "PQ.QYEL", "P.P",
                            "PQ.PZTV"}));
    QVERIFY(!form().IsSheetVisible(QStringLiteral("GeometryWorkingTankTabSheet")));

    // "Записать изменения": only the changes, in the write order; MU reads
    // itself back; the disconnected filling pump is confirmed by its line.
    const QList<QByteArray> changes = rig.requests(beforeChanges).mid(0, beforeAll - beforeChanges);
    QCOMPARE(WritesOf(changes),
             (QList<QByteArray> {kWrite + "PM.D=9000", kWrite + "PD.F=-1", kWrite + "PZ.H=1", kWrite + "MU.R=4",
                                 kWrite + "MF3A=9", kWrite + "MS.T=90", kWrite + "MC.C=2S=60", kWrite + "MM.D=20",
                                 kWrite + "MHC.I=2000", kWrite + "MHF.D=600", kWrite + "MHTS=6000", kWrite + "PM.L=1100",
                                 kWrite + "PQ.T=8", kWrite + "PQ.Y=3"}));
    QVERIFY(InOrder(changes, {kWrite + "MU.R=4", kRead + "MU.SRIDG", kWrite + "MF3A=9"}));
    QCOMPARE(readsOf(changes).count("MU.SRIDG"), 1);

    // "Записать всё": every group in the write order, the outlet valve last.
    const QList<QByteArray> all = WritesOf(rig.requests(beforeAll).mid(0, afterAll - beforeAll));
    QVERIFY(InOrder(all, {kWrite + "PM.H=1500D=9000", kWrite + "PD.D=0F=-1G=2", kWrite + "PZ.H=1A=2U=3L=6Y=0E=4Q=7",
                          kWrite + "MX.H=1L=1P=1T=1V=1", kWrite + "MU.S=9600R=4I=1000D=1000G=50",
                          kWrite + "MF1A=1P=5T=1I=1", kWrite + "MF2A=2P=5T=1I=2", kWrite + "MF3A=9P=5T=2I=1",
                          kWrite + "MF4A=0P=5T=0I=1", kWrite + "MF5A=0P=5T=0I=1", kWrite + "MF6A=0P=5T=0I=1",
                          kWrite + "MS.T=90C=1E=1", kWrite + "MC.C=1P=1.0000X=1.000", kWrite + "MC.C=1S=100N=0",
                          kWrite + "MC.C=2P=1.0000X=1.000", kWrite + "MC.C=2S=60N=1", kWrite + "MC.C=3P=1.0000X=1.000",
                          kWrite + "MC.C=3S=100N=2", kWrite + "MC.C=4P=1.0000X=1.000", kWrite + "MC.C=4S=100N=3",
                          kWrite + "MM.A=1S=9600D=20C=0", kWrite + "MHC.R=3I=2000D=500G=20A=1N=0",
                          kWrite + "MHF.R=3I=1000D=600G=20A=0N=0", kWrite + "MHMT=1000S=5000P=5I=10000",
                          kWrite + "MHTT=1000S=6000P=5I=10000", kWrite + "MHRT=1000S=5000P=5I=10000",
                          kWrite + "MHLT=1000S=5000P=5I=10000", kWrite + "MHPT=1000S=5000P=5I=10000",
                          kWrite + "PM.L=1100C=400A=150", kWrite + "C.B=1S=1A=1I=1X=1R=1L=1"}));
    QVERIFY(all.size() >= 2);
    QCOMPARE(all.mid(all.size() - 2), (QList<QByteArray> {kWrite + "PQ.P=4Z=1T=8V=6", kWrite + "PQ.Q=3Y=3E=1L=1"}));
    for (const QString& t : Texts())
        QVERIFY2(!t.startsWith(QStringLiteral("Не удалось")), qPrintable(t));
    QCOMPARE(rig.sim.value(QStringLiteral("MC2"), u'S'), QStringLiteral("60"));
    QCOMPARE(rig.sim.value(QStringLiteral("PD"), u'F'), QStringLiteral("-1"));
}

// Two signals on one output, made on tab P: "Записать всё" writes nothing,
// names both and focuses the second; the regulator's outlet valve takes
// part only while its output is permitted.
void TstTabMPRoad::doubleAssignmentOnTabPStopsWriteAll()
{
    const vaxtest::ExpectBoxes boxes {{"Записать параметры в устройство?"}};
    Rig rig(*this, true);
    int before = 0;
    QString label;
    bool stillOpen = false;
    QWidget* focused = nullptr;
    QList<QByteArray> writesAfterPermission;
    const int shown = ReadFromDevice({
        [&] {
            Enter(QStringLiteral("PZL"), QStringLiteral("5"));   // PZH holds output 5
            before = rig.sim.requestCount();
            Press(form().SendToDeviceAllBitBtn);
            label = form().ErrorLabel->text();
            stillOpen = form().isVisible();
            // The second signal's control takes the focus (checked below).
            vaxtest::waitFor([&] { return QApplication::focusWidget() == Combo("PZLComboBox"); },
                             QStringLiteral("the focus on the second signal's control"));
            focused = QApplication::focusWidget();
            Enter(QStringLiteral("PZL"), QStringLiteral("6"));
            // The outlet valve's output on the dosing pump's: a conflict only
            // while its output is permitted.
            Enter(QStringLiteral("PQQ"), QStringLiteral("0"));
            Enter(QStringLiteral("PQE"), QStringLiteral("1"));
            Press(form().SendToDeviceAllBitBtn);
            if (form().isVisible()) {
                label += u'\n' + form().ErrorLabel->text();
                Enter(QStringLiteral("PQE"), QStringLiteral("0"));
                form().SendToDeviceAllBitBtn->click();
            }
        },
        [&] {
            writesAfterPermission = WritesOf(rig.requests(before));
            form().reject();
        },
    });
    QCOMPARE(shown, 2);
    QVERIFY(stillOpen);
    QCOMPARE(label, QStringLiteral("Запись не выполнена! Выход номер 5 назначен на выходные сигналы \"Выход "
                                   "подогревателя\" и \"Выход насоса уровнемера\" одновременно!\n"
                                   "Запись не выполнена! Выход номер 0 назначен на выходные сигналы \"Номер выхода "
                                   "насоса дозирования\" и \"Выход выпускного клапана регулятора\" одновременно!"));
    QCOMPARE(focused, Combo("PZLComboBox"));
    // Only the last press wrote, with the outlet valve's output forbidden.
    QVERIFY(!writesAfterPermission.isEmpty());
    QCOMPARE(writesAfterPermission.last(), kWrite + "PQ.Q=0Y=2E=0L=1");
}

// Every value of tabs M and P on its line of the 229-line file; the file
// loaded and saved again gives the same bytes.
void TstTabMPRoad::configurationFileWithEveryValue()
{
    const vaxtest::ExpectBoxes boxes {{"Версия: 2.1; Номер устройства = 0123."}};
    Rig rig(*this);
    for (const Value& v : distinctValues())
        rig.sim.setValue(QString::fromLatin1(v.group), QChar(v.field), QString::fromLatin1(v.value));
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(IdentifyDevice(session()));
    QVERIFY(ReadAllGroups(session(), true, std::string()));
    ClosePort(session());
    SetWriteAllMode(session());
    QVERIFY2(ValidateAllGroups(session()), qPrintable(form().ErrorLabel->text()));
    const QString first = rig.dir.filePath(QStringLiteral("first.vcfg"));
    SaveConfigurationFile(session(), first);
    const QByteArray bytes = ReadFile(first);
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(bytes.count("\r\n"), 229);
    const QMap<int, QByteArray> expected = expectedMPLines();
    QCOMPARE(expected.size(), 68 + 8 + 3 + 26 + 3 + 7);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(lines[it.key() - 1], it.value() + '\r');

    // Loaded into the form (no port) and saved again: the same bytes.
    session().values.SettingsFromFile = true;
    QVERIFY(LoadSettingsFile(session(), first));
    QCOMPARE(FindEditByName("MCP3", &form())->text(), QStringLiteral("0.000300"));
    QCOMPARE(Radio("PDDRadioGroup")->itemIndex(), 0);
    SetWriteAllMode(session());
    QVERIFY2(ValidateAllGroups(session()), qPrintable(form().ErrorLabel->text()));
    const QString second = rig.dir.filePath(QStringLiteral("second.vcfg"));
    SaveConfigurationFile(session(), second);
    QCOMPARE(ReadFile(second), bytes);
    session().values.SettingsFromFile = false;
}

QTEST_MAIN(TstTabMPRoad)
#include "tst_tabmproad.moc"
