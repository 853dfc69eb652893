// The value written is the value typed, against the simulated controller:
// every real-valued field at its bound, just inside it and just outside it
// (each typed number rounding to the text the field shows), the whole road
// through the settings form's buttons with a controller that holds the
// bound, a meter portion equal to its lower bound as the controller gets it,
// and an outlet pulse of 0 carried by a configuration file from one
// controller to another.
#include "tabmprig.h"

#include "groupch.h"

using namespace conf;
using namespace flow;
using namespace tabmp;

namespace {

// The write id whose validator collects a parameter (a group read with one
// command and written with two has its parameters in the write parts).
QString WriteIdOf(const QString& name)
{
    static const std::map<QString, QString> ids = {
        {"COD", "CO"}, {"COI", "CO"}, {"COC", "CO"}, {"CHH", "CH"},  {"CHL", "CH"},  {"CPF", "CP"},
        {"MPD", "MP1"}, {"SIL", "SI1"}, {"SIR", "SI2"}, {"MCP1", "MC1"}, {"MCX1", "MC1"},
    };
    const auto it = ids.find(name);
    return it == ids.end() ? QString() : it->second;
}

// The range text of a parameter as its validator builds it now.
QString RangeTextOf(const GroupDef& def, const QString& name)
{
    const GroupParam* p = def.param(name.toStdString());
    if (!p)
        return QString();
    const double lo = p->loFn ? p->loFn(S()) : p->lo;
    const double hi = p->hiFn ? p->hiFn(S()) : p->hi;
    return p->rangeTextFn ? p->rangeTextFn(lo, hi) : p->rangeText;
}

// Program state as at start, the port set to another controller (as when
// the operator chooses a port).
void SwitchTo(confsim::ConfSim& controller)
{
    ClosePort(S());
    const QString protocols = RegsInfoForm->ProtocolDir;
    ConfRig::ResetProgramState();
    S().DstSwitchSettings = {};
    qputenv("COM1", QFile::encodeName(controller.devicePath()));
    S().ComPorts = {0, 1};
    S().ComPortIndex = 1;
    RegsInfoForm->ProtocolDir = protocols;
}

} // namespace

class TstTypedValues : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Program();
        // The program as it starts: every group this build has takes part.
        RegisterBuiltGroups(S());
    }
    void init() { RegsInfoForm->hide(); }

    void typedRealsAsTyped_data();
    void typedRealsAsTyped();
    void boundHeldByTheControllerRoad();
    void portionAtBoundReachesTheController_data();
    void portionAtBoundReachesTheController();
    void zeroOutletPulseThroughAFile();
};

// Per real field: the controller holds the bound; a number typed just inside
// it, which the field would show as the bound, passes and goes out as typed
// ("Записать изменения": it is a change); one just outside, which the field
// would show as the bound too, is refused with the field's range text and
// the validation stops; the bound typed over another value is written.
void TstTypedValues::typedRealsAsTyped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("held");    // the controller's text
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<bool>("roundsToShown");
    struct Row {
        const char* name;
        const char* bound;     // as the controller holds it
        const char* inside;
        const char* outside;
        const char* other;     // another value the controller may hold
        const char* typedBound;
    };
    const Row rows[] = {
        {"COD", "1200.00", "1199.996", "1200.004", "850.00", "1200"},
        {"COD", "500.00", "500.004", "499.996", "850.00", "500"},
        {"COI", "50.0", "49.96", "50.04", "10.0", "50"},
        {"COC", "99999.0", "99998.96", "99999.04", "16.0", "99999"},
        {"CHH", "60", "59.6", "60.4", "40", "60"},
        {"CHH", "0", "0.4", "-0.4", "40", "0"},
        {"CHL", "50", "49.6", "50.4", "30", "50"},
        {"CPF", "300000", "299999.6", "300000.4", "100", "300000"},
        {"CPF", "1", "1.4", "0.6", "100", "1"},
        {"MPD", "99.9", "99.86", "99.94", "5.0", "99.9"},
        {"SIL", "1.2", "1.16", "1.24", "0.5", "1.2"},
        {"SIL", "-1.2", "-1.16", "-1.24", "0.5", "-1.2"},
        {"SIR", "10.0", "9.96", "10.04", "1.0", "10"},
        {"MCP1", "3000.000", "2999.9996", "3000.0004", "1.000", "3000"},
        {"MCX1", "1000.00", "999.996", "1000.004", "1.00", "1000"},
        {"MCX1", "0.01", "0.014", "0.006", "1.00", "0.01"},
    };
    for (const Row& r : rows) {
        const QString n = QString::fromLatin1(r.name);
        QTest::addRow("%s %s inside", r.name, r.bound) << n << r.bound << r.inside << true << true;
        QTest::addRow("%s %s outside", r.name, r.bound) << n << r.bound << r.outside << false << true;
        QTest::addRow("%s %s typed over %s", r.name, r.bound, r.other) << n << r.other << r.typedBound << true
                                                                       << false;
    }
}

void TstTypedValues::typedRealsAsTyped()
{
    QFETCH(QString, name);
    QFETCH(QString, held);
    QFETCH(QString, typed);
    QFETCH(bool, passes);
    QFETCH(bool, roundsToShown);
    Rig rig;
    const GroupDef* read = DefOf(name);
    const GroupDef* write = FindGroupDef(S(), WriteIdOf(name).toStdString());
    QVERIFY(read && write);
    rig.sim.setValue(SimGroup(*read), FieldOf(name), held);
    QVERIFY(OpenDeviceLink(S()));
    QVERIFY(ReadGroup(S(), *read, true, std::string()));
    ClosePort(S());
    auto* item = Item<ItemFloat>(qPrintable(name));
    QLineEdit* edit = FindEditByName(name.toStdString(), RegsInfoForm);
    QVERIFY(item && edit);
    const QString shown = edit->text();
    QCOMPARE(shown, held);
    if (roundsToShown) {
        // The case in point: the number typed reads as the text shown.
        QCOMPARE(QString::fromStdString(item->FormatDisplay(typed.toDouble())).replace(QStringLiteral("-0"), "0"),
                 shown);
    }
    edit->setText(typed);
    SetWriteChangesMode(S());
    RegsInfoForm->ErrorLabel->clear();
    MessageService::clearHistory();
    const bool ok = ValidateGroup(S(), *write);
    QCOMPARE(ok, passes);
    const QByteArray pending = PendingOf(*write);
    const QByteArray field = QByteArray(1, FieldOf(name).toLatin1()) + '=';
    if (passes) {
        QVERIFY(RegsInfoForm->ErrorLabel->text().isEmpty());
        // Sent as typed, with the write format's digits.
        const QByteArray sent = field + QByteArray::fromStdString(item->FormatWrite(typed.toDouble()));
        QVERIFY2(pending.contains(sent), pending.constData());
        QCOMPARE(item->value, typed.toDouble());
        if (roundsToShown)
            QCOMPARE(QString::fromStdString(item->FormatWrite(typed.toDouble())), typed);
    } else {
        // Refused: the workflow stops here and writes nothing.
        QCOMPARE(RegsInfoForm->ErrorLabel->text(), QStringLiteral("Запись не выполнена! ") + RangeTextOf(*write, name));
    }
    QVERIFY(Texts().isEmpty());
}

// As the operator does it, against a controller holding CHH = 60: 60.5
// typed and "Записать изменения" is refused with CHH's range text and
// nothing is written; 30 typed is written; 30.4 typed then leaves 30.4 in
// the controller; the text typed last, untouched, is no change any more.
void TstTypedValues::boundHeldByTheControllerRoad()
{
    const vaxtest::ExpectBoxes boxes {{"Записать параметры в устройство?"}};
    Rig rig;
    rig.sim.setValue(QStringLiteral("CH"), u'H', QStringLiteral("60"));
    const QString range = RangeTextOf(CHGroupDef(), QStringLiteral("CHH"));
    QVERIFY(range.contains(QStringLiteral("[0-60]")));
    QLineEdit* edit = FindEditByName("CHH", RegsInfoForm);
    int before = 0;
    QString refused;
    QList<QByteArray> afterRefusal;
    QString shownAfterWrite;
    const int shown = ReadFromDevice({
        [&] {
            QCOMPARE(edit->text(), QStringLiteral("60"));
            before = rig.sim.requestCount();
            edit->setText(QStringLiteral("60.5"));
            RegsInfoForm->SaveOnlyChangesBitBtn->click();
            refused = RegsInfoForm->ErrorLabel->isVisible() ? RegsInfoForm->ErrorLabel->text() : QString();
            afterRefusal = rig.requests(before);
            // Still open: the operator corrects the value.
            edit->setText(QStringLiteral("30"));
            RegsInfoForm->SaveOnlyChangesBitBtn->click();
        },
        [&] {
            edit->setText(QStringLiteral("30.4"));
            RegsInfoForm->SaveOnlyChangesBitBtn->click();
        },
        [&] {
            shownAfterWrite = edit->text();
            RegsInfoForm->SaveOnlyChangesBitBtn->click();   // nothing changed
        },
    });
    QCOMPARE(shown, 4);
    QCOMPARE(refused, QStringLiteral("Запись не выполнена! ") + range);
    QVERIFY(WritesOf(afterRefusal).isEmpty());
    QCOMPARE(WritesOf(rig.requests(before)), (QList<QByteArray> {kWrite + "CH.H=30.0", kWrite + "CH.H=30.4"}));
    QCOMPARE(rig.sim.value(QStringLiteral("CH"), u'H'), QStringLiteral("30.4"));
    QCOMPARE(shownAfterWrite, QStringLiteral("30.4"));
    QCOMPARE(Item<ItemFloat>("CHH")->value, 30.4);
    // No box but the questions and the controller's version and date.
    for (const QString& t : Texts()) {
        QVERIFY2(t == QStringLiteral("Записать параметры в устройство?") || t.startsWith(QStringLiteral("Версия:"))
                     || t.startsWith(QStringLiteral("Дата:")),
                 qPrintable(t));
    }
}

// A portion equal to its lower bound, for every number of decimals the
// controller may give it: the request carries the bound padded to 8
// decimals and a "1", the echo agrees, and the controller holds a value
// that differs from the bound by far less than the smallest step the field
// shows (and shows the bound itself).
void TstTypedValues::portionAtBoundReachesTheController_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("bound");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("0 decimals") << "5" << "1" << QByteArray("P=1.000000001");
    QTest::newRow("1 decimal") << "2.5" << "0.1" << QByteArray("P=0.100000001");
    QTest::newRow("2 decimals") << "0.25" << "0.01" << QByteArray("P=0.010000001");
    QTest::newRow("3 decimals") << "0.010" << "0.001" << QByteArray("P=0.001000001");
    QTest::newRow("4 decimals") << "0.0010" << "0.0001" << QByteArray("P=0.000100001");
    QTest::newRow("6 decimals") << "0.000500" << "0.0001" << QByteArray("P=0.000100001");
    QTest::newRow("8 decimals") << "0.00050000" << "0.0001" << QByteArray("P=0.0001000001");
}

void TstTypedValues::portionAtBoundReachesTheController()
{
    QFETCH(QString, held);
    QFETCH(QString, bound);
    QFETCH(QByteArray, sent);
    Rig rig;
    const QString meter = QStringLiteral("MC2");
    rig.sim.setValue(meter, u'P', held);
    QVERIFY(OpenDeviceLink(S()));
    QVERIFY(ReadMCGroup(S(), 1, true, std::string()));
    auto* item = Item<ItemFloat>("MCP2");
    QCOMPARE(MCPortionLowerBound(item->decimals), bound.toDouble());
    FindEditByName("MCP2", RegsInfoForm)->setText(bound);
    SetWriteChangesMode(S());
    QVERIFY(ValidateMCGroup(S(), 1));
    const int before = rig.sim.requestCount();
    MessageService::clearHistory();
    S().WriteInProgress = 1;
    QVERIFY(WriteMCGroup(S(), 1));
    ClosePort(S());
    QCOMPARE(WritesOf(rig.requests(before)), QList<QByteArray> {kWrite + "MC.C=2" + sent});
    QVERIFY2(Texts().isEmpty(), qPrintable(Texts().join('\n')));   // the echo agrees
    const double got = rig.sim.exactValue(meter, u'P').toDouble();
    QVERIFY2(got > bound.toDouble() && got - bound.toDouble() <= item->Resolution() / 100,
             qPrintable(rig.sim.exactValue(meter, u'P')));
    QCOMPARE(rig.sim.value(meter, u'P').toDouble(), bound.toDouble());
    QCOMPARE(item->value, bound.toDouble());
    // Written and confirmed: no change any more.
    QVERIFY(ValidateMCGroup(S(), 1));
    QVERIFY(PendingOf(MCGroupDef(1)).isEmpty());
}

// A configuration file saved from a controller with MPQ = 0 carries
// "MPQ=0", and "Записать всё" of that file gives another controller an MPQ
// of 0; the form shows it as not set all along.
void TstTypedValues::zeroOutletPulseThroughAFile()
{
    const vaxtest::ExpectBoxes boxes(ReadingAndWritingBoxes());
    Rig rig;
    rig.sim.setValue(QStringLiteral("MP"), u'Q', QStringLiteral("0"));
    const QString file = rig.dir.filePath(QStringLiteral("zero.vcfg"));
    bool notSetOnRead = false;
    ReadFromDevice({[&] {
        notSetOnRead = FindEditByName("MPQ", RegsInfoForm)->text().isEmpty() && !Check("MPQEnableCheckBox")->isChecked();
        SetFileChooser([&](QFileDialog*) { return file; });
        RegsInfoForm->SaveToFileBitBtn->click();
        SetFileChooser({});
        RegsInfoForm->reject();
    }});
    QVERIFY(notSetOnRead);
    const QList<QByteArray> lines = ReadFile(file).split('\n');
    QCOMPARE(lines.size(), 230);   // 229 lines and the end
    QVERIFY(lines.contains(QByteArray("\\\\\\MPQ=0\r")));

    confsim::ConfSim other;
    QVERIFY(other.start());
    other.setValue(QStringLiteral("MP"), u'Q', QStringLiteral("500"));
    SwitchTo(other);
    bool notSetFromFile = false;
    DialogScript write(RegsInfoForm, {[&] {
                                          notSetFromFile = FindEditByName("MPQ", RegsInfoForm)->text().isEmpty()
                                                           && !Check("MPQEnableCheckBox")->isChecked();
                                          RegsInfoForm->SendToDeviceAllBitBtn->click();
                                      },
                                      [&] { RegsInfoForm->reject(); }});
    SetFileChooser([&](QFileDialog*) { return file; });
    EditSettingsFromFile(Program());
    SetFileChooser({});
    ClosePort(S());
    QCOMPARE(write.shown, 2);
    QVERIFY(notSetFromFile);
    QCOMPARE(other.value(QStringLiteral("MP"), u'Q'), QStringLiteral("0"));
    bool sentZero = false;
    for (const confsim::LogEntry& e : other.log())
        sentZero = sentZero || (e.request.startsWith(kWrite + "MP") && e.request.contains("Q=0"));
    QVERIFY(sentZero);
    other.stop();
}

QTEST_MAIN(TstTypedValues)
#include "tst_typedvalues.moc"
