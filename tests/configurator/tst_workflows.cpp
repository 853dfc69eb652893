// Settings workflows against the simulated controller: the read order, the
// settings form shown until cancelled, "Записать изменения" and "Записать
// всё" with their confirmation and protocol files, a failing group, a value
// the controller refuses, and the group engine on groups C, MX and a group
// written with two commands.
#include "flowrig.h"

#include "groupc.h"
#include "groupmx.h"
#include "configfile.h"
#include "nametext.h"

#include <QAction>
#include <QKeyEvent>

using namespace conf;

using namespace flow;

namespace {

// Two command parts of one group that the controller reads with one command:
// part 1 writes SSH, part 2 writes SSL; both read back through part 1.
GroupDef twoPart(int part)
{
    // Both parts share the group name SS and its fields H and L, and only the id differs, so they
    // are registered as two separate definitions of the one controller group.
    GroupDef s = NewGroupDef("SS", "HL");
    s.id = part == 1 ? "TT1" : "TT2";
    // Part 2 keeps no read command of its own. With readBackId set to TT1 on the next line, any
    // read-back of either part goes through part 1's read of SS.
    if (part == 2)
        s.readCommand.clear();
    s.readBackId = "TT1";
    s.readFailText = QStringLiteral("read failed");
    s.writeFailText = QStringLiteral("write failed");
    // With this ending, twoPartGroupVerifiesOnlyWhatItSent expects WriteGroup to return true even
    // after part 1 reports a differing value and reads the group back.
    s.ending = WriteEnding::TrueAfterReadBack;
    // Each part carries both parameters, with their missing and differing texts. Which parameter a
    // part builds into its write is set only by validateOrder below.
    s.params = {LoadedParam("SSH", "", "", "H missing", "H differs"), LoadedParam("SSL", "", "", "L missing", "L differs")};
    // Only this part's own parameter is validated. The write command of TT1 therefore carries only
    // H and that of TT2 only L, which is checked later in the file.
    s.validateOrder = {part == 1 ? "SSH" : "SSL"};
    return s;
}

} // namespace

// In QtTest, init and cleanup run around every private slot. Each case therefore starts with
// beginFlowCase and ends with endFlowCase, whatever earlier cases left behind.
class TstWorkflows : public QObject, public flow::FlowCases {
    Q_OBJECT
private slots:
    void init() { beginFlowCase(); }
    void cleanup() { endFlowCase(); }

    void readAllInFixedOrderAndShowsFormUntilCancelled();
    void writeChangesSendsOnlyTheChange();
    void protocolNameOfLongControllerTexts();
    void protocolNotWrittenIsSaid();
    void writeChangesWithoutChangeSendsNothing();
    void writeChangesAnsweredNoKeepsFormOpen();
    void writeAllSendsEveryGroupAndProtocol();
    void failingGroupStopsAndChangeSurvives();
    void rejectedValueShowsMessageAndReadBack();
    void twoPartGroupVerifiesOnlyWhatItSent();
    void groupCReaderEdges();
    void groupCWriteRequest();
    void groupMXReadValidateWrite();
    void fileSettingsNeverReadBack();
    void escDuringWriteStopsWithoutReadBack();
    void fileWorkflowWritesAllWithoutReadBack();
    void fileWithoutGroupRLines();
    void menuCommandsAreWired();
    void partialMarkerLeavesParamsEmpty();
    void clockWrittenFirstWhenTicked();
    void brokenFilesAreRefused();
    void fixedOrdersOverEveryGroup();
    void rangeCheckAndInputBound();
    void wrapperPasses_data();
    void wrapperPasses();
};

void TstWorkflows::readAllInFixedOrderAndShowsFormUntilCancelled()
{
    Rig rig(*this, true);
    // With no scripted actions the form is shown once. ReadFromDevice returns how many times the
    // form was shown.
    QCOMPARE(ReadFromDevice({}), 1);
    const QList<QByteArray> all = rig.requests();
    // The identification read comes first, then the groups in their fixed reading order.
    QVERIFY(InOrder(all, {kRead + "0", kRead + "R.TD", kRead + "R.CE", kRead + "RS.MDTN", kRead + "RW.MDTN",
                          kRead + "MX.HRLPTVD", kRead + "C.BSADIZXRL", kRead + "P.P"}));
    // Group C is read exactly once, so a good reply is never retried.
    QCOMPARE(all.count(kRead + "C.BSADIZXRL"), 1);
    // A reading sends only read requests.
    QVERIFY(WritesOf(all).isEmpty());
    // C: D and Z are never taken; MX: R and D hidden.
    QCOMPARE(Radio("CDRadioGroup")->itemIndex(), -1);
    QVERIFY(!Radio("CDRadioGroup")->isEnabled());
    QCOMPARE(Radio("CZRadioGroup")->itemIndex(), -1);
    QVERIFY(!Radio("CZRadioGroup")->isEnabled());
    QVERIFY(Item<ItemInt>("CD")->IsEmpty());
    QVERIFY(Radio("MXRRadioGroup")->isHidden());
    QVERIFY(Radio("MXDRadioGroup")->isHidden());
    QVERIFY(Check("MXDEnableCheckBox")->isHidden());
    // Index 1 reflects the simulator's value of C.S. The rejected-value case later sees the same
    // index after a read-back.
    QCOMPARE(Radio("CSRadioGroup")->itemIndex(), 1);
    // After a reading these three sheets are hidden; fixedOrdersOverEveryGroup shows that
    // ReadAllGroups hides them even when they were visible before.
    for (const char* sheet : {"SostavBlockZaptTabSheet", "MRZaprCyclogrammaTabSheet", "MDDropperTabSheet"})
        QVERIFY2(!form().IsSheetVisible(QString::fromLatin1(sheet)), sheet);
    // After a reading from the controller the changes button is usable, unlike after a file read
    // (see fileWorkflowWritesAllWithoutReadBack).
    QVERIFY(form().SaveOnlyChangesBitBtn->isEnabled());
    // The first reading shows exactly one date box.
    QCOMPARE(Texts().filter(QStringLiteral("Дата: ")).size(), 1);

    // The controller is known now: the next reading skips the identification
    // and shows no date box.
    MessageService::clearHistory();
    // Taking the count first lets rig.requests(before) return only the requests of the second
    // reading.
    const int before = rig.sim.requestCount();
    QCOMPARE(ReadFromDevice({}), 1);
    const QList<QByteArray> again = rig.requests(before);
    QVERIFY(!again.contains(kRead + "0"));
    QVERIFY(InOrder(again, {kRead + "R.TD", kRead + "R.CE", kRead + "C.BSADIZXRL", kRead + "P.P"}));
    QVERIFY(Texts().isEmpty());
}

void TstWorkflows::writeChangesSendsOnlyTheChange()
{
    const vaxtest::ExpectBoxes boxes {{"Записать параметры в устройство?"}};
    Rig rig(*this, true);
    int before = 0;
    const int shown = ReadFromDevice({
        [&] {
            // The count is taken inside the first showing, so the requests of the initial reading
            // are left out of the checks below.
            before = rig.sim.requestCount();
            // Index 0 moves C.S away from the value that was read, so it is the only change.
            ClickRadio("CSRadioGroup", 0);
            form().SaveOnlyChangesBitBtn->click();
        },
        [&] { form().CancelBitBtn->click(); },
    });
    QCOMPARE(shown, 2);   // shown again after the write, until cancelled
    // Only the changed field is written, and with size 1 below no read-back follows a write the
    // controller accepts.
    QCOMPARE(WritesOf(rig.requests(before)), QList<QByteArray> {kWrite + "C.S=0"});
    QCOMPARE(rig.requests(before).size(), 1);
    const QStringList files = rig.protocolFiles();
    QCOMPARE(files.size(), 1);
    // The protocol file name starts with the simulator's identification texts, as
    // protocolNameOfLongControllerTexts shows, and ends in .txt.
    QVERIFY2(files[0].startsWith(QStringLiteral("0123_2.1_")) && files[0].endsWith(QStringLiteral(".txt")),
             qPrintable(files[0]));
    // The protocol holds one line, for the single changed parameter, in CRLF form.
    QCOMPARE(rig.protocolBytes(files[0]), QByteArray("\\\\\\\\\\CS=0\r\n"));
    QVERIFY(Texts().contains(QStringLiteral("Записать параметры в устройство?")));
}

// The controller's number and version go into the protocol's name cut to
// the byte bound every program of the suite puts on a controller text: two
// texts of 64 Cyrillic letters still give a name that fits.
void TstWorkflows::protocolNameOfLongControllerTexts()
{
    const vaxtest::ExpectBoxes boxes {{"Записать параметры в устройство?"}};
    Rig rig(*this, true);
    // A Cyrillic letter takes two bytes in UTF-8, so each of these 64-letter texts is 128 bytes
    // before any cut.
    const QString number = QString(64, QChar(0x0416));    // Ж
    const QString version = QString(64, QChar(0x042F));   // Я
    // The simulator takes the version first and the number second.
    rig.sim.setIdentification(version, number);
    MessageService::clearHistory();
    const int shown = ReadFromDevice({
        [&] {
            ClickRadio("CSRadioGroup", 0);
            form().SaveOnlyChangesBitBtn->click();
        },
        [&] { form().CancelBitBtn->click(); },
    });
    QCOMPARE(shown, 2);
    // The session keeps both texts whole; only the file name is cut.
    QCOMPARE(session().link.ControllerNumber, number);
    QCOMPARE(session().link.FirmwareVersion, version);
    const QStringList files = rig.protocolFiles();
    QCOMPARE(files.size(), 1);
    QVERIFY2(utf8Size(files[0]) <= kFileNameMaxBytes, qPrintable(files[0]));
    // fileNameText is applied to each text on its own, so the cut is checked for each part of the
    // name, not only for the name as a whole.
    QVERIFY2(files[0].startsWith(fileNameText(number) + u'_' + fileNameText(version) + u'_'), qPrintable(files[0]));
    QCOMPARE(rig.protocolBytes(files[0]), QByteArray("\\\\\\\\\\CS=0\r\n"));
    // A cut name must still let the protocol be written, so no write-error text appears.
    QVERIFY(Texts().filter(QStringLiteral("Ошибка записи")).isEmpty());
}

// A protocol that cannot be written is said in a box; the write goes on.
void TstWorkflows::protocolNotWrittenIsSaid()
{
    const vaxtest::ExpectBoxes boxes {
        {"Записать параметры в устройство?"},
        {"Ошибка записи протокола в файл "},
    };
    Rig rig(*this, true);
    // The folder is saved and set back at the end, so later cases write protocols to the usual
    // place.
    const QString folder = form().ProtocolDir;
    // This folder under the rig's directory does not exist, so the protocol file cannot be
    // created.
    form().ProtocolDir = rig.dir.filePath(QStringLiteral("no/such/folder")) + u'/';
    int before = 0;
    MessageService::clearHistory();
    ReadFromDevice({
        [&] {
            before = rig.sim.requestCount();
            ClickRadio("CSRadioGroup", 0);
            form().SaveOnlyChangesBitBtn->click();
        },
        [&] { form().CancelBitBtn->click(); },
    });
    const QStringList said = Texts().filter(QStringLiteral("Ошибка записи протокола в файл "));
    QCOMPARE(said.size(), 1);
    // The message gives the whole intended path: the protocol folder, the name with the
    // identification prefix, and ".txt !".
    QVERIFY2(said[0].startsWith(QStringLiteral("Ошибка записи протокола в файл ") + form().ProtocolDir + "0123_2.1_")
                 && said[0].endsWith(QStringLiteral(".txt !")),
             qPrintable(said[0]));
    // The failed protocol does not hold back the controller write.
    QCOMPARE(WritesOf(rig.requests(before)), QList<QByteArray> {kWrite + "C.S=0"});
    form().ProtocolDir = folder;
}

void TstWorkflows::writeChangesWithoutChangeSendsNothing()
{
    const vaxtest::ExpectBoxes boxes {{"Записать параметры в устройство?"}};
    Rig rig(*this, true);
    int before = 0;
    const int shown = ReadFromDevice({
        [&] {
            before = rig.sim.requestCount();
            // No control was changed before the click.
            form().SaveOnlyChangesBitBtn->click();
        },
    });
    // The form is still shown again after a write that had nothing to send.
    QCOMPARE(shown, 2);
    // With no change there are no writes and no protocol file.
    QVERIFY(WritesOf(rig.requests(before)).isEmpty());
    QVERIFY(rig.protocolFiles().isEmpty());
}

void TstWorkflows::writeChangesAnsweredNoKeepsFormOpen()
{
    const vaxtest::ExpectBoxes boxes {{"Записать параметры в устройство?"}};
    Rig rig(*this, true);
    int before = 0;
    bool stillOpen = false;
    const int shown = ReadFromDevice({
        [&] {
            // Makes the confirmation question be answered No.
            rig.answerQuestions(false);
            before = rig.sim.requestCount();
            ClickRadio("CSRadioGroup", 0);
            Press(form().SaveOnlyChangesBitBtn);
            // This is checked right after the press, while still inside the first showing.
            stillOpen = form().isVisible();
            form().CancelBitBtn->click();
        },
    });
    // A No answer does not end the showing; only the Cancel click does, so the form is counted
    // once.
    QCOMPARE(shown, 1);
    QVERIFY(stillOpen);
    // Not even a read is sent after a No answer.
    QVERIFY(rig.requests(before).isEmpty());
    QVERIFY(rig.protocolFiles().isEmpty());
}

void TstWorkflows::writeAllSendsEveryGroupAndProtocol()
{
    const vaxtest::ExpectBoxes boxes {{"Записать параметры в устройство?"}};
    Rig rig(*this, true);
    int before = 0;
    const int shown = ReadFromDevice({
        [&] {
            before = rig.sim.requestCount();
            // Write-all is pressed without any change, so every group is sent as it was read.
            form().SendToDeviceAllBitBtn->click();
        },
    });
    QCOMPARE(shown, 2);
    const QList<QByteArray> writes = WritesOf(rig.requests(before));
    // Every field of each group is sent, in the same group order as the reading.
    QVERIFY(InOrder(writes, {kWrite + "R.C=10E=1", kWrite + "RS.M=3D=-0T=2N=3", kWrite + "RW.M=10D=-0T=3N=2",
                             kWrite + "MX.H=1L=1P=1T=1V=1", kWrite + "C.B=1S=1A=1I=1X=1R=1L=1"}));
    // No clock: its box was not ticked; no profile: its dialog writes it.
    for (const QByteArray& w : writes) {
        // The clock fields are left out because DateTimeCheckBox was not ticked;
        // clockWrittenFirstWhenTicked shows them appearing once it is.
        QVERIFY2(!w.startsWith(kWrite + "RT=") && !w.startsWith(kWrite + "RD="), w.constData());
        QVERIFY2(!w.startsWith(kWrite + "P."), w.constData());
    }
    const QStringList files = rig.protocolFiles();
    QCOMPARE(files.size(), 1);
    // Splitting on '\n' leaves the '\r' at the end of each line, hence the "\r" in the expected
    // lines.
    const QList<QByteArray> lines = rig.protocolBytes(files[0]).split('\n');
    // Protocol lines carry the kRead prefix followed by the group and field names with no dot
    // between them.
    QVERIFY(InOrder(lines, {kRead + "RC=10\r", kRead + "RE=1\r", kRead + "RSM=3\r", kRead + "RSD=-0\r",
                            kRead + "RST=2\r", kRead + "RSN=3\r", kRead + "RWM=10\r", kRead + "MXH=1\r",
                            kRead + "MXV=1\r", kRead + "CB=1\r", kRead + "CL=1\r"}));
}

void TstWorkflows::failingGroupStopsAndChangeSurvives()
{
    const vaxtest::ExpectBoxes boxes {
        {"Записать параметры в устройство?"},
        {"Не удалось записать информацию о разрешении функций одоризации!"},
    };
    Rig rig(*this, true);
    // Every write to MX gets a reply that is not the expected one. Returning nullopt lets every
    // other line reach the simulator as usual.
    rig.sim.setReplyHook([](const QByteArray& line) -> std::optional<QByteArray> {
        if (line.startsWith(QByteArray(WritePrefix) + "MX."))
            return QByteArray("no such group\r\n\x1b[?25h");
        return std::nullopt;
    });
    int first = 0;
    int second = 0;
    QList<QByteArray> firstRound;
    const int shown = ReadFromDevice({
        [&] {
            first = rig.sim.requestCount();
            // Both MX and C are changed. MX comes before C in the write order, so its failure is
            // seen before C is tried.
            ClickRadio("MXHRadioGroup", 0);
            ClickRadio("CSRadioGroup", 0);
            form().SaveOnlyChangesBitBtn->click();
        },
        [&] {
            // The first round's requests are collected in the second showing, before the hook is
            // cleared.
            firstRound = rig.requests(first);
            // An empty hook gives the simulator back its normal replies.
            rig.sim.setReplyHook({});
            second = rig.sim.requestCount();
            form().SaveOnlyChangesBitBtn->click();
        },
    });
    // The form is shown after each of the two write rounds and once at the start, so three times
    // in all.
    QCOMPARE(shown, 3);
    // Three attempts of the MX write, its message, its read-back, and no C write.
    QCOMPARE(firstRound.count(kWrite + "MX.H=0"), 3);
    // The failed MX write is followed by a read-back of the whole MX group.
    QVERIFY(InOrder(firstRound, {kWrite + "MX.H=0", kRead + "MX.HRLPTVD"}));
    QVERIFY(!firstRound.contains(kWrite + "C.S=0"));
    QVERIFY(Texts().contains(QStringLiteral("Не удалось записать информацию о разрешении функций одоризации!")));
    // The change of C was never sent, so the next "Записать изменения" sends it
    // (MX shows the controller's value again after its read-back).
    QCOMPARE(WritesOf(rig.requests(second)), QList<QByteArray> {kWrite + "C.S=0"});
}

void TstWorkflows::rejectedValueShowsMessageAndReadBack()
{
    const vaxtest::ExpectBoxes boxes {
        {"Записать параметры в устройство?"},
        {"Не удалось поменять параметр \"Одоризация Настройка/Работа\"!"},
    };
    Rig rig(*this, true);
    // The simulator keeps its old value of C.S whatever is written to it.
    rig.sim.rejectWrites(QStringLiteral("C"), u'S');
    int before = 0;
    // -2 is neither -1 (no selection) nor a valid index, so a second showing that never ran would
    // fail the comparison.
    int shownIndex = -2;
    const int shown = ReadFromDevice({
        [&] {
            before = rig.sim.requestCount();
            ClickRadio("CSRadioGroup", 0);
            form().SaveOnlyChangesBitBtn->click();
        },
        [&] {
            shownIndex = Radio("CSRadioGroup")->itemIndex();
            // reject() ends the showing in the same way as Cancel.
            form().reject();
        },
    });
    QCOMPARE(shown, 2);
    // Exactly the write and one read-back. The read-back follows only because the controller kept
    // its value; compare writeChangesSendsOnlyTheChange, where only the write is sent.
    QCOMPARE(rig.requests(before), (QList<QByteArray> {kWrite + "C.S=0", kRead + "C.BSADIZXRL"}));
    QVERIFY(Texts().contains(QStringLiteral("Не удалось поменять параметр \"Одоризация Настройка/Работа\"!")));
    QCOMPARE(shownIndex, 1);   // the controller's value after the read-back
    // Both the item's stored value and its radio group show the controller's value.
    QCOMPARE(Item<ItemInt>("CS")->value, 1);
}

void TstWorkflows::twoPartGroupVerifiesOnlyWhatItSent()
{
    const vaxtest::ExpectBoxes boxes {{"H differs"}};
    Rig rig(*this);
    // These are static because session().groups.defs keeps pointers to them, which must stay valid
    // after this function returns.
    static const GroupDef p1 = twoPart(1);
    static const GroupDef p2 = twoPart(2);
    session().groups.defs[p1.id] = &p1;
    session().groups.defs[p2.id] = &p2;
    rig.sim.setValue(QStringLiteral("SS"), u'H', QStringLiteral("100"));
    rig.sim.setValue(QStringLiteral("SS"), u'L', QStringLiteral("50"));
    QVERIFY(OpenDeviceLink(session()));
    // Part 1 holds the read command, so this one read fills both H and L.
    QVERIFY(ReadGroup(session(), p1, true, std::string()));
    auto* h = Item<ItemIntEdit>("SSH");
    auto* l = Item<ItemIntEdit>("SSL");
    QCOMPARE(h->value, 100);
    QCOMPARE(l->value, 50);

    h->Edit()->setText(QStringLiteral("200"));
    l->Edit()->setText(QStringLiteral("60"));
    SetWriteChangesMode(session());
    QVERIFY(ValidateGroup(session(), p1));
    QVERIFY(ValidateGroup(session(), p2));
    // Commands are kept by group id, so the two parts of SS get separate entries.
    QCOMPARE(GroupWriteCommands(session())["TT1"].command, std::string("\\\\\\SS.H=200\r"));
    QCOMPARE(GroupWriteCommands(session())["TT2"].command, std::string("\\\\\\SS.L=60\r"));

    // The controller keeps H at 100: part 1 reports it and reads the group
    // back, whose reply lacks L (so L loses its value and its box). Part 2
    // still verifies the 60 it sent, and shows it again.
    rig.sim.rejectWrites(QStringLiteral("SS"), u'H');
    // The read-back reply of SS holds only H. The simulator itself would still have answered with
    // both fields.
    rig.sim.setReplyHook([](const QByteArray& line) -> std::optional<QByteArray> {
        if (line == kRead + "SS.HL")
            return Frame(line, "SS", {"H=100"});
        return std::nullopt;
    });
    MessageService::clearHistory();
    const int before = rig.sim.requestCount();
    // True despite the reported difference, as the TrueAfterReadBack ending gives.
    QVERIFY(WriteGroup(session(), p1));
    // Part 1's read-back left L empty and its enable box unticked, because L was missing from the
    // reply.
    QVERIFY(l->IsEmpty());
    QVERIFY(!EnableCheckBoxOf(l)->isChecked());
    QVERIFY(WriteGroup(session(), p2));
    // Part 2 writes the L it built and ticks L's box again, and no second read-back follows its
    // write.
    QVERIFY(EnableCheckBoxOf(l)->isChecked());
    ClosePort(session());
    QCOMPARE(rig.requests(before),
             (QList<QByteArray> {kWrite + "SS.H=200", kRead + "SS.HL", kWrite + "SS.L=60"}));
    // Only H's differing text appears. L's missing text never appears, because part 1 validates
    // only H.
    QCOMPARE(Texts(), QStringList {QStringLiteral("H differs")});
    QCOMPARE(l->value, 60);
    QCOMPARE(l->Edit()->text(), QStringLiteral("60"));
    // 60 counts as the confirmed value as well as the shown one.
    QCOMPARE(l->ConfirmedValue(), 60);
    QCOMPARE(h->value, 100);
    // The simulator really holds the 60 that part 2 sent.
    QCOMPARE(rig.sim.value(QStringLiteral("SS"), u'L'), QStringLiteral("60"));
}

void TstWorkflows::groupCReaderEdges()
{
    const vaxtest::ExpectBoxes boxes {{"Не удалось распознать параметр одоризации \"Настройка/Работа\"!"}};
    Rig rig(*this);
    QVERIFY(OpenDeviceLink(session()));
    // Fields D and Z in the reply are never taken.
    QVERIFY(ReadCGroup(session(), true, std::string()));
    QCOMPARE(Radio("CDRadioGroup")->itemIndex(), -1);
    QCOMPARE(Radio("CZRadioGroup")->itemIndex(), -1);
    // Z's enable box stays unticked because the field is never taken from the reply.
    QVERIFY(!Check("CZEnableCheckBox")->isChecked());

    // A missing field of a parameter with an enable box only clears it.
    rig.sim.omitField(QStringLiteral("C"), u'B');
    QVERIFY(ReadCGroup(session(), true, std::string()));
    QCOMPARE(Radio("CBRadioGroup")->itemIndex(), -1);
    QVERIFY(!Check("CBEnableCheckBox")->isChecked());
    QVERIFY(Item<ItemInt>("CB")->IsEmpty());
    // The other fields are still read: A keeps index 1.
    QCOMPARE(Radio("CARadioGroup")->itemIndex(), 1);

    // A missing field without one fails the reader, said once, on the third pass.
    rig.sim.omitField(QStringLiteral("C"), u'S');
    MessageService::clearHistory();
    const int before = rig.sim.requestCount();
    QVERIFY(!ReadCGroup(session(), true, std::string()));
    // Three requests: one per pass of the reader before it gives up.
    QCOMPARE(rig.sim.requestCount() - before, 3);
    // The failure text is said once, not once per pass.
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не удалось распознать параметр одоризации \"Настройка/Работа\"!")});
}

void TstWorkflows::groupCWriteRequest()
{
    Rig rig(*this);
    QVERIFY(OpenDeviceLink(session()));
    // The read gives every radio a value. The port is closed at once, since validation needs no
    // link.
    QVERIFY(ReadCGroup(session(), true, std::string()));
    ClosePort(session());
    for (const char* name : {"CBRadioGroup", "CSRadioGroup", "CARadioGroup", "CIRadioGroup", "CXRadioGroup",
                             "CRRadioGroup", "CLRadioGroup"})
        ClickRadio(name, 0);
    SetWriteChangesMode(session());
    QVERIFY(ValidateCGroup(session()));
    // The command lists B S A I X R L in that order, and echoKey is the key of the last field
    // sent.
    QCOMPARE(GroupWriteCommands(session())["C"].command, std::string("\\\\\\C.B=0S=0A=0I=0X=0R=0L=0\r"));
    QCOMPARE(GroupWriteCommands(session())["C"].echoKey, std::string("L="));
    // Unticking L's enable box drops L from the command, and echoKey moves to R=, the new last
    // field.
    Check("CLEnableCheckBox")->setChecked(false);
    QVERIFY(ValidateCGroup(session()));
    QCOMPARE(GroupWriteCommands(session())["C"].command, std::string("\\\\\\C.B=0S=0A=0I=0X=0R=0\r"));
    QCOMPARE(GroupWriteCommands(session())["C"].echoKey, std::string("R="));
    // No choice at all: the input-error text on the form.
    Radio("CXRadioGroup")->setItemIndex(-1);
    QVERIFY(!ValidateCGroup(session()));
    QCOMPARE(form().ErrorLabel->text(),
             QStringLiteral("Запись не выполнена! Ошибка при вводе параметра подогревателя \"Режим настройки\"!"));
}

void TstWorkflows::groupMXReadValidateWrite()
{
    const vaxtest::ExpectBoxes boxes {{"Не удалось поменять параметр \"Работа регулятора запрещена/разрешена\"!"}};
    Rig rig(*this);
    // T is missing from every MX reply, P reads as 0, and writes of P are refused.
    rig.sim.omitField(QStringLiteral("MX"), u'T');
    rig.sim.setValue(QStringLiteral("MX"), u'P', QStringLiteral("0"));
    rig.sim.rejectWrites(QStringLiteral("MX"), u'P');
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadMXGroup(session(), true, std::string()));
    // Missing T leaves the item empty and its box unticked. R is empty and hidden as well.
    QVERIFY(Item<ItemInt>("MXT")->IsEmpty());
    QVERIFY(!Check("MXTEnableCheckBox")->isChecked());
    QVERIFY(Item<ItemInt>("MXR")->IsEmpty());
    QVERIFY(Radio("MXRRadioGroup")->isHidden());

    // P is set to index 1 so that the write differs from the controller's 0.
    ClickRadio("MXPRadioGroup", 1);
    SetWriteAllMode(session());
    QVERIFY(ValidateMXGroup(session()));
    // Write-all sends only H, L, P and V: T has no value and the R and D controls are hidden.
    QCOMPARE(GroupWriteCommands(session())["MX"].command, std::string("\\\\\\MX.H=1L=1P=1V=1\r"));
    QCOMPARE(GroupWriteCommands(session())["MX"].echoKey, std::string("V="));

    MessageService::clearHistory();
    const int before = rig.sim.requestCount();
    QVERIFY(WriteMXGroup(session()));   // a mismatch does not stop the sequence
    // The single write is followed by one read-back of the whole group.
    QCOMPARE(rig.requests(before), (QList<QByteArray> {kWrite + "MX.H=1L=1P=1V=1", kRead + "MX.HRLPTVD"}));
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не удалось поменять параметр \"Работа регулятора запрещена/разрешена\"!")});
    // After the read-back P shows the controller's 0 again, both as a value and as a radio index.
    QCOMPARE(Item<ItemInt>("MXP")->value, 0);
    QCOMPARE(Radio("MXPRadioGroup")->itemIndex(), 0);

    // No selection for MXH: its input-error text, no focus change needed.
    Radio("MXHRadioGroup")->setItemIndex(-1);
    QVERIFY(!ValidateMXGroup(session()));
    QCOMPARE(form().ErrorLabel->text(),
             QStringLiteral("Запись не выполнена! Ошибка при вводе параметра \"Работа подогревателя запрещена/разрешена\"!"));
}

void TstWorkflows::fileSettingsNeverReadBack()
{
    const vaxtest::ExpectBoxes boxes {{"Не удалось поменять параметр \"Одоризация Полуавтомат\"!"}};
    Rig rig(*this);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadCGroup(session(), true, std::string()));
    // A is refused from here on, so the write below produces a mismatch.
    rig.sim.rejectWrites(QStringLiteral("C"), u'A');
    ClickRadio("CARadioGroup", 0);
    SetWriteChangesMode(session());
    QVERIFY(ValidateCGroup(session()));
    // The file flag is set only for this write and cleared again at the end of the case.
    session().values.SettingsFromFile = true;
    const int before = rig.sim.requestCount();
    QVERIFY(WriteCGroup(session()));   // ending A: true without a read-back
    // Only the write is sent: no read-back follows, even though A was refused.
    QCOMPARE(rig.requests(before), QList<QByteArray> {kWrite + "C.A=0"});
    session().values.SettingsFromFile = false;
}

void TstWorkflows::escDuringWriteStopsWithoutReadBack()
{
    const vaxtest::ExpectBoxes boxes {
        {"Записать параметры в устройство?"},
        {"Отмена записи пользователем!"},
    };
    Rig rig(*this, true);
    // escapeOnRequest is given this shown widget as the target of the Esc.
    QWidget target;
    target.show();
    int before = 0;
    const int shown = ReadFromDevice({
        [&] {
            ClickRadio("MXHRadioGroup", 0);
            ClickRadio("CSRadioGroup", 0);
            MessageService::clearHistory();
            before = rig.sim.requestCount();
            // Replies are held so the first write is still waiting when Esc comes.
            rig.holdReplies();
            rig.escapeOnRequest(target);
            form().SaveOnlyChangesBitBtn->click();
        },
        [&] {
            // The simulator's faults are reset before the form is closed.
            rig.sim.setFaults({});
            form().reject();
        },
    });
    QCOMPARE(shown, 2);
    // Esc stops the sequence at the MX write: there is no MX read-back and no C write.
    QCOMPARE(rig.requests(before), QList<QByteArray> {kWrite + "MX.H=0"});
    // Only the confirmation question and the cancel text appear, in that order.
    QCOMPARE(Texts(), (QStringList {QStringLiteral("Записать параметры в устройство?"),
                                    QStringLiteral("Отмена записи пользователем!")}));
}

namespace {
// A configuration file of everything the simulator holds.
QString savedConfiguration(Rig& rig)
{
    Session& s = rig.s;
    // An empty path stands for any failure; callers check it with isEmpty.
    if (!OpenDeviceLink(s) || !ReadAllGroups(s, true, std::string()))
        return {};
    // The port is closed before the save, which works from the session's values alone.
    ClosePort(s);
    s.program.DoCheck = 0;
    // Validation runs in write-all mode before the file is saved.
    SetWriteAllMode(s);
    if (!ValidateAllGroups(s))
        return {};
    // The file is kept in the rig's folder and reused by the callers.
    const QString path = rig.dir.filePath("saved.vcfg");
    SaveConfigurationFile(s, path);
    return path;
}
} // namespace

void TstWorkflows::fileWorkflowWritesAllWithoutReadBack()
{
    const vaxtest::ExpectBoxes boxes {
        {"Версия: 2.1; Номер устройства = 0123."},   // the probe before the write
        {"Записать параметры в устройство?"},
        {"Не удалось поменять параметр \"Одоризация Настройка/Работа\"!"},
    };
    Rig rig(*this, true);
    const QString path = savedConfiguration(rig);
    QVERIFY(!path.isEmpty());
    // The controller now holds S=0 and refuses to change it, so writing the file's value gives a
    // mismatch.
    rig.sim.rejectWrites(QStringLiteral("C"), u'S');
    rig.sim.setValue(QStringLiteral("C"), u'S', QStringLiteral("0"));
    // The file chooser returns the saved path without showing a dialog.
    program().SetFileChooser([&](QFileDialog*) { return path; });
    bool changesEnabled = true;
    int before = 0;
    DialogScript script(&form(), {
                                          [&] {
                                              // This is recorded on the first showing, before
                                              // anything is written.
                                              changesEnabled = form().SaveOnlyChangesBitBtn->isEnabled();
                                              before = rig.sim.requestCount();
                                              form().SendToDeviceAllBitBtn->click();
                                          },
                                      });
    // The count before the menu command is compared with the one taken at the first showing.
    const int atStart = rig.sim.requestCount();
    RunMenu(program().ReadSettingsFromFileItem);
    ClosePort(session());
    // The form is shown again after the write-all, so twice in all.
    QCOMPARE(script.shown, 2);
    // Settings read from a file offer only the write-all button, not the changes button.
    QVERIFY(!changesEnabled);
    QCOMPARE(session().values.SettingsFromFile, true);
    // No request falls between the menu command and the first showing, so the file read alone
    // opens no port.
    QCOMPARE(before, atStart);   // the file read never opens the port
    const QList<QByteArray> after = rig.requests(before);
    // The whole group C line from the file is sent.
    QVERIFY(after.contains(kWrite + "C.B=1S=1A=1I=1X=1R=1L=1"));
    // Group C is not read back even though S was refused; only the mismatch text reports it.
    QVERIFY(!after.contains(kRead + "C.BSADIZXRL"));
    QVERIFY(Texts().contains(QStringLiteral("Не удалось поменять параметр \"Одоризация Настройка/Работа\"!")));
    session().values.SettingsFromFile = false;
}

void TstWorkflows::fileWithoutGroupRLines()
{
    Rig rig(*this, true);
    const QString path = savedConfiguration(rig);
    QVERIFY(!path.isEmpty());
    const QByteArray saved = ReadFile(path);
    // Without the R lines the R wrapper's own text shows on its third pass;
    // without a line of group C that group's text stays silent (a file read
    // once is no last try): only the caller's text says so.
    const struct {
        // This is the line to remove from the saved file.
        QByteArray line;
        // These are the texts expected in this order when that line is missing.
        QStringList texts;
    } cases[] = {
        {"\\\\\\RC=10\r\n",
         {QStringLiteral("Не удалось распознать контрактный час в пункте \"Время и календарь\"!"),
          QStringLiteral("Не удалось прочитать данные из файла!")}},
        {"\\\\\\CS=1\r\n", {QStringLiteral("Не удалось прочитать данные из файла!")}},
    };
    program().SetFileChooser([&](QFileDialog*) { return path; });
    DialogScript script(&form(), {});
    for (const auto& c : cases) {
        // Each case starts from a fresh copy of the saved bytes, so the cases do not affect each
        // other.
        QByteArray bytes = saved;
        QVERIFY(bytes.contains(c.line));
        // The line becomes an empty line, so the lines after it keep their positions.
        bytes.replace(c.line, "\r\n");
        QVERIFY(SaveLinesAtomically(QString::fromLatin1(bytes).split(QStringLiteral("\r\n")).mid(0, 229), path));
        MessageService::clearHistory();
        // The expected boxes are declared for each case inside the loop.
        const vaxtest::ExpectBoxes boxes(c.texts);
        const int before = rig.sim.requestCount();
        RunMenu(program().ReadSettingsFromFileItem);
        QCOMPARE(Texts(), c.texts);
        // Reading a file sends nothing to the controller, even when it fails.
        QVERIFY(rig.requests(before).isEmpty());
    }
    // No case reaches the settings form, because every file read fails.
    QCOMPARE(script.shown, 0);
}

void TstWorkflows::menuCommandsAreWired()
{
    Rig rig(*this, true);
    TReadPortForm* w = &program();
    // All four menu actions are enabled once the rig is up.
    for (QAction* a : {w->ReadSettingsMenuItem, w->ReadSettingsFromFileItem, w->N3CorrectTime, w->N4_ProfileItem})
        QVERIFY2(a->isEnabled(), qPrintable(a->text()));
    // ReadingBoxes supplies the box texts that a reading from the controller shows.
    const vaxtest::ExpectBoxes boxes(ReadingBoxes());
    DialogScript script(&form(), {});
    QVERIFY(RunMenu(w->ReadSettingsMenuItem));
    QCOMPARE(script.shown, 1);
    // The port is closed again once the form is cancelled.
    QVERIFY(!IsPortOpen(session()));   // closed again when the form is cancelled
    QVERIFY(rig.requests().contains(kRead + "C.BSADIZXRL"));
    // The profile dialog gets its own script and is expected to be shown once.
    DialogScript profile(program().ProfileForm, {});
    QVERIFY(RunMenu(w->N4_ProfileItem));
    QCOMPARE(profile.shown, 1);
}

void TstWorkflows::partialMarkerLeavesParamsEmpty()
{
    const vaxtest::ExpectBoxes boxes {{"read failed"}};
    Rig rig(*this);
    GroupDef s = twoPart(1);
    // partialOk is set only on this local copy; the registered definitions stay as they were.
    s.partialOk = true;
    QVERIFY(OpenDeviceLink(session()));
    // A normal reply comes first, so SSH holds a value before the partial reply arrives.
    QVERIFY(ReadGroup(session(), s, true, std::string()));
    QVERIFY(!Item<ItemInt>("SSH")->IsEmpty());
    confsim::Faults partial;
    partial.markerOverride = QStringLiteral("S");   // the group's name less its last letter
    rig.sim.setFaults(partial);
    const int before = rig.sim.requestCount();
    QVERIFY(ReadGroup(session(), s, true, std::string()));
    // The partial reply counts as an answer: there is one request and no retry.
    QCOMPARE(rig.sim.requestCount() - before, 1);
    // A partial reply clears both parameters instead of keeping their old values.
    QVERIFY(Item<ItemInt>("SSH")->IsEmpty());
    QVERIFY(Item<ItemInt>("SSL")->IsEmpty());
    // Without the partial flag the same reply is no reply at all.
    s.partialOk = false;
    MessageService::clearHistory();
    QVERIFY(!ReadGroup(session(), s, true, std::string()));
    // The failure comes with the readFailText set in twoPart.
    QCOMPARE(Texts(), QStringList {QStringLiteral("read failed")});
}

void TstWorkflows::clockWrittenFirstWhenTicked()
{
    const vaxtest::ExpectBoxes boxes {{"Записать параметры в устройство?"}};
    Rig rig(*this, true);
    // The simulator's clock values are what the write later sends back.
    rig.sim.setValue(QStringLiteral("R"), u'T', QStringLiteral("7:8:9"));
    rig.sim.setValue(QStringLiteral("R"), u'D', QStringLiteral("3.4.2026"));
    int before = 0;
    bool unticked = false;
    const int shown = ReadFromDevice({
        [&] {
            // Before the tick the box is clear and the hour field is disabled.
            unticked = !Check("DateTimeCheckBox")->isChecked()
                && !form().findChild<QLineEdit*>("HourEdit")->isEnabled();
            before = rig.sim.requestCount();
            // Ticking the box is the only change made before writing.
            Check("DateTimeCheckBox")->setChecked(true);
            form().SaveOnlyChangesBitBtn->click();
        },
        [&] {
            // Shown again with the box cleared.
            unticked = unticked && !Check("DateTimeCheckBox")->isChecked();
            form().reject();
        },
    });
    QCOMPARE(shown, 2);
    QVERIFY(unticked);
    // Nothing changed but the clock: exactly the time and the date.
    QCOMPARE(WritesOf(rig.requests(before)), (QList<QByteArray> {kWrite + "RT=7:8:9", kWrite + "RD=3.4.2026"}));
}

void TstWorkflows::brokenFilesAreRefused()
{
    Rig rig(*this, true);
    // Leave a reply in the buffer that an empty file must not be read from.
    QVERIFY(OpenDeviceLink(session()));
    // The R read leaves a controller reply that the empty-file read below must not pick up.
    QVERIFY(ReadRGroup(session(), true, std::string()));
    ClosePort(session());
    const QString empty = rig.dir.filePath("empty.vcfg");
    // An empty list of lines gives an empty file.
    QVERIFY(SaveLinesAtomically({}, empty));
    // This file is never created.
    const QString missing = rig.dir.filePath("missing.vcfg");
    DialogScript script(&form(), {});
    for (const QString& path : {empty, missing}) {
        // The path is captured by reference, but the chooser is called within the same iteration,
        // while path is still alive.
        program().SetFileChooser([&](QFileDialog*) { return path; });
        MessageService::clearHistory();
        // The empty file fails on the first group read from it, which is R's contract hour. The
        // missing file fails when loading, and the message names its path.
        const QString first = path == empty
            ? QStringLiteral("Не удалось распознать контрактный час в пункте \"Время и календарь\"!")
            : QStringLiteral("Ошибка загрузки информации из файла ") + path + QStringLiteral(" !");
        // Either failure is followed by the caller's general text.
        const QStringList texts {first, QStringLiteral("Не удалось прочитать данные из файла!")};
        const vaxtest::ExpectBoxes boxes(texts);
        RunMenu(program().ReadSettingsFromFileItem);
        QCOMPARE(Texts(), texts);
    }
    // No file reaches the settings form.
    QCOMPARE(script.shown, 0);
}

// The three workflows call every group in their fixed orders: with a family
// registered under every id they would ever call, the calls come exactly in
// these orders; the groups not built are skipped.
void TstWorkflows::fixedOrdersOverEveryGroup()
{
    const vaxtest::ExpectBoxes boxes {{"Версия: 2.1; Номер устройства = 0123."}};   // the probe before the writes
    Rig rig(*this);
    const QStringList mf = {"MF1", "MF2", "MF3", "MF4", "MF5", "MF6"};
    const QStringList mc = {"MC1", "MC2", "MC3", "MC4"};
    const QStringList mh = {"MH1", "MH2", "MH3", "MH4", "MH5"};
    // The reading order treats RS and RW as one id, RSRW, and reads no clock.
    const QStringList read = QStringList {"R", "RSRW", "PM2", "MX", "C", "PD", "PZ", "MU"} + mf + QStringList {"MS"}
        + mc + QStringList {"MM", "MHC", "MHF"} + mh
        + QStringList {"ML", "MP1", "MP2", "PM1", "SC", "SF1", "SF2", "SI", "SS", "CO", "CP", "CH", "PQ1", "P", "PQ2"};
    // The shared middle of validating and writing differs from the reading order: PM2 comes first,
    // PD and PZ come before MX, C follows SS, and SC and SI are split into two ids each.
    const QStringList middle = QStringList {"PM2", "PD", "PZ", "MX", "MU"} + mf + QStringList {"MS"} + mc
        + QStringList {"MM", "MHC", "MHF"} + mh
        + QStringList {"ML", "MP1", "MP2", "PM1", "SC1", "SC2", "SF1", "SF2", "SI1", "SI2", "SS", "C", "CO", "CP", "CH"};
    // Validation checks the clock after RSRW and ends with PQ1 then PQ2.
    const QStringList validate = QStringList {"R", "RSRW", "clock"} + middle + QStringList {"PQ1", "PQ2"};
    // Writing puts the clock first and ends with PQ2 before PQ1, the reverse of validation.
    const QStringList write = QStringList {"clock", "R", "RSRW"} + middle + QStringList {"PQ2", "PQ1"};

    QStringList calls;
    ClearFamilies(session());
    // The union of all three lists with duplicates removed, so each id is registered once.
    QStringList ids = read + validate + write;
    ids.removeDuplicates();
    for (const QString& id : ids) {
        Family f;
        f.id = id.toStdString();
        // A function is set only for the workflows that list the id, so calls made only by other
        // workflows cannot be recorded.
        if (read.contains(id))
            f.read = [&calls, id](Session&, bool, const std::string&) { calls << id; return true; };
        if (validate.contains(id))
            f.validate = [&calls, id](Session&) { calls << id; return true; };
        if (write.contains(id))
            f.write = [&calls, id](Session&) { calls << id; return true; };
        RegisterFamily(session(), f);
    }
    // The sheets are made visible to show that ReadAllGroups hides them again.
    for (const char* sheet : {"SostavBlockZaptTabSheet", "MRZaprCyclogrammaTabSheet", "MDDropperTabSheet"})
        form().SetSheetVisible(QString::fromLatin1(sheet), true);
    QVERIFY(ReadAllGroups(session(), false, "text"));
    QCOMPARE(calls, read);
    for (const char* sheet : {"SostavBlockZaptTabSheet", "MRZaprCyclogrammaTabSheet", "MDDropperTabSheet"})
        QVERIFY2(!form().IsSheetVisible(QString::fromLatin1(sheet)), sheet);
    calls.clear();
    // Cleared before validation, as savedConfiguration also does.
    session().program.DoCheck = 0;
    QVERIFY(ValidateAllGroups(session()));
    QCOMPARE(calls, validate);
    calls.clear();
    QVERIFY(WriteAllGroups(session()));
    ClosePort(session());
    QCOMPARE(calls, write);

    // A group that fails stops each workflow there.
    calls.clear();
    // MC2 is registered again with a read that records itself and then fails.
    Family failing;
    failing.id = "MC2";
    failing.read = [&calls](Session&, bool, const std::string&) { calls << "MC2"; return false; };
    RegisterFamily(session(), failing);
    QVERIFY(!ReadAllGroups(session(), false, "text"));
    // The calls stop at MC2 and include it: with MC2 at index 16 of read, mid(0, 17) gives R
    // through MC2.
    QCOMPARE(calls, read.mid(0, read.indexOf("MC2") + 1));

    // The rig's own groups are registered again, replacing the counting families.
    RegisterRigGroups();
}

// The engine's range check on an input number whose upper bound is the
// controller's highest input once a probe has given it, and 15 before (so a
// configuration can be checked and saved without a controller).
void TstWorkflows::rangeCheckAndInputBound()
{
    Rig rig(*this);
    // Group PZ with one field, A.
    GroupDef def = NewGroupDef("PZ", "A");
    GroupParam a = LoadedParam("PZA", "", "input", "", "");
    a.hasRange = true;
    a.lo = 0;
    // The upper bound is worked out at each validation from the session, so it follows
    // DeviceProbed and MaxInputNumber.
    a.hiFn = [](Session& s) { return double(InputNumberBound(s)); };
    a.rangeText = QStringLiteral("range");
    def.params = {a};
    LiveControls({"PZA"});
    auto* pza = Item<ItemIntCombobox>("PZA");
    // 12 lies above the probed bound of 7 but not above 15.
    pza->value = 12;
    pza->ShowValue();
    EnableCheckBoxOf(pza)->setChecked(true);
    session().link.MaxInputNumber = 7;
    SetWriteAllMode(session());
    form().CfgPageControl->setCurrentIndex(0);

    session().link.DeviceProbed = false;
    QVERIFY(ValidateGroup(session(), def));
    // Before a probe the bound is 15, so 12 passes and is written.
    QCOMPARE(GroupWriteCommands(session())["PZ"].command, std::string("\\\\\\PZ.A=12\r"));

    // After a probe the bound is 7, so 12 fails.
    session().link.DeviceProbed = true;
    form().show();
    // The form is shown and made active so that focus can move to the control; QTRY_COMPARE waits
    // for the focus change.
    QApplication::setActiveWindow(&form());
    QVERIFY(!ValidateGroup(session(), def));
    // The failure text is the error prefix followed by the parameter's rangeText.
    QCOMPARE(form().ErrorLabel->text(), QStringLiteral("Запись не выполнена! range"));
    // A failing check switches the form to the page that holds the control.
    QCOMPARE(form().CfgPageControl->currentWidget()->objectName(), QStringLiteral("GenMontagTabSheet"));
    QTRY_COMPARE(QApplication::focusWidget(), ControlOf(pza));
    form().hide();

    // No value (enable box cleared) is never compared.
    EnableCheckBoxOf(pza)->setChecked(false);
    QVERIFY(ValidateGroup(session(), def));
    QVERIFY(GroupWriteCommands(session())["PZ"].command.empty());
    // The value is cleared so later cases do not see it.
    pza->ClearValue();
}

// The retry wrapper from the controller: a pass that fails before a good
// one says nothing, three failed passes say the read-failure text once, and
// Esc while a reply is awaited says the cancel text once and stops at once.
void TstWorkflows::wrapperPasses_data()
{
    // Requests are numbered from 1.
    QTest::addColumn<int>("failedAttempts");   // unanswered requests at the start
    QTest::addColumn<bool>("esc");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QStringList>("texts");
    // A failed pass uses three requests: with 3 failures the second pass succeeds on the 4th
    // request, and with 6 failures the third pass succeeds on the 7th.
    QTest::newRow("second pass good") << 3 << false << true << 4 << QStringList {};
    QTest::newRow("third pass good") << 6 << false << true << 7 << QStringList {};
    // Nine failures use up three passes of three requests each, so there is no fourth pass.
    QTest::newRow("no answer at all")
        << 9 << false << false << 9
        << QStringList {QStringLiteral("Не удалось прочитать информацию о разрешенных функциях!")};
    // Esc ends the read during its first request, so only one request is sent.
    QTest::newRow("Esc") << 0 << true << false << 1 << QStringList {QStringLiteral("Отмена чтения пользователем!")};
}

void TstWorkflows::wrapperPasses()
{
    QFETCH(int, failedAttempts);
    QFETCH(bool, esc);
    QFETCH(bool, result);
    QFETCH(int, requests);
    QFETCH(QStringList, texts);
    const vaxtest::ExpectBoxes boxes(texts);
    Rig rig(*this);
    QuickFailures(rig.sim, session(), false);
    confsim::Faults faults;
    // The first failedAttempts requests go unanswered.
    for (int i = 1; i <= failedAttempts; ++i)
        faults.failRequests.insert(i);
    QWidget target;
    if (esc) {
        faults.firstByteDelayMs = vaxtest::kHangMs;   // only Esc ends the wait
        // The session's wait is set to the same hang time, so the session's own timeout does not
        // end the wait before Esc.
        session().exchange.timing.firstByteMs = vaxtest::kHangMs;
        target.show();
    }
    QVERIFY(OpenDeviceLink(session()));
    rig.sim.setFaults(faults);
    // The log is cleared after the link opens, so requestCount counts only the reader's requests.
    rig.sim.clearLog();
    if (esc)
        rig.escapeOnRequest(target);
    session().write.WriteInProgress = false;
    MessageService::clearHistory();
    // read starts as the opposite of the expected result, so a reader that never ran fails the
    // comparison.
    bool read = !result;
    // The reader runs through OffWindowThread. Its success is checked apart from the reader's own
    // result.
    QVERIFY(OffWindowThread([&] { read = ReadMXGroup(session(), true, std::string()); }));
    QCOMPARE(read, result);
    ClosePort(session());
    // The request count matches the numbers worked out in the data rows.
    QCOMPARE(rig.sim.requestCount(), requests);
    QCOMPARE(Texts(), texts);
}

QTEST_MAIN(TstWorkflows)
#include "tst_workflows.moc"
