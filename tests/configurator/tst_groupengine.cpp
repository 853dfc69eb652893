// The settings-group engine's features for the groups beyond C and MX, each
// through a small group of this test over registered parameters: the
// read-failure text on every pass, the controller's own line quoted in a
// write-missing text, validator texts in an error box of their own, ranges
// and texts from live bounds, an access failure that fails the check, roles
// with an instance index, two write commands per instance, missing fields
// accepted by the reader and by the writer, the hooks and the writer's
// endings.
#include "flowrig.h"

#include "cp1251.h"
#include "parsers.h"

using namespace conf;
using namespace flow;

namespace {

GroupParam param(const char* name, const char* tag)
{
    const QString t = QString::fromLatin1(tag);
    GroupParam p;
    p.name = name;
    p.parseText = t + QStringLiteral(" parse");
    p.inputText = t + QStringLiteral(" input");
    p.rangeText = t + QStringLiteral(" range");
    p.writeMissingText = t + QStringLiteral(" missing");
    p.writeDiffersText = t + QStringLiteral(" differs");
    return p;
}

GroupParam ranged(const char* name, const char* tag, double lo, double hi)
{
    GroupParam p = param(name, tag);
    p.hasRange = true;
    p.lo = lo;
    p.hi = hi;
    return p;
}

// Group MP's second command part as the rig knows it (six edits with
// enable boxes).
GroupDef mpPart2()
{
    GroupDef d = NewGroupDef("MP", "RHLTJV");
    d.id = "T_MP2";
    d.partialOk = true;
    d.writePrefix = std::string(WritePrefix) + "MP";
    d.readFailText = QStringLiteral("read failed");
    d.writeFailText = QStringLiteral("write failed");
    d.params = {param("MPR", "R"), param("MPH", "H"), param("MPL", "L"),
                param("MPT", "T"), param("MPJ", "J"), param("MPV", "V")};
    return d;
}

QByteArray cp(const QString& s) { return toCp1251(s); }
} // namespace

// The cases of this test class, with their helpers.
class GroupEngineCases : public flow::FlowCases {
public:
    // Short time-outs (see QuickFailures).
    void quick(confsim::ConfSim& sim)
    {
        QuickFailures(sim, session());
    }

    void setText(const char* name, const QString& text)
    {
        QLineEdit* e = FindEditByName(name, &form());
        QVERIFY2(e, name);
        e->setText(text);
    }

    void tick(const char* name, bool on = true)
    {
        QCheckBox* b = Check((QByteArray(name) + "EnableCheckBox").constData());
        QVERIFY2(b, name);
        b->setChecked(on);
    }
};

// An indexed group of the rig: two instances over lines 1 and 2 of the
// flow-meter items, read with "MF<n>.AP", written with "MF<n>.".
namespace conf {

const GroupSpec& TXGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("TX", {"TX1", "TX2"});
        for (int n = 1; n <= 2; ++n) {
            const std::string d = std::to_string(n);
            GroupDef def = NewGroupDef("MF" + d, "AP");
            def.id = "TX" + d;
            def.marker = "\r\n\r\nMF";
            def.writeMarker = def.marker;
            def.readFailText = QStringLiteral("line %1 read failed").arg(n);
            def.writeFailText = QStringLiteral("line %1 write failed").arg(n);
            def.ending = WriteEnding::ReturnReadBack;
            GroupParam a = ranged(("MFA" + d).c_str(), "A", 0, 253);
            a.rangeText = QStringLiteral("address of line %1").arg(n);
            def.params = {a, param(("MFP" + d).c_str(), "P")};
            g.defs.push_back(def);
        }
        return g;
    }();
    return spec;
}

// The roles of one instance of the test's group, by its 0-based index.
const GroupDef& TXGroupDef(int index) { return TXGroupSpec().Def("TX" + std::to_string(index + 1)); }
bool ReadTXGroup(Session& s, int index, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, TXGroupDef(index), fromDevice, text);
}
bool ValidateTXGroup(Session& s, int index) { return ValidateGroup(s, TXGroupDef(index)); }
bool WriteTXGroup(Session& s, int index) { return WriteGroup(s, TXGroupDef(index)); }

} // namespace conf

class TstGroupEngine : public QObject, public GroupEngineCases {
    Q_OBJECT
private slots:
    void init() { beginFlowCase(); }
    void cleanup() { endFlowCase(); }
    void initTestCase()
    {
        LiveControls({"MPR", "MPH", "MPL", "MPT", "MPJ", "MPV", "MPD", "MPU", "SIT", "SIS", "PML", "MCP1", "MCE1",
                      "MCX1", "MCS1", "MCN1", "MCZ1", "MFA1", "MFP1", "MFA2", "MFP2", "PDD", "PDF", "PDG", "COD",
                      "PMH", "PQP", "PQZ", "SSH", "SSL"});
    }

    void readFailureOnEveryPass_data();
    void readFailureOnEveryPass();
    void quotedControllerLine_data();
    void quotedControllerLine();
    void ownErrorBox_data();
    void ownErrorBox();
    void liveBoundsAndTexts();
    void accessFailureFailsTheCheck();
    void indexedRoles();
    void twoCommandsPerInstance();
    void missingFieldStandsInOnRead();
    void hooks();
    void endings_data();
    void endings();
    void partialReplyLoaded();
};

// MP's second command: its reader shows the read-failure text directly, so
// a controller that never answers shows it on each of the three passes; the
// other commands show it once, on the third. Each loop gives its passes their
// last try itself: a loop before (that ended on its third pass, or on its
// first) changes nothing.
void TstGroupEngine::readFailureOnEveryPass_data()
{
    QTest::addColumn<bool>("direct");
    QTest::addColumn<bool>("loopBeforeEndsOnItsThird");
    QTest::addColumn<int>("texts");
    QTest::newRow("gated, third pass") << false << false << 1;
    QTest::newRow("direct, every pass") << true << false << 3;
    QTest::newRow("direct, after a loop that ended on its third pass") << true << true << 3;
    QTest::newRow("gated, after a loop that ended on its third pass") << false << true << 1;
}

void TstGroupEngine::readFailureOnEveryPass()
{
    const vaxtest::ExpectBoxes boxes {{"read failed"}};
    QFETCH(bool, direct);
    QFETCH(bool, loopBeforeEndsOnItsThird);
    QFETCH(int, texts);
    Rig rig(*this);
    quick(rig.sim);
    QVERIFY(OpenDeviceLink(session()));
    if (loopBeforeEndsOnItsThird) {
        // Three attempts of each of two passes unanswered, the third pass read.
        rig.sim.clearLog();
        confsim::Faults faults;
        for (int i = 1; i <= 6; ++i)
            faults.failRequests.insert(i);
        rig.sim.setFaults(faults);
        QVERIFY(ReadGroup(session(), mpPart2(), true, std::string()));
        QCOMPARE(rig.sim.requestCount(), 7);
        rig.sim.clearLog();
    }
    GroupDef d = mpPart2();
    d.readFailDirect = direct;
    confsim::Faults silent;
    silent.silence = true;
    rig.sim.setFaults(silent);
    MessageService::clearHistory();
    QVERIFY(!ReadGroup(session(), d, true, std::string()));
    ClosePort(session());
    QCOMPARE(rig.sim.requestCount(), 9);   // three passes of three attempts
    QCOMPARE(Texts(), QStringList(texts, QStringLiteral("read failed")));
}

// The write-missing text of a parameter that quotes the controller's line:
// the line from the key to its end (CR, LF or the ESC of the end marker),
// decoded, without control characters, verbatim; without the line the text
// stands alone.
void TstGroupEngine::quotedControllerLine_data()
{
    QTest::addColumn<QByteArray>("tail");   // reply bytes after the group line
    QTest::addColumn<QString>("text");
    const QString base = QStringLiteral("H missing");
    QTest::newRow("line") << cp(QStringLiteral("Аварийное давление превышает предел\r\n")) << base
        + QStringLiteral(" Получена ошибка: \"Аварийное давление превышает предел\".");
    QTest::newRow("last line, no CR LF") << cp(QStringLiteral("Аварийное давление 5")) << base
        + QStringLiteral(" Получена ошибка: \"Аварийное давление 5\".");
    QTest::newRow("formats verbatim") << cp(QStringLiteral("Аварийное давление %s %n %1 %%\r\n")) << base
        + QStringLiteral(" Получена ошибка: \"Аварийное давление %s %n %1 %%\".");
    QTest::newRow("control characters dropped") << cp(QStringLiteral("Аварийное давление\a 6\t7\r\n")) << base
        + QStringLiteral(" Получена ошибка: \"Аварийное давление 67\".");
    QTest::newRow("no such line") << QByteArray("X=1\r\n") << base;
}

void TstGroupEngine::quotedControllerLine()
{
    QFETCH(QByteArray, tail);
    QFETCH(QString, text);
    const vaxtest::ExpectBoxes boxes {{text}};
    Rig rig(*this);
    GroupDef d = mpPart2();
    d.validateOrder = {"MPH"};
    d.params[1].writeMissingQuote = QStringLiteral("Аварийное давление");
    session().values.SettingsFromFile = true;   // no read-back
    tick("MPH");
    setText("MPH", QStringLiteral("500"));
    QVERIFY(ValidateGroup(session(), d));
    QCOMPARE(GroupWriteCommands(session())["T_MP2"].command, std::string("\\\\\\MPH=500\r"));
    rig.sim.setReplyHook([tail](const QByteArray& line) -> std::optional<QByteArray> {
        return line + "\r\n\x1b[?25l\r\n\r\nMP\r\n" + tail + "\x1b[?25h";
    });
    QVERIFY(OpenDeviceLink(session()));
    MessageService::clearHistory();
    QVERIFY(WriteGroup(session(), d));
    ClosePort(session());
    QCOMPARE(Texts(), QStringList {text});
}

// Five SI parameters show their input and range texts in an error box of
// their own, whatever session().program.TypeMes says, and neither touch the error label nor
// move the focus; the others go to the label (the range text after the
// focus).
void TstGroupEngine::ownErrorBox_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ownBox");
    QTest::newRow("own box, range") << "SIT" << "19" << "T range" << true;
    QTest::newRow("own box, input") << "SIT" << "" << "T input" << true;
    QTest::newRow("label, range") << "SIS" << "99" << "S range" << false;
    QTest::newRow("label, input") << "SIS" << "x" << "S input" << false;
}

void TstGroupEngine::ownErrorBox()
{
    QFETCH(QString, name);
    QFETCH(QString, entry);
    QFETCH(QString, text);
    QFETCH(bool, ownBox);
    const vaxtest::ExpectBoxes boxes {{ownBox ? text : QString()}};
    Rig rig(*this);
    GroupDef d = NewGroupDef("SI", "ST");
    d.id = "T_SI";
    GroupParam t = ranged("SIT", "T", 20, 1000);
    t.ownErrorBox = true;
    d.params = {ranged("SIS", "S", 100, 90000), t};
    d.validateOrder = {name.toStdString()};
    tick(name.toLatin1().constData());
    setText(name.toLatin1().constData(), entry);
    session().program.TypeMes = 0;
    form().ErrorLabel->setText(QStringLiteral("before"));
    form().ErrorLabel->setVisible(false);
    form().CfgPageControl->setCurrentIndex(0);
    form().show();
    QApplication::setActiveWindow(&form());
    QVERIFY(QTest::qWaitForWindowExposed(&form()));
    form().CancelBitBtn->setFocus();
    MessageService::clearHistory();
    QVERIFY(!ValidateGroup(session(), d));
    if (ownBox) {
        QCOMPARE(Texts(), QStringList {text});
        QCOMPARE(form().ErrorLabel->text(), QStringLiteral("before"));
        QVERIFY(!form().ErrorLabel->isVisibleTo(&form()));
        QCOMPARE(form().CfgPageControl->currentIndex(), 0);
        QCOMPARE(form().focusWidget(), form().CancelBitBtn);
    } else {
        QVERIFY(Texts().isEmpty());
        QCOMPARE(form().ErrorLabel->text(), QStringLiteral("Запись не выполнена! ") + text);
        const bool focused = text.endsWith(QStringLiteral("range"));
        QCOMPARE(form().focusWidget() == FindEditByName(name.toStdString(), &form()), focused);
    }
    form().hide();
    tick(name.toLatin1().constData(), false);
}

// Bounds read at the moment of the check, and range texts built from them:
// the working levels against the tube's upper bound, the portion against
// the resolution its decimals give.
void TstGroupEngine::liveBoundsAndTexts()
{
    Rig rig(*this);
    int tubeUpper = 1500;
    GroupDef d = NewGroupDef("PM", "L");
    d.id = "T_PM";
    GroupParam l = ranged("PML", "L", 0, 0);
    l.hiFn = [&tubeUpper](Session&) { return double(tubeUpper); };
    l.rangeTextFn = [](double lo, double hi) {
        return QStringLiteral("level [%1-%2] mm").arg(int(lo)).arg(int(hi));
    };
    d.params = {l};
    setText("PML", QStringLiteral("1500"));
    QVERIFY(ValidateGroup(session(), d));
    setText("PML", QStringLiteral("1501"));
    QVERIFY(!ValidateGroup(session(), d));
    QCOMPARE(form().ErrorLabel->text(), QStringLiteral("Запись не выполнена! level [0-1500] mm"));
    tubeUpper = 1600;
    QVERIFY(ValidateGroup(session(), d));
    QCOMPARE(GroupWriteCommands(session())["T_PM"].command, std::string("\\\\\\PM.L=1501\r"));

    // A lower bound from the item's own resolution.
    GroupDef c = NewGroupDef("MC", "P");
    c.id = "T_MC";
    auto* mcp = Item<ItemFloat>("MCP1");
    GroupParam p = ranged("MCP1", "P", 0, 3000);
    p.loFn = [mcp](Session&) { return std::max(mcp->Resolution(), 0.0001); };
    p.rangeTextFn = [](double lo, double hi) {
        return QStringLiteral("portion [%1-%2]").arg(QString::number(lo, 'g', 6)).arg(hi);
    };
    c.params = {p};
    struct Case {
        int decimals;
        const char* entry;
        bool ok;
        const char* text;
    };
    for (const Case& k : {Case{6, "0.0001", true, ""}, Case{6, "0.00009", false, "portion [0.0001-3000]"},
                          Case{3, "0.0005", false, "portion [0.001-3000]"}, Case{3, "0.002", true, ""},
                          Case{0, "1", true, ""}, Case{0, "0.5", false, "portion [1-3000]"}}) {
        mcp->SetDecimals(k.decimals);
        setText("MCP1", QString::fromLatin1(k.entry));
        QCOMPARE(ValidateGroup(session(), c), k.ok);
        if (!k.ok)
            QCOMPARE(form().ErrorLabel->text(), QStringLiteral("Запись не выполнена! ") + k.text);
    }
    mcp->SetDecimals(6);
}

// Step V of the check: a parameter that cannot be reached fails the
// validation with its value-error text after the access box, also when the
// -1 of the old rule would lie inside its range.
void TstGroupEngine::accessFailureFailsTheCheck()
{
    const vaxtest::ExpectBoxes boxes {{"Не могу найти элемент по имени NOSUCH"}};
    Rig rig(*this);
    GroupDef d = NewGroupDef("SI", "L");
    d.id = "T_SIL";
    d.params = {ranged("NOSUCH", "L", -1.20001, 1.20001)};
    MessageService::clearHistory();
    QVERIFY(!ValidateGroup(session(), d));
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не могу найти элемент по имени NOSUCH")});
    QCOMPARE(MessageService::history().front().title, QStringLiteral("Ошибка доступа к элементу по имени"));
    QCOMPARE(form().ErrorLabel->text(), QStringLiteral("Запись не выполнена! L range"));
    QVERIFY(GroupWriteCommands(session())["T_SIL"].command.empty());
}

// Roles with an instance index over one description per instance: the
// index picks the read command, the items, the pending write and the texts.
void TstGroupEngine::indexedRoles()
{
    Rig rig(*this);
    rig.sim.setValue(QStringLiteral("MF2"), u'A', QStringLiteral("17"));
    rig.sim.setValue(QStringLiteral("MF2"), u'P', QStringLiteral("5"));
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadTXGroup(session(), 1, true, std::string()));
    QCOMPARE(Item<ItemInt>("MFA2")->value, 17);
    QCOMPARE(&TXGroupDef(1), &TXGroupSpec().Def("TX2"));
    GroupWriteCommands(session())["TX1"].command = "untouched";
    setText("MFA2", QStringLiteral("254"));
    MessageService::clearHistory();
    QVERIFY(!ValidateTXGroup(session(), 1));
    QCOMPARE(form().ErrorLabel->text(), QStringLiteral("Запись не выполнена! address of line 2"));
    setText("MFA2", QStringLiteral("18"));
    QVERIFY(ValidateTXGroup(session(), 1));
    QCOMPARE(GroupWriteCommands(session())["TX2"].command, std::string("\\\\\\MF2.A=18P=5\r"));
    QCOMPARE(GroupWriteCommands(session())["TX1"].command, std::string("untouched"));
    const int before = rig.sim.requestCount();
    QVERIFY(WriteTXGroup(session(), 1));
    ClosePort(session());
    QCOMPARE(rig.requests(before), QList<QByteArray> {kWrite + "MF2.A=18P=5"});
    QVERIFY(Texts().isEmpty());
    GroupWriteCommands(session())["TX1"].clear();
}

// One validator builds two write commands for a meter and one writer sends
// both: the second also after a mismatch in the first, each verified in its
// own order, then one read-back. A portion equal to its lower bound goes
// out with one more digit; a missing Z echo is accepted always, a missing E
// echo only for a value loaded from a file.
void TstGroupEngine::twoCommandsPerInstance()
{
    const vaxtest::ExpectBoxes boxes {
        {"X missing"},
        {"E missing"},
        {"write failed"},
        {"read failed"},
    };
    Rig rig(*this);
    GroupDef d = NewGroupDef("MC1", "EPXSNZ");
    d.id = "T_MC1";
    d.marker = "\r\n\r\nMC";
    d.writePrefix = std::string(WritePrefix) + "MC.C=1";
    d.writeMarker = "\r\nMC";
    d.readFailText = QStringLiteral("read failed");
    d.writeFailText = QStringLiteral("write failed");
    d.ending = WriteEnding::ReturnReadBack;
    GroupParam e = param("MCE1", "E");
    e.missingOnWrite = AcceptMissingIfLoadedFromFile;
    GroupParam p = ranged("MCP1", "P", 0, 3000);
    p.loFn = [](Session&) { return 0.0001; };
    p.afterCheck = [](BaseElementItem& item, std::string& command, std::size_t before) {
        if (command.size() > before && static_cast<ItemFloat&>(item).value == 0.0001)
            command += "1";
    };
    GroupParam z = param("MCZ1", "Z");
    z.missingOnWrite = AcceptMissingAlways;
    d.params = {e, p, param("MCX1", "X"), param("MCS1", "S"), param("MCN1", "N"), z};
    d.commands = {WriteCommand{{"MCE1", "MCP1", "MCX1"}, {}}, WriteCommand{{"MCS1", "MCN1", "MCZ1"}, {"MCN1", "MCZ1", "MCS1"}}};

    rig.sim.setValue(QStringLiteral("MC1"), u'E', QStringLiteral("1"));
    rig.sim.setValue(QStringLiteral("MC1"), u'P', QStringLiteral("0.000100"));
    rig.sim.setValue(QStringLiteral("MC1"), u'X', QStringLiteral("2.50"));
    rig.sim.setValue(QStringLiteral("MC1"), u'S', QStringLiteral("40"));
    rig.sim.setValue(QStringLiteral("MC1"), u'N', QStringLiteral("3"));
    rig.sim.setValue(QStringLiteral("MC1"), u'Z', QStringLiteral("1"));
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadGroup(session(), d, true, std::string()));
    SetWriteAllMode(session());
    QVERIFY(ValidateGroup(session(), d));
    // E and Z are written only when changed.
    QCOMPARE(GroupWriteCommands(session())["T_MC1"].command, std::string("\\\\\\MC.C=1P=0.00010001X=2.500\r"));
    QCOMPARE(GroupWriteCommands(session())["T_MC1"].echoKey, std::string("X="));
    QCOMPARE(GroupWriteCommands(session())["T_MC1#2"].command, std::string("\\\\\\MC.C=1S=40N=3\r"));
    QCOMPARE(GroupWriteCommands(session())["T_MC1#2"].echoKey, std::string("N="));

    // The controller drops X from the first echo: its text, then the second
    // command all the same, then one read-back.
    rig.sim.omitField(QStringLiteral("MC"), u'X');
    MessageService::clearHistory();
    int before = rig.sim.requestCount();
    session().values.SettingsFromFile = false;
    QVERIFY(WriteGroup(session(), d));
    QCOMPARE(rig.requests(before), (QList<QByteArray> {kWrite + "MC.C=1P=0.00010001X=2.500",
                                                       kWrite + "MC.C=1S=40N=3", kRead + "MC1.EPXSNZ"}));
    QCOMPARE(Texts(), QStringList {QStringLiteral("X missing")});
    rig.sim.omitField(QStringLiteral("MC"), u'X', false);

    // E and Z changed: both written; the echo lacks both. Z passes always;
    // E passes only for a value that came from a file.
    Check("MCE1CheckBox")->setChecked(false);
    ClickRadio("MCZ1RadioGroup", 0);
    QVERIFY(ValidateGroup(session(), d));
    QCOMPARE(GroupWriteCommands(session())["T_MC1"].command, std::string("\\\\\\MC.C=1E=0P=0.00010001X=2.500\r"));
    QCOMPARE(GroupWriteCommands(session())["T_MC1#2"].command, std::string("\\\\\\MC.C=1S=40N=3Z=0\r"));
    rig.sim.omitField(QStringLiteral("MC"), u'E');
    rig.sim.omitField(QStringLiteral("MC"), u'Z');
    MessageService::clearHistory();
    QVERIFY(WriteGroup(session(), d));
    QCOMPARE(Texts(), QStringList {QStringLiteral("E missing")});
    // The same from a file: nothing to say.
    const std::string file = "\\\\\\MCE1=1\r\n\\\\\\MCP1=0.5\r\n\\\\\\MCX1=2.50\r\n\\\\\\MCS1=40\r\n\\\\\\MCN1=3\r\n"
                             "\\\\\\MCZ1=1\r\n";
    QVERIFY(ReadGroup(session(), d, false, file));
    session().values.SettingsFromFile = true;
    Check("MCE1CheckBox")->setChecked(false);
    QVERIFY(ValidateGroup(session(), d));
    MessageService::clearHistory();
    before = rig.sim.requestCount();
    QVERIFY(WriteGroup(session(), d));
    QVERIFY(Texts().isEmpty());
    QCOMPARE(WritesOf(rig.requests(before)).size(), 2);

    // A failed first exchange: its text, no second command.
    session().values.SettingsFromFile = false;
    quick(rig.sim);
    confsim::Faults silent;
    silent.silence = true;
    rig.sim.setFaults(silent);
    MessageService::clearHistory();
    before = rig.sim.requestCount();
    QVERIFY(!WriteGroup(session(), d));
    ClosePort(session());
    QCOMPARE(rig.requests(before).count(kWrite + "MC.C=1E=0P=0.5000000X=2.500"), 3);
    QVERIFY(!WritesOf(rig.requests(before)).contains(kWrite + "MC.C=1S=40N=3Z=1"));
    QCOMPARE(Texts().first(), QStringLiteral("write failed"));
    session().values.SettingsFromFile = false;
}

// A reader that lets an annotation line stand in for a missing field: the
// item takes the value as the controller's; only its own item, and only in
// a controller's reply.
void TstGroupEngine::missingFieldStandsInOnRead()
{
    const vaxtest::ExpectBoxes boxes {
        {"F parse"},
        {"D parse"},
    };
    Rig rig(*this);
    GroupDef d = NewGroupDef("PD", "DFG");
    d.id = "T_PD";
    d.readFailText = QStringLiteral("read failed");
    GroupParam dd = param("PDD", "D");
    dd.missingOnRead = [](const ParseSource& src) -> std::optional<std::int32_t> {
        if (ReplyContains(toCp1251(QStringLiteral("#Дозатор: Выход отключен")).toStdString(), src))
            return -1;
        return std::nullopt;
    };
    d.params = {dd, param("PDF", "F"), param("PDG", "G")};
    rig.sim.omitField(QStringLiteral("PD"), u'D');
    rig.sim.setExtraLines(QStringLiteral("PD"), {QStringLiteral("#Дозатор: Выход отключен")});
    rig.sim.setValue(QStringLiteral("PD"), u'F', QStringLiteral("2"));
    rig.sim.setValue(QStringLiteral("PD"), u'G', QStringLiteral("3"));
    QVERIFY(OpenDeviceLink(session()));
    MessageService::clearHistory();
    QVERIFY(ReadGroup(session(), d, true, std::string()));
    auto* pdd = Item<ItemInt>("PDD");
    QCOMPARE(pdd->value, -1);
    QCOMPARE(pdd->ConfirmedValue(), -1);
    QCOMPARE(Radio("PDDRadioGroup")->itemIndex(), 0);   // "Отключен"
    QCOMPARE(Item<ItemInt>("PDF")->value, 2);
    // Written unchanged: -1 counts as the controller's value.
    SetWriteChangesMode(session());
    QVERIFY(ValidateGroup(session(), d));
    QVERIFY(GroupWriteCommands(session())["T_PD"].command.empty());
    SetWriteAllMode(session());

    // The annotation stands in for D only.
    rig.sim.omitField(QStringLiteral("PD"), u'D', false);
    rig.sim.omitField(QStringLiteral("PD"), u'F');
    quick(rig.sim);
    MessageService::clearHistory();
    QVERIFY(!ReadGroup(session(), d, true, std::string()));
    ClosePort(session());
    QCOMPARE(Texts(), QStringList {QStringLiteral("F parse")});
    // A file must hold the value itself (its text read as a last try says
    // so; a file read once is none, and says nothing).
    const std::string file = "#Дозатор: Выход отключен\r\n\\\\\\PDF=1\r\n\\\\\\PDG=1\r\n";
    MessageService::clearHistory();
    QVERIFY(!ReadGroupOnce(session(), d, false, file, true));
    QCOMPARE(Texts(), QStringList {QStringLiteral("D parse")});
    MessageService::clearHistory();
    QVERIFY(!ReadGroup(session(), d, false, file));
    QCOMPARE(Texts(), QStringList());
}

// The hooks the groups use: a value taken after its load (the decimals of
// the reply; an empty value), a step after an accepted value (a bound kept
// for another group), and a step before the validator collects.
void TstGroupEngine::hooks()
{
    Rig rig(*this);
    GroupDef d = NewGroupDef("CO", "D");
    d.id = "T_CO";
    GroupParam dd = param("COD", "D");
    dd.afterLoad = [](BaseElementItem& item, bool fromDevice) {
        auto& f = static_cast<ItemFloat&>(item);
        if (fromDevice && f.ReplyDecimals() >= 0) {
            f.SetDecimals(f.ReplyDecimals());
            item.ShowValue();
        }
    };
    d.params = {dd};
    rig.sim.setValue(QStringLiteral("CO"), u'D', QStringLiteral("805.125"));
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadGroup(session(), d, true, std::string()));
    ClosePort(session());
    auto* cod = Item<ItemFloat>("COD");
    QCOMPARE(cod->decimals, 3);
    QCOMPARE(FindEditByName("COD", &form())->text(), QStringLiteral("805.125"));
    QVERIFY(ReadGroup(session(), d, false, "\\\\\\COD=3.5\r\n"));   // a file keeps the decimals
    QCOMPARE(cod->decimals, 3);
    QCOMPARE(FindEditByName("COD", &form())->text(), QStringLiteral("3.500"));
    cod->SetDecimals(2);

    // After the check: the accepted value is kept; a value refused by the
    // range is not.
    int kept = 2500;
    GroupDef g = NewGroupDef("PM", "H");
    g.id = "T_PMH";
    GroupParam h = ranged("PMH", "H", 200, 2500);
    h.afterCheck = [&kept](BaseElementItem& item, std::string&, std::size_t) {
        kept = static_cast<ItemInt&>(item).value;
    };
    int before = 0;
    g.beforeValidate = [&before, &kept](Session&) { before = kept; };
    g.params = {h};
    setText("PMH", QStringLiteral("1800"));
    QVERIFY(ValidateGroup(session(), g));
    QCOMPARE(kept, 1800);
    QCOMPARE(before, 2500);
    setText("PMH", QStringLiteral("2600"));
    QVERIFY(!ValidateGroup(session(), g));
    QCOMPARE(kept, 1800);

    // Before the validator collects: the hook runs in the validator's
    // session first, so what it sets is what goes out.
    GroupDef q = NewGroupDef("PQ", "PZ");
    q.id = "T_PQ2";
    q.params = {param("PQP", "P"), param("PQZ", "Z")};
    q.beforeValidate = [](Session& s) { s.Params().Get<ItemIntCombobox>("PQP")->ComboBox()->setCurrentIndex(2); };
    Item<ItemIntCombobox>("PQP")->ComboBox()->setCurrentIndex(5);
    Item<ItemIntCombobox>("PQZ")->ComboBox()->setCurrentIndex(6);
    tick("PQP");
    tick("PQZ");
    session().write.protocol.clear();
    QVERIFY(ValidateGroup(session(), q));
    const QStringList protocol = session().write.protocol;
    QCOMPARE(protocol, (QStringList {QStringLiteral("\\\\\\\\\\PQP=2"), QStringLiteral("\\\\\\\\\\PQZ=6")}));
    QCOMPARE(GroupWriteCommands(session())["T_PQ2"].command, std::string("\\\\\\PQ.P=2Z=6\r"));
}

// The writer's endings after a write: whether it reads back (after a
// mismatch, after every write, also for file settings, never) and what it
// returns when the read-back fails.
void TstGroupEngine::endings_data()
{
    QTest::addColumn<int>("ending");
    QTest::addColumn<bool>("mismatch");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<bool>("readBack");
    QTest::addColumn<bool>("result");   // with a read-back that fails
    using E = WriteEnding;
    QTest::newRow("A, mismatch") << int(E::ReturnReadBack) << true << false << true << false;
    QTest::newRow("A, none") << int(E::ReturnReadBack) << false << false << false << true;
    QTest::newRow("B, mismatch") << int(E::TrueAfterReadBack) << true << false << true << true;
    QTest::newRow("B, mismatch, file") << int(E::TrueAfterReadBack) << true << true << false << true;
    QTest::newRow("C, none") << int(E::AlwaysReadBack) << false << false << true << true;
    QTest::newRow("C, file") << int(E::AlwaysReadBack) << false << true << false << true;
    QTest::newRow("MU, none, file") << int(E::AlwaysReadBackReturn) << false << true << true << false;
    QTest::newRow("PM1, mismatch") << int(E::NoReadBack) << true << false << false << true;
}

void TstGroupEngine::endings()
{
    QFETCH(int, ending);
    QFETCH(bool, mismatch);
    QFETCH(bool, fromFile);
    QFETCH(bool, readBack);
    QFETCH(bool, result);
    const vaxtest::ExpectBoxes boxes {
        {mismatch ? "H differs" : ""},
        {readBack ? "read failed" : ""},   // the read-back gets no usable answer
    };
    Rig rig(*this);
    quick(rig.sim);
    GroupDef d = NewGroupDef("SS", "HL");
    d.id = "T_SS";
    d.ending = WriteEnding(ending);
    d.readFailText = QStringLiteral("read failed");
    d.writeFailText = QStringLiteral("write failed");
    d.params = {param("SSH", "H"), param("SSL", "L")};
    d.validateOrder = {"SSH"};
    tick("SSH");
    setText("SSH", QStringLiteral("300"));
    QVERIFY(ValidateGroup(session(), d));
    if (mismatch)
        rig.sim.rejectWrites(QStringLiteral("SS"), u'H');
    // The read-back gets no usable answer.
    rig.sim.setReplyHook([](const QByteArray& line) -> std::optional<QByteArray> {
        if (line.startsWith(kRead))
            return QByteArray("?");
        return std::nullopt;
    });
    session().values.SettingsFromFile = fromFile ? 1 : 0;
    QVERIFY(OpenDeviceLink(session()));
    MessageService::clearHistory();
    QCOMPARE(WriteGroup(session(), d), result);
    ClosePort(session());
    QCOMPARE(rig.requests().contains(kRead + "SS.HL"), readBack);
    QCOMPARE(Texts().contains(QStringLiteral("H differs")), mismatch);
    session().values.SettingsFromFile = false;
}

// A reader that takes a partial marker and loads its parameters from that
// reply like from any other (group PQ), against one that leaves them
// without values.
void TstGroupEngine::partialReplyLoaded()
{
    Rig rig(*this);
    GroupDef d = NewGroupDef("PQ", "PZ");
    d.id = "T_PQP";
    d.partialOk = true;
    d.params = {param("PQP", "P"), param("PQZ", "Z")};
    rig.sim.setValue(QStringLiteral("PQ"), u'P', QStringLiteral("4"));
    rig.sim.setValue(QStringLiteral("PQ"), u'Z', QStringLiteral("5"));
    confsim::Faults partial;
    partial.markerOverride = QStringLiteral("P");
    rig.sim.setFaults(partial);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadGroup(session(), d, true, std::string()));
    QVERIFY(Item<ItemInt>("PQP")->IsEmpty());
    d.partialClearsParams = false;
    QVERIFY(ReadGroup(session(), d, true, std::string()));
    ClosePort(session());
    QCOMPARE(Item<ItemInt>("PQP")->value, 4);
    QCOMPARE(Item<ItemInt>("PQZ")->value, 5);
    QVERIFY(Check("PQZEnableCheckBox")->isChecked());
}

QTEST_MAIN(TstGroupEngine)
#include "tst_groupengine.moc"
