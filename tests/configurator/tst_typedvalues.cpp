// The value written is the value typed, against the simulated controller:
// every real-valued field at its bound, just inside it and just outside it
// (each typed number rounding to the text the field shows), the whole road
// through the settings form's buttons with a controller that holds the
// bound, a meter portion equal to its lower bound as the controller gets it;
// the echo of a written real told from the controller's old value; and
// configuration files that carry what the controller holds (reals to their
// last digit, an outlet pulse of 0) from one controller to another.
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

// The write-differs text of a parameter.
QString DiffersTextOf(const GroupDef& def, const QString& name)
{
    const GroupParam* p = def.param(name.toStdString());
    return p ? p->writeDiffersText : QString();
}

// The decimals of a number's text.
int DecimalsOf(const QByteArray& text)
{
    const qsizetype point = text.indexOf('.');
    return point < 0 ? 0 : int(text.size() - point - 1);
}
} // namespace

// The cases of this test class, with their helpers.
class TypedValuesCases : public tabmp::TabCases {
public:
    // The range text of a parameter as its validator builds it now.
    QString RangeTextOf(const GroupDef& def, const QString& name)
    {
        const GroupParam* p = def.param(name.toStdString());
        if (!p)
            return QString();
        const double lo = p->loFn ? p->loFn(session()) : p->lo;
        const double hi = p->hiFn ? p->hiFn(session()) : p->hi;
        return p->rangeTextFn ? p->rangeTextFn(lo, hi) : p->rangeText;
    }

    // The port set to another controller, as when the operator chooses a
    // port: the controller known so far is forgotten.
    void SwitchTo(confsim::ConfSim& controller)
    {
        ClosePort(session());
        const QString protocols = form().ProtocolDir;
        session().link.ForgetController();
        session().values.DstSwitchSettings = {};
        MessageService::clearHistory();
        qputenv("COM1", QFile::encodeName(controller.devicePath()));
        session().link.ComPorts = {0, 1};
        session().link.ComPortIndex = 1;
        form().ProtocolDir = protocols;
    }
};

class TstTypedValues : public QObject, public TypedValuesCases {
    Q_OBJECT
private slots:
    // The program as it starts: every group this build has takes part.
    void init()
    {
        beginFlowCase(true);
        form().hide();
    }
    void cleanup() { endFlowCase(); }

    void typedRealsAsTyped_data();
    void typedRealsAsTyped();
    void boundHeldByTheControllerRoad();
    void portionAtBoundText_data();
    void portionAtBoundText();
    void portionAtBoundReachesTheController_data();
    void portionAtBoundReachesTheController();
    void echoToldFromOldValue_data();
    void echoToldFromOldValue();
    void refusedChangeRoad();
    void heldValuesThroughAFile();
    void fileDigitsReachTheController();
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
    Rig rig(*this);
    const GroupDef* read = DefOf(name);
    const GroupDef* write = FindGroupDef(session(), WriteIdOf(name).toStdString());
    QVERIFY(read && write);
    rig.sim.setValue(SimGroup(*read), FieldOf(name), held);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadGroup(session(), *read, true, std::string()));
    ClosePort(session());
    auto* item = Item<ItemFloat>(qPrintable(name));
    QLineEdit* edit = FindEditByName(name.toStdString(), &form());
    QVERIFY(item && edit);
    const QString shown = edit->text();
    QCOMPARE(shown, held);
    if (roundsToShown) {
        // The case in point: the number typed reads as the text shown.
        QCOMPARE(QString::fromStdString(item->FormatDisplay(typed.toDouble())).replace(QStringLiteral("-0"), "0"),
                 shown);
    }
    edit->setText(typed);
    SetWriteChangesMode(session());
    form().ErrorLabel->clear();
    MessageService::clearHistory();
    const bool ok = ValidateGroup(session(), *write);
    QCOMPARE(ok, passes);
    const QByteArray pending = PendingOf(*write);
    const QByteArray field = QByteArray(1, FieldOf(name).toLatin1()) + '=';
    if (passes) {
        QVERIFY(form().ErrorLabel->text().isEmpty());
        // Sent as typed, with the write format's digits.
        const QByteArray sent = field + QByteArray::fromStdString(item->FormatWrite(typed.toDouble()));
        QVERIFY2(pending.contains(sent), pending.constData());
        QCOMPARE(item->value, typed.toDouble());
        if (roundsToShown)
            QCOMPARE(QString::fromStdString(item->FormatWrite(typed.toDouble())), typed);
    } else {
        // Refused: the workflow stops here and writes nothing.
        QCOMPARE(form().ErrorLabel->text(), QStringLiteral("Запись не выполнена! ") + RangeTextOf(*write, name));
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
    Rig rig(*this, true);
    rig.sim.setValue(QStringLiteral("CH"), u'H', QStringLiteral("60"));
    const QString range = RangeTextOf(CHGroupDef(), QStringLiteral("CHH"));
    QVERIFY(range.contains(QStringLiteral("[0-60]")));
    QLineEdit* edit = FindEditByName("CHH", &form());
    int before = 0;
    QString refused;
    QList<QByteArray> afterRefusal;
    QString shownAfterWrite;
    const int shown = ReadFromDevice({
        [&] {
            QCOMPARE(edit->text(), QStringLiteral("60"));
            before = rig.sim.requestCount();
            edit->setText(QStringLiteral("60.5"));
            Press(form().SaveOnlyChangesBitBtn);
            refused = form().ErrorLabel->isVisible() ? form().ErrorLabel->text() : QString();
            afterRefusal = rig.requests(before);
            // Still open: the operator corrects the value.
            edit->setText(QStringLiteral("30"));
            form().SaveOnlyChangesBitBtn->click();
        },
        [&] {
            edit->setText(QStringLiteral("30.4"));
            form().SaveOnlyChangesBitBtn->click();
        },
        [&] {
            shownAfterWrite = edit->text();
            form().SaveOnlyChangesBitBtn->click();   // nothing changed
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

// The text a portion equal to its lower bound goes out with, for every
// number of decimals the controller may give it: the bound in its write
// format (one decimal more than shown) and the digit "1", which lies above
// the bound also as a 32-bit float, so that a controller reading it as such
// takes it. A write format too fine for a float (none that a controller's
// decimals give) has the "1" at the finest place where it does.
void TstTypedValues::portionAtBoundText_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("writeDigits");
    QTest::addColumn<double>("bound");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("0") << 0 << 1 << 1.0 << QByteArray("1.01");
    QTest::newRow("1") << 1 << 2 << 0.1 << QByteArray("0.101");
    QTest::newRow("2") << 2 << 3 << 0.01 << QByteArray("0.0101");
    QTest::newRow("3") << 3 << 4 << 0.001 << QByteArray("0.00101");
    QTest::newRow("4") << 4 << 5 << 0.0001 << QByteArray("0.000101");
    QTest::newRow("5") << 5 << 6 << 0.0001 << QByteArray("0.0001001");
    QTest::newRow("6") << 6 << 7 << 0.0001 << QByteArray("0.00010001");
    QTest::newRow("7") << 7 << 8 << 0.0001 << QByteArray("0.000100001");
    QTest::newRow("8") << 8 << 9 << 0.0001 << QByteArray("0.0001000001");
    QTest::newRow("too fine for a float") << 8 << 12 << 0.0001 << QByteArray("0.00010000001");
}

void TstTypedValues::portionAtBoundText()
{
    QFETCH(int, decimals);
    QFETCH(int, writeDigits);
    QFETCH(double, bound);
    QFETCH(QByteArray, text);
    QCOMPARE(MCPortionLowerBound(decimals), bound);
    const QByteArray sent = QByteArray::fromStdString(MCPortionAtBoundText(bound, writeDigits));
    QCOMPARE(sent, text);
    QVERIFY(sent.toDouble() > bound);
    QVERIFY(sent.toFloat() > static_cast<float>(bound));
    const QByteArray ownText = QByteArray::number(bound, 'f', writeDigits) + '1';
    if (writeDigits == decimals + 1) {
        // The write format's text with "1" appended, as it stands.
        QCOMPARE(sent, ownText);
    } else {
        // That text is the bound itself to such a controller; one place
        // finer than the text sent would be too.
        QCOMPARE(ownText.toFloat(), static_cast<float>(bound));
        const QByteArray finer = sent.left(sent.size() - 1) + "01";
        QCOMPARE(finer.toFloat(), static_cast<float>(bound));
    }
}

// A portion equal to its lower bound typed on the form, for every number of
// decimals the controller may give it: the request carries the text above,
// the echo agrees, and the controller (which takes a portion only above its
// bound as a 32-bit float) holds it and shows it with its own decimals (the
// bound).
void TstTypedValues::portionAtBoundReachesTheController_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("bound");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("0 decimals") << "5" << "1" << QByteArray("P=1.01");
    QTest::newRow("1 decimal") << "2.5" << "0.1" << QByteArray("P=0.101");
    QTest::newRow("2 decimals") << "0.25" << "0.01" << QByteArray("P=0.0101");
    QTest::newRow("3 decimals") << "0.010" << "0.001" << QByteArray("P=0.00101");
    QTest::newRow("4 decimals") << "0.0010" << "0.0001" << QByteArray("P=0.000101");
    QTest::newRow("5 decimals") << "0.00050" << "0.0001" << QByteArray("P=0.0001001");
    QTest::newRow("6 decimals") << "0.000500" << "0.0001" << QByteArray("P=0.00010001");
    QTest::newRow("7 decimals") << "0.0005000" << "0.0001" << QByteArray("P=0.000100001");
    QTest::newRow("8 decimals") << "0.00050000" << "0.0001" << QByteArray("P=0.0001000001");
}

void TstTypedValues::portionAtBoundReachesTheController()
{
    QFETCH(QString, held);
    QFETCH(QString, bound);
    QFETCH(QByteArray, sent);
    Rig rig(*this);
    const QString meter = QStringLiteral("MC2");
    rig.sim.setValue(meter, u'P', held);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadMCGroup(session(), 1, true, std::string()));
    auto* item = Item<ItemFloat>("MCP2");
    QCOMPARE(MCPortionLowerBound(item->decimals), bound.toDouble());
    FindEditByName("MCP2", &form())->setText(bound);
    SetWriteChangesMode(session());
    QVERIFY(ValidateMCGroup(session(), 1));
    const int before = rig.sim.requestCount();
    MessageService::clearHistory();
    session().write.WriteInProgress = true;
    QVERIFY(WriteMCGroup(session(), 1));
    ClosePort(session());
    QCOMPARE(WritesOf(rig.requests(before)), QList<QByteArray> {kWrite + "MC.C=2" + sent});
    QVERIFY2(Texts().isEmpty(), qPrintable(Texts().join('\n')));   // the echo agrees
    QCOMPARE(rig.sim.exactValue(meter, u'P').toLatin1(), sent.mid(2));
    const int heldDecimals = DecimalsOf(held.toLatin1());
    QCOMPARE(rig.sim.value(meter, u'P'), QString::number(sent.mid(2).toDouble(), 'f', heldDecimals));
    QCOMPARE(item->value, bound.toDouble());
    // Written and confirmed: no change any more.
    QVERIFY(ValidateMCGroup(session(), 1));
    QVERIFY(PendingOf(MCGroupDef(1)).isEmpty());
}

// "Записать изменения" of one real against a controller that either refuses
// every write of the field (its reply shows the old value) or holds what it
// is sent with its own decimals, rounded or cut. A rounded or cut echo
// confirms the value sent, also with fewer digits than were sent (the form
// keeps what was typed, unless the group is always read back); the old value
// is the field's write-differs text, and the form then shows what the
// controller holds. A cut echo that is the old value cannot be told from a
// refusal: it is one.
void TstTypedValues::echoToldFromOldValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("keeps");   // -1: refuses; else the decimals it holds
    QTest::addColumn<bool>("cuts");   // ... cut to them, not rounded
    QTest::addColumn<bool>("differs");
    QTest::addColumn<QString>("shown");   // after the write
    // Refused writes of a step or more.
    QTest::newRow("CHH 30 to 31 refused") << "CHH" << "30" << "31" << -1 << false << true << "30";
    QTest::newRow("CHH 30 to 30.9 refused") << "CHH" << "30" << "30.9" << -1 << false << true << "30";
    QTest::newRow("COD 839.00 to 839.01 refused") << "COD" << "839.00" << "839.01" << -1 << false << true << "839.00";
    QTest::newRow("COD 839.00 to 839.009 refused") << "COD" << "839.00" << "839.009" << -1 << false << true << "839.00";
    QTest::newRow("SIL 0.5 to 0.6 refused") << "SIL" << "0.5" << "0.6" << -1 << false << true << "0.5";
    QTest::newRow("SIL 0.5 to 0.58 refused") << "SIL" << "0.5" << "0.58" << -1 << false << true << "0.5";
    QTest::newRow("SIL 0.50 to 0.54 refused") << "SIL" << "0.50" << "0.54" << -1 << false << true << "0.5";
    QTest::newRow("SIL -1.20 to -1.16 refused") << "SIL" << "-1.20" << "-1.16" << -1 << false << true << "-1.2";
    QTest::newRow("MPD 5.0 to 7.46 refused") << "MPD" << "5.0" << "7.46" << -1 << false << true << "5.0";
    QTest::newRow("MCX1 0.50 to 0.51 refused") << "MCX1" << "0.50" << "0.51" << -1 << false << true << "0.50";
    QTest::newRow("MCX1 0.50 to 0.509 refused") << "MCX1" << "0.50" << "0.509" << -1 << false << true << "0.50";
    QTest::newRow("MCX1 999.99 to 999.996 refused") << "MCX1" << "999.99" << "999.996" << -1 << false << true
                                                    << "999.99";
    // Held rounded.
    QTest::newRow("CHH 30 to 30.9 rounded") << "CHH" << "30" << "30.9" << 0 << false << false << "30.9";
    QTest::newRow("CHL 20 to 20.4 rounded") << "CHL" << "20" << "20.4" << 0 << false << false << "20.4";
    QTest::newRow("COD 839.00 to 839.009 rounded") << "COD" << "839.00" << "839.009" << 2 << false << false << "839.01";
    QTest::newRow("SIL 0.5 to 0.56 rounded") << "SIL" << "0.5" << "0.56" << 1 << false << false << "0.56";
    QTest::newRow("MCX1 999.99 to 999.996 rounded") << "MCX1" << "999.99" << "999.996" << 2 << false << false
                                                    << "999.996";
    // Held cut.
    QTest::newRow("COI 12.5 to 12.39 cut") << "COI" << "12.5" << "12.39" << 1 << true << false << "12.3";
    QTest::newRow("COD 839.00 to 839.019 cut") << "COD" << "839.00" << "839.019" << 2 << true << false << "839.01";
    QTest::newRow("CHH 25 to 30.9 cut") << "CHH" << "25" << "30.9" << 0 << true << false << "30.9";
    QTest::newRow("SIL 0.3 to 0.58 cut") << "SIL" << "0.3" << "0.58" << 1 << true << false << "0.58";
    QTest::newRow("SIL -1.0 to -1.16 cut") << "SIL" << "-1.0" << "-1.16" << 1 << true << false << "-1.16";
    QTest::newRow("MCX1 0.40 to 0.509 cut") << "MCX1" << "0.40" << "0.509" << 2 << true << false << "0.509";
    QTest::newRow("CHH 30 to 30.9 cut to the old value") << "CHH" << "30" << "30.9" << 0 << true << true << "30";
    QTest::newRow("SIL 0.5 to 0.58 cut to the old value") << "SIL" << "0.5" << "0.58" << 1 << true << true << "0.5";
}

void TstTypedValues::echoToldFromOldValue()
{
    QFETCH(QString, name);
    QFETCH(QString, held);
    QFETCH(QString, typed);
    QFETCH(int, keeps);
    QFETCH(bool, cuts);
    QFETCH(bool, differs);
    QFETCH(QString, shown);
    Rig rig(*this);
    const GroupDef* read = DefOf(name);
    const GroupDef* write = FindGroupDef(session(), WriteIdOf(name).toStdString());
    QVERIFY(read && write);
    const vaxtest::ExpectBoxes boxes {{differs ? DiffersTextOf(*write, name) : QString()}};
    const QString group = SimGroup(*read);
    const QChar field = FieldOf(name);
    rig.sim.setValue(group, field, held);
    if (keeps < 0)
        rig.sim.rejectWrites(group, field);
    else
        rig.sim.holdWithDecimals(group, field, keeps);
    rig.sim.cutDecimals(cuts);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadGroup(session(), *read, true, std::string()));
    QLineEdit* edit = FindEditByName(name.toStdString(), &form());
    edit->setText(typed);
    SetWriteChangesMode(session());
    QVERIFY(ValidateGroup(session(), *write));
    QVERIFY(PendingOf(*write).contains(QByteArray(1, field.toLatin1()) + '=' + typed.toLatin1()));
    MessageService::clearHistory();
    session().write.WriteInProgress = true;
    WriteGroup(session(), *write);
    QCOMPARE(Texts(), differs ? QStringList {DiffersTextOf(*write, name)} : QStringList());
    QCOMPARE(edit->text(), shown);
    // What the form now holds is what the controller holds: no change left.
    QVERIFY(ValidateGroup(session(), *write));
    QVERIFY2(PendingOf(*write).isEmpty(), PendingOf(*write).constData());
}

// As the operator does it, against a controller that refuses every write of
// CHH (answering its 30) and holds CHL without decimals: 31 and 20.4 typed
// and "Записать изменения" show CHH's write-differs text, and the form then
// shows the controller's 30 and 20; nothing is left to write.
void TstTypedValues::refusedChangeRoad()
{
    const vaxtest::ExpectBoxes expected {
        {"Записать параметры в устройство?"},
        {DiffersTextOf(CHGroupDef(), QStringLiteral("CHH"))},
    };
    Rig rig(*this, true);
    rig.sim.setValue(QStringLiteral("CH"), u'H', QStringLiteral("30"));
    rig.sim.setValue(QStringLiteral("CH"), u'L', QStringLiteral("20"));
    rig.sim.rejectWrites(QStringLiteral("CH"), u'H');
    rig.sim.holdWithDecimals(QStringLiteral("CH"), u'L', 0);
    QLineEdit* chh = FindEditByName("CHH", &form());
    QLineEdit* chl = FindEditByName("CHL", &form());
    int before = 0;
    int afterWrite = 0;
    QString chhShown, chlShown;
    const int shown = ReadFromDevice({
        [&] {
            before = rig.sim.requestCount();
            chh->setText(QStringLiteral("31"));
            chl->setText(QStringLiteral("20.4"));
            form().SaveOnlyChangesBitBtn->click();
        },
        [&] {
            chhShown = chh->text();
            chlShown = chl->text();
            afterWrite = rig.sim.requestCount();
            form().SaveOnlyChangesBitBtn->click();   // nothing changed
        },
        [&] { form().reject(); },
    });
    QCOMPARE(shown, 3);
    const QList<QByteArray> sent = rig.requests(before);
    QCOMPARE(WritesOf(sent), QList<QByteArray> {kWrite + "CH.H=31.0L=20.4"});
    QVERIFY(sent.contains(kRead + "CH.HL"));   // the read-back
    QCOMPARE(chhShown, QStringLiteral("30"));
    QCOMPARE(chlShown, QStringLiteral("20"));
    QCOMPARE(rig.sim.value(QStringLiteral("CH"), u'H'), QStringLiteral("30"));
    QCOMPARE(rig.sim.value(QStringLiteral("CH"), u'L'), QStringLiteral("20"));
    QVERIFY(WritesOf(rig.requests(afterWrite)).isEmpty());
    QStringList boxes;
    for (const QString& t : Texts()) {
        if (t != QStringLiteral("Записать параметры в устройство?") && !t.startsWith(QStringLiteral("Версия:"))
            && !t.startsWith(QStringLiteral("Дата:")))
            boxes << t;
    }
    QCOMPARE(boxes, QStringList {DiffersTextOf(CHGroupDef(), QStringLiteral("CHH"))});
}

// A configuration file saved from a controller that holds values finer than
// the form shows them carries them to their last digit, and "Записать всё"
// of that file gives another controller the same values.
void TstTypedValues::heldValuesThroughAFile()
{
    struct Held {
        const char* group;
        char16_t field;
        const char* value;
        const char* shown;
        const char* line;
    };
    const Held held[] = {
        {"CH", u'H', "59.6", "60", "\\\\\\CHH=59.6"},
        {"MP", u'D', "99.86", "99.9", "\\\\\\MPD=99.86"},
        {"SI", u'L', "1.16", "1.2", "\\\\\\SIL=1.16"},
        {"MC1", u'X', "999.996", "1000.00", "\\\\\\MCX1=999.996"},
    };
    Rig rig(*this, true);
    for (const Held& h : held)
        rig.sim.setValue(QString::fromLatin1(h.group), QChar(h.field), QString::fromLatin1(h.value));
    const QString file = rig.dir.filePath(QStringLiteral("held.vcfg"));
    QStringList shownOnRead;
    SaveDeviceToFile(file, [&] {
        for (const char* n : {"CHH", "MPD", "SIL", "MCX1"})
            shownOnRead << FindEditByName(n, &form())->text();
    });
    QCOMPARE(shownOnRead, (QStringList {"60", "99.9", "1.2", "1000.00"}));
    const QList<QByteArray> lines = ReadFile(file).split('\n');
    for (const Held& h : held)
        QVERIFY2(lines.contains(QByteArray(h.line) + '\r'), h.line);

    confsim::ConfSim other;
    QVERIFY(other.start());
    SwitchTo(other);
    QCOMPARE(WriteFileToDevice(file), 2);
    for (const Held& h : held)
        QCOMPARE(other.exactValue(QString::fromLatin1(h.group), QChar(h.field)), QString::fromLatin1(h.value));
    other.stop();
}

// A file's portion with more digits than the controller last gave it: after
// reading a controller with 2-decimal portions, the file's MCP1=0.123456 is
// written whole, and saved again whole from the form that shows 0.12.
void TstTypedValues::fileDigitsReachTheController()
{
    Rig rig(*this, true);
    rig.sim.setValue(QStringLiteral("MC1"), u'P', QStringLiteral("0.25"));
    const QString first = rig.dir.filePath(QStringLiteral("first.vcfg"));
    SaveDeviceToFile(first);
    QByteArray bytes = ReadFile(first);
    QVERIFY(bytes.contains("\r\n\\\\\\MCP1=0.25\r\n"));
    bytes.replace("\r\n\\\\\\MCP1=0.25\r\n", "\r\n\\\\\\MCP1=0.123456\r\n");
    QFile f(first);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
    f.close();

    const QString again = rig.dir.filePath(QStringLiteral("again.vcfg"));
    const int before = rig.sim.requestCount();
    QString shown;
    QCOMPARE(WriteFileToDevice(first, [&] {
                 shown = FindEditByName("MCP1", &form())->text();
                 program().SetFileChooser([&](QFileDialog*) { return again; });
                 Press(form().SaveToFileBitBtn);
                 program().SetFileChooser({});
             }),
             2);
    QCOMPARE(shown, QStringLiteral("0.12"));
    QVERIFY(ReadFile(again).contains("\r\n\\\\\\MCP1=0.123456\r\n"));
    bool whole = false;
    for (const QByteArray& w : WritesOf(rig.requests(before)))
        whole = whole || (w.startsWith(kWrite + "MC.C=1") && w.contains("P=0.123456X="));
    QVERIFY2(whole, qPrintable(rig.requests(before).join('\n')));
    QCOMPARE(rig.sim.exactValue(QStringLiteral("MC1"), u'P'), QStringLiteral("0.123456"));
    QVERIFY2(Texts().filter(QStringLiteral("Не удалось")).isEmpty(), qPrintable(Texts().join('\n')));
}

// A configuration file saved from a controller with MPQ = 0 carries
// "MPQ=0", and "Записать всё" of that file gives another controller an MPQ
// of 0; the form shows it as not set all along.
void TstTypedValues::zeroOutletPulseThroughAFile()
{
    Rig rig(*this, true);
    rig.sim.setValue(QStringLiteral("MP"), u'Q', QStringLiteral("0"));
    const QString file = rig.dir.filePath(QStringLiteral("zero.vcfg"));
    bool notSetOnRead = false;
    SaveDeviceToFile(file, [&] {
        notSetOnRead = FindEditByName("MPQ", &form())->text().isEmpty() && !Check("MPQEnableCheckBox")->isChecked();
    });
    QVERIFY(notSetOnRead);
    const QList<QByteArray> lines = ReadFile(file).split('\n');
    QCOMPARE(lines.size(), 230);   // 229 lines and the end
    QVERIFY(lines.contains(QByteArray("\\\\\\MPQ=0\r")));

    confsim::ConfSim other;
    QVERIFY(other.start());
    other.setValue(QStringLiteral("MP"), u'Q', QStringLiteral("500"));
    SwitchTo(other);
    bool notSetFromFile = false;
    QCOMPARE(WriteFileToDevice(file, [&] {
                 notSetFromFile = FindEditByName("MPQ", &form())->text().isEmpty()
                                  && !Check("MPQEnableCheckBox")->isChecked();
             }),
             2);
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
