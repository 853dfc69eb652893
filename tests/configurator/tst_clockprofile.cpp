// Clock, summer and winter time, and the profile against the simulated
// controller: "Изменить время" sets the simulator's clock, impossible dates
// and minutes are refused with a visible message, the success box only after
// matching echoes; "-0" reads as the last Sunday and is written back as
// "D=-0"; the profile's letter and number roads.
#include "flowrig.h"

#include "profile.h"

using namespace conf;

using namespace flow;


// The cases of this test class, with their helpers.
class ClockProfileCases : public flow::FlowCases {
public:
    // Month index is the combo's position counted from 0 (1 is February, 11 is December); -1
    // leaves no month selected. Every field is overwritten, so a step sees only what it typed and
    // not what the dialog showed before.
    void fillClockDialog(const QString& h, const QString& m, const QString& s, const QString& d, int monthIndex,
                         const QString& y)
    {
        program().CorrectTimeForm->HourEdit->setText(h);
        program().CorrectTimeForm->MinuteEdit->setText(m);
        program().CorrectTimeForm->SecEdit->setText(s);
        program().CorrectTimeForm->DayEdit->setText(d);
        program().CorrectTimeForm->MonthComboBox->setCurrentIndex(monthIndex);
        program().CorrectTimeForm->YearEdit->setText(y);
    }

    // Runs "Профиль" with one dialog entry per showing; each step types its text
    // and presses OK. The dialog is cancelled when the entries run out.
    int runProfile(const QStringList& entries)
    {
        // Step i belongs to the i-th showing. Each lambda holds its own copy of the entry, so the
        // steps stay valid after the loop ends.
        std::vector<std::function<void()>> steps;
        for (const QString& e : entries) {
            steps.push_back([this, e] {
                program().ProfileForm->PPEdit->setText(e);
                program().ProfileForm->BitBtn1->click();
            });
        }
        // The script has to exist before the menu command runs, so that its event filter already
        // catches the first Show. It is destroyed on return, which removes the filter again.
        DialogScript script(program().ProfileForm, steps);
        RunMenu(program().N4_ProfileItem);
        ClosePort(session());
        // -1 means the watchdog had to cancel the dialog. This keeps a hang apart from a real
        // count of showings.
        return script.timedOut ? -1 : script.shown;
    }
};

// QtTest runs the private slots of the QObject side. The fixture side gives every case, and every
// data row, its own flow case through init and cleanup.
class TstClockProfile : public QObject, public ClockProfileCases {
    Q_OBJECT
private slots:
    void init() { beginFlowCase(); }
    void cleanup() { endFlowCase(); }

    // Each _data slot supplies the rows that QtTest feeds, one run per row, to the slot of the
    // same name.
    void clockCommandSetsControllerClock();
    void clockEntriesRefused_data();
    void clockEntriesRefused();
    void clockEchoMismatchGivesNoSuccessBox();
    void clockOnSettingsFormOnlyWhenTicked();
    void summerMinusZeroRoundTrip();
    void rulesWithoutSelectionRefused_data();
    void rulesWithoutSelectionRefused();
    void ruleWriteMismatch_data();
    void ruleWriteMismatch();
    void profileLetterRoad();
    void profileNumberRoad();
    void profileNumberWithClearedBoxIsSent();
    void profileCancelSendsNothing();
    void profileLetterEchoInOtherCase_data();
    void profileLetterEchoInOtherCase();
};

// The dialog must open with the controller's clock (8:05:00 on 1 February 2024). The leap day
// 29.2.2024 entered then has to pass and be written as one time write and one date write.
void TstClockProfile::clockCommandSetsControllerClock()
{
    const vaxtest::ExpectBoxes boxes {{"Дата и время успешно установлены!"}};
    Rig rig(*this, true);
    // The simulator keeps the hour unpadded, so the dialog is expected to show "8" and not "08".
    rig.sim.setValue("R", u'T', "8:5:0");
    rig.sim.setValue("R", u'D', "1.2.2024");
    bool shownController = false;
    // The single step checks what was shown before it fills the fields, because fillClockDialog
    // overwrites them.
    DialogScript script(program().CorrectTimeForm, {[&] {
                            shownController = program().CorrectTimeForm->HourEdit->text() == "8"
                                && program().CorrectTimeForm->MonthComboBox->currentIndex() == 1
                                && program().CorrectTimeForm->YearEdit->text() == "2024";
                            fillClockDialog("10", "20", "30", "29", 1, "2024");   // a leap day
                            program().CorrectTimeForm->OkBitBtn->click();
                        }});
    RunMenu(program().N3CorrectTime);
    ClosePort(session());
    QVERIFY(shownController);
    QCOMPARE(script.shown, 1);
    // rig.requests() holds every request since the rig was made: one read of both fields, then
    // time before date.
    QCOMPARE(rig.requests(), (QList<QByteArray> {kRead + "R.TD", kWrite + "RT=10:20:30", kWrite + "RD=29.2.2024"}));
    QCOMPARE(rig.sim.value("R", u'T'), QStringLiteral("10:20:30"));
    QCOMPARE(rig.sim.value("R", u'D'), QStringLiteral("29.2.2024"));
    QCOMPARE(Texts(), QStringList {QStringLiteral("Дата и время успешно установлены!")});
}

void TstClockProfile::clockEntriesRefused_data()
{
    QTest::addColumn<QStringList>("entry");   // hour, minute, second, day, month index, year
    QTest::addColumn<QString>("message");
    // Month index 1 is February and 3 is April. 2100 is not a leap year (divisible by 100 but not
    // by 400), so February stops at 28. The last row leaves the month combo without a selection.
    QTest::newRow("minute 75") << QStringList {"10", "75", "0", "1", "0", "2025"}
                               << "Минуты должны быть в диапазоне [0-59] !";
    QTest::newRow("31 February") << QStringList {"10", "0", "0", "31", "1", "2025"}
                                 << "Число (текущая дата) должно быть в диапазоне [1-28] !";
    QTest::newRow("29 February, not a leap year") << QStringList {"10", "0", "0", "29", "1", "2100"}
                                                  << "Число (текущая дата) должно быть в диапазоне [1-28] !";
    QTest::newRow("31 April") << QStringList {"10", "0", "0", "31", "3", "2025"}
                              << "Число (текущая дата) должно быть в диапазоне [1-30] !";
    QTest::newRow("year 2116") << QStringList {"10", "0", "0", "1", "0", "2116"}
                               << "Значение года (ввод текущей даты) некорректно!";
    QTest::newRow("hour not a number") << QStringList {"x", "0", "0", "1", "0", "2025"}
                                       << "Ошибка при вводе текущего часа !";
    QTest::newRow("no month") << QStringList {"10", "0", "0", "1", "-1", "2025"}
                              << "Ошибка при вводе месяца текущей даты!";
}

void TstClockProfile::clockEntriesRefused()
{
    QFETCH(QStringList, entry);
    QFETCH(QString, message);
    const vaxtest::ExpectBoxes boxes {{message}};
    Rig rig(*this, true);
    session().program.TypeMes = 0;   // the dialog says why whatever the setting
    // The second showing comes only after the refusal. By then the message for the first entry is
    // already recorded, and the step then cancels so the command ends.
    QStringList afterFirst;
    DialogScript script(program().CorrectTimeForm, {
                                             [&] {
                                                 fillClockDialog(entry[0], entry[1], entry[2], entry[3],
                                                                 entry[4].toInt(), entry[5]);
                                                 program().CorrectTimeForm->OkBitBtn->click();
                                             },
                                             [&] {
                                                 afterFirst = Texts();
                                                 program().CorrectTimeForm->CancelBitBtn->click();
                                             },
                                         });
    RunMenu(program().N3CorrectTime);
    ClosePort(session());
    QCOMPARE(script.shown, 2);   // shown again after the refusal
    QCOMPARE(afterFirst, QStringList {message});
    // Reads may appear in the request list; only writes must be absent.
    QVERIFY(WritesOf(rig.requests()).isEmpty());
}

void TstClockProfile::clockEchoMismatchGivesNoSuccessBox()
{
    const vaxtest::ExpectBoxes boxes {{"Не удалось изменить время !"}};
    Rig rig(*this, true);
    // Only the time write gets a forged echo (1:2:3 instead of 10:20:30). Every other line,
    // including the date write, gets the simulator's normal reply.
    rig.sim.setReplyHook([](const QByteArray& line) -> std::optional<QByteArray> {
        if (line.startsWith(QByteArray(WritePrefix) + "RT="))
            return Frame(line, "R", {"T=1:2:3"});
        return std::nullopt;
    });
    DialogScript script(program().CorrectTimeForm, {[this] {
                            fillClockDialog("10", "20", "30", "1", 0, "2025");
                            program().CorrectTimeForm->OkBitBtn->click();
                        }});
    RunMenu(program().N3CorrectTime);
    ClosePort(session());
    // The date is still written; the time's echo is reported, and no success.
    QVERIFY(WritesOf(rig.requests()).contains(kWrite + "RD=1.1.2025"));
    QCOMPARE(Texts(), QStringList {QStringLiteral("Не удалось изменить время !")});
    // WriteClock itself still reports success to the write sequence.
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(BuildClockCommands(session(), false));
    bool matched = true;
    QVERIFY(WriteClock(session(), &matched));
    QVERIFY(!matched);
}

void TstClockProfile::clockOnSettingsFormOnlyWhenTicked()
{
    // With DateTimeCheckBox unticked, building succeeds but leaves the clock commands empty, so
    // nothing about the clock is written.
    Rig rig(*this);
    Check("DateTimeCheckBox")->setChecked(false);
    QVERIFY(BuildClockCommands(session(), true));
    QVERIFY(GroupWriteCommands(session())["clock.time"].command.empty());
    Check("DateTimeCheckBox")->setChecked(true);
    form().findChild<QLineEdit*>("HourEdit")->setText("23");
    form().findChild<QLineEdit*>("MinuteEdit")->setText("59");
    form().findChild<QLineEdit*>("SecEdit")->setText("58");
    form().findChild<QLineEdit*>("DayEdit")->setText("31");
    Combo("MonthComboBox")->setCurrentIndex(1);
    form().findChild<QLineEdit*>("YearEdit")->setText("2025");
    // 31 with month index 1 (February 2025) is refused through the settings form's error label.
    // Index 11 (December) then lets the same day pass.
    QVERIFY(!BuildClockCommands(session(), true));
    QCOMPARE(form().ErrorLabel->text(),
             QStringLiteral("Запись не выполнена! Число (текущая дата) должно быть в диапазоне [1-28] !"));
    Combo("MonthComboBox")->setCurrentIndex(11);
    QVERIFY(BuildClockCommands(session(), true));
    // The C++ literal holds three backslashes, then RT=…, then a carriage return: the form a write
    // command takes.
    QCOMPARE(GroupWriteCommands(session())["clock.time"].command, std::string("\\\\\\RT=23:59:58\r"));
    QCOMPARE(GroupWriteCommands(session())["clock.date"].command, std::string("\\\\\\RD=31.12.2025\r"));
    Check("DateTimeCheckBox")->setChecked(false);
}

void TstClockProfile::summerMinusZeroRoundTrip()
{
    Rig rig(*this);
    // Only the winter rule's day is set here. The summer rule keeps the simulator's "-0", meaning
    // the last Sunday.
    rig.sim.setValue("RW", u'D', "25");
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadRSRWGroups(session(), true, std::string()));
    // "-0": the last Sunday; the hidden day box on the 31st.
    QCOMPARE(Radio("SummerDayTypeRadioGroup")->itemIndex(), 1);
    QCOMPARE(Radio("SummerWeekDayTypeRadioGroup")->itemIndex(), 1);
    QCOMPARE(Radio("SummerWeekDayTypeRadioGroup")->itemText(1), QStringLiteral("Последнее"));
    QCOMPARE(Combo("SummerWeakDayComboBox")->currentIndex(), 0);
    // The day combo counts from 1, so index 30 is the 31st and 24 is the 25th. RSMComboBox index 1
    // matches the M=3 written below.
    QCOMPARE(Combo("SummerDayComboBox")->currentIndex(), 30);
    QCOMPARE(Combo("RSMComboBox")->currentIndex(), 1);
    QCOMPARE(Radio("WinterDayTypeRadioGroup")->itemIndex(), 0);
    QCOMPARE(Combo("WinterDayComboBox")->currentIndex(), 24);
    QCOMPARE(session().values.DstSwitchSettings.Summer.FromLast, true);

    // Unchanged in changes mode: nothing to send and no protocol lines.
    session().write.protocol.clear();
    // A reference, so the later checks see the lines that validation adds to the session's
    // protocol.
    const QStringList& protocol = session().write.protocol;
    // Nothing differs from what was read, so changes mode yields no commands at all. The same
    // values in write-all mode give both full rules.
    SetWriteChangesMode(session());
    QVERIFY(ValidateRSRWGroups(session()));
    QVERIFY(GroupWriteCommands(session())["RS"].command.empty());
    QVERIFY(GroupWriteCommands(session())["RW"].command.empty());
    QVERIFY(protocol.isEmpty());
    // Write all: both rules, "D=-0" kept.
    SetWriteAllMode(session());
    QVERIFY(ValidateRSRWGroups(session()));
    QCOMPARE(GroupWriteCommands(session())["RS"].command, std::string("\\\\\\RS.M=3D=-0T=2N=3\r"));
    QCOMPARE(GroupWriteCommands(session())["RW"].command, std::string("\\\\\\RW.M=10D=25T=3N=2\r"));
    QCOMPARE(protocol.mid(0, 4), (QStringList {"\\\\\\\\\\RSM=3", "\\\\\\\\\\RSD=-0", "\\\\\\\\\\RST=2",
                                               "\\\\\\\\\\RSN=3"}));
    // Counting requests first lets requests(before) show only the two writes, not the read above.
    const int before = rig.sim.requestCount();
    QVERIFY(WriteRSRWGroups(session()));
    ClosePort(session());
    QCOMPARE(rig.requests(before), (QList<QByteArray> {kWrite + "RS.M=3D=-0T=2N=3", kWrite + "RW.M=10D=25T=3N=2"}));
    QCOMPARE(rig.sim.value("RS", u'D'), QStringLiteral("-0"));
    QVERIFY(Texts().isEmpty());

    // Friday: the feminine ordinals.
    Combo("SummerWeakDayComboBox")->setCurrentIndex(5);
    QCOMPARE(Radio("SummerWeekDayTypeRadioGroup")->itemText(0), QStringLiteral("Первая"));
}

void TstClockProfile::rulesWithoutSelectionRefused_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("message");
    QTest::newRow("summer month") << "RSMComboBox" << "Ошибка при вводе месяца перехода на летнее время!";
    QTest::newRow("summer weekday") << "SummerWeakDayComboBox" << "Ошибка при вводе дня перехода на летнее время!";
    QTest::newRow("winter hour after") << "RWNComboBox" << "Ошибка при вводе часа после перехода на зимнее время!";
}

void TstClockProfile::rulesWithoutSelectionRefused()
{
    QFETCH(QString, control);
    QFETCH(QString, message);
    Rig rig(*this);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadRSRWGroups(session(), true, std::string()));   // summer by weekday ("-0")
    ClosePort(session());
    // Combo takes a char pointer, hence the Latin-1 conversion. Index -1 clears the selection, and
    // write-all validation must name that control in its refusal.
    Combo(control.toLatin1().constData())->setCurrentIndex(-1);
    SetWriteAllMode(session());
    QVERIFY(!ValidateRSRWGroups(session()));
    QCOMPARE(form().ErrorLabel->text(), QStringLiteral("Запись не выполнена! ") + message);
}

void TstClockProfile::ruleWriteMismatch_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QChar>("field");
    QTest::addColumn<bool>("omit");        // the controller leaves the field out instead of keeping its value
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("readBacks");    // passes of the read-back; its result is the writer's
    QTest::newRow("summer month kept")
        << "RS" << QChar(u'M') << false
        << QStringList {"Не удалось поменять параметр \"Месяц перехода на летнее время\"!"} << 1;
    QTest::newRow("winter hour after kept")
        << "RW" << QChar(u'N') << false
        << QStringList {"Не удалось поменять параметр \"Час после перехода на зимнее время\"!"} << 1;
    // The read-back cannot read the rule either: it fails after three passes.
    QTest::newRow("winter hour missing")
        << "RW" << QChar(u'T') << true
        << QStringList {"Не удалось записать параметр \"Час перехода на зимнее время\"!",
                        "Не удалось распознать параметры перехода на зимнее время!"}
        << 3;
    QTest::newRow("day not checked") << "RS" << QChar(u'D') << false << QStringList {} << 0;
}

void TstClockProfile::ruleWriteMismatch()
{
    QFETCH(QString, group);
    QFETCH(QChar, field);
    QFETCH(bool, omit);
    QFETCH(QStringList, texts);
    QFETCH(int, readBacks);
    const vaxtest::ExpectBoxes boxes(texts);
    Rig rig(*this);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadRSRWGroups(session(), true, std::string()));
    // These four changes alter both rules. Weekday index 3 under the "last" type gives D=-3, and
    // the winter combos map index to value directly (4 to T=4, 5 to N=5).
    Combo("RSMComboBox")->setCurrentIndex(2);     // April
    Combo("SummerWeakDayComboBox")->setCurrentIndex(3);
    Combo("RWTComboBox")->setCurrentIndex(4);
    Combo("RWNComboBox")->setCurrentIndex(5);
    SetWriteChangesMode(session());
    QVERIFY(ValidateRSRWGroups(session()));
    // Omitting the field keeps the read-back from parsing the rule, so it retries three times and
    // the writer fails. Rejecting a write only keeps the old value, which one read-back pass
    // detects.
    if (omit)
        rig.sim.omitField(group, field);
    else
        rig.sim.rejectWrites(group, field);
    // Clearing here makes Texts() hold only the boxes raised by the write.
    MessageService::clearHistory();
    const int before = rig.sim.requestCount();
    QCOMPARE(WriteRSRWGroups(session()), !omit);
    ClosePort(session());
    QList<QByteArray> expected {kWrite + "RS.M=4D=-3T=2N=3", kWrite + "RW.M=10D=-0T=4N=5"};
    // Each read-back pass reads both rules again, RS first. The day row has no pass at all.
    for (int i = 0; i < readBacks; ++i)
        expected << kRead + "RS.MDTN" << kRead + "RW.MDTN";
    QCOMPARE(rig.requests(before), expected);
    QCOMPARE(Texts(), texts);
}

void TstClockProfile::profileLetterRoad()
{
    const vaxtest::ExpectBoxes boxes {
        {"Значение не изменилось!"},
        {"Ошибка при вводе буквенного значения профиля!"},
    };
    Rig rig(*this, true);
    // The extra "#…" line is the profile's name line. The label must show it without the leading
    // '#'.
    rig.sim.setValue("P", u'P', "B");
    rig.sim.setExtraLines("P", {QStringLiteral("#Профиль: Тестовый профиль")});
    // "b" differs from "B" only in case and counts as unchanged. "7" is refused because the
    // profile is a letter. "  c" is trimmed and written as a letter, which has no '=' (P.Pc).
    const int shown = runProfile({"b", "7", "  c"});
    QCOMPARE(shown, 3);
    QCOMPARE(Texts(), (QStringList {QStringLiteral("Значение не изменилось!"),
                                    QStringLiteral("Ошибка при вводе буквенного значения профиля!")}));
    QCOMPARE(WritesOf(rig.requests()), QList<QByteArray> {kWrite + "P.Pc"});
    QCOMPARE(rig.sim.value("P", u'P'), QStringLiteral("c"));
    QVERIFY(program().ProfileForm->ProfileLabel->isVisibleTo(program().ProfileForm));
    QCOMPARE(program().ProfileForm->ProfileLabel->text(), QStringLiteral("Профиль: Тестовый профиль"));
    QCOMPARE(session().values.ProfileIsLetter, true);
}

void TstClockProfile::profileNumberRoad()
{
    const vaxtest::ExpectBoxes boxes {{"Ошибка при вводе значения профиля!"}};
    Rig rig(*this, true);
    rig.sim.setValue("P", u'P', "3");
    // For a numeric profile "x" is refused, and 7 is written with '=' and then confirmed on the
    // item.
    const int shown = runProfile({"x", "7"});
    QCOMPARE(shown, 2);
    QCOMPARE(session().values.ProfileIsLetter, false);
    // The entry error is shown although session().program.TypeMes is 0.
    QCOMPARE(Texts(), QStringList {QStringLiteral("Ошибка при вводе значения профиля!")});
    QCOMPARE(WritesOf(rig.requests()), QList<QByteArray> {kWrite + "P.P=7"});
    QCOMPARE(rig.sim.value("P", u'P'), QStringLiteral("7"));
    QCOMPARE(Item<ItemInt>("PP")->ConfirmedValue(), 7);
}

void TstClockProfile::profileNumberWithClearedBoxIsSent()
{
    Rig rig(*this, true);
    // The first read leaves out P, so PP gets no value and its enable box stays unticked. The step
    // puts the field back so the write gets a normal echo, and 5 must still be sent.
    rig.sim.omitField("P", u'P');
    bool boxTicked = true;
    DialogScript script(program().ProfileForm, {[&] {
                            boxTicked = EnableCheckBoxOf(Item<ItemInt>("PP"))->isChecked();
                            rig.sim.omitField("P", u'P', false);
                            program().ProfileForm->PPEdit->setText("5");
                            program().ProfileForm->BitBtn1->click();
                        }});
    RunMenu(program().N4_ProfileItem);
    ClosePort(session());
    QCOMPARE(script.shown, 1);
    QVERIFY(!boxTicked);   // the reading left PP without a value
    QCOMPARE(WritesOf(rig.requests()), QList<QByteArray> {kWrite + "P.P=5"});
}

void TstClockProfile::profileCancelSendsNothing()
{
    Rig rig(*this, true);
    rig.sim.setValue("P", u'P', "B");
    // With no steps the dialog is cancelled at its first showing, so only the read before it
    // reaches the controller.
    QCOMPARE(runProfile({}), 1);
    QCOMPARE(rig.requests(), QList<QByteArray> {kRead + "P.P"});
}

void TstClockProfile::profileLetterEchoInOtherCase_data()
{
    QTest::addColumn<QByteArray>("echo");    // what follows "P=" in the write reply
    QTest::addColumn<QStringList>("texts");
    // An echo of "C" for the written "c" matches regardless of case. Another letter counts as a
    // failed change, and a digit raises both the letter error and a write failure.
    QTest::newRow("other case counts as written") << QByteArray("C") << QStringList {};
    QTest::newRow("another letter") << QByteArray("D") << QStringList {"Не удалось изменить значение профиля!"};
    QTest::newRow("a digit") << QByteArray("7")
                             << QStringList {"Ошибка при вводе буквенного значения профиля!",
                                             "Не удалось записать значение профиля!"};
}

void TstClockProfile::profileLetterEchoInOtherCase()
{
    QFETCH(QByteArray, echo);
    QFETCH(QStringList, texts);
    const vaxtest::ExpectBoxes boxes(texts);
    Rig rig(*this, true);
    rig.sim.setValue("P", u'P', "B");
    // Only the profile write gets the row's echo. Reads and all other lines keep the simulator's
    // normal reply.
    rig.sim.setReplyHook([echo](const QByteArray& line) -> std::optional<QByteArray> {
        if (line.startsWith(kWrite + "P.P") && !line.startsWith(kRead))
            return Frame(line, "P", {"P=" + echo});
        return std::nullopt;
    });
    QCOMPARE(runProfile({"c"}), 1);
    QCOMPARE(WritesOf(rig.requests()), QList<QByteArray> {kWrite + "P.Pc"});
    QCOMPARE(Texts(), texts);
}

// QTEST_MAIN supplies main(), which creates the application object and runs every private slot of
// TstClockProfile.
QTEST_MAIN(TstClockProfile)
#include "tst_clockprofile.moc"
