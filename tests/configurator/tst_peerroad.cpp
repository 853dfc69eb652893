// The whole road against a second controller written apart from confsim
// (tools/confpeer/confpeer.py, run by /usr/bin/python3 on a pseudo-terminal
// of its own): read-all, "Записать изменения" and "Записать всё" over every
// settings group, with the peer's own ways of laying out a reply (a title
// after the group name, blanks after "=", all fields on one line, replies in
// small pieces, "#" lines for disconnected outputs, floating values with the
// controller's decimals). No box but the version, the clock and the two
// questions may show, and the peer ends up holding what the operator entered.
#include "tabmprig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace conf;
using namespace flow;
using namespace tabmp;

namespace {

const char* const kPython = "/usr/bin/python3";

// The peer on its own pseudo-terminal, offered to the program as COM1.
struct Peer {
    QTemporaryDir dir;
    QProcess process;
    bool ok = false;

    explicit Peer(const QStringList& options)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QString::fromLatin1(kPython),
                      QStringList{QStringLiteral(VAX_CONFPEER), QStringLiteral("--link"), link(),
                                  QStringLiteral("--log"), dir.filePath(QStringLiteral("log")),
                                  QStringLiteral("--state"), dir.filePath(QStringLiteral("state.json"))}
                          + options);
        if (!process.waitForStarted(5000))
            return;
        // The peer prints its device once the link is there.
        ok = process.waitForReadyRead(10000) && QFileInfo::exists(link());
    }
    ~Peer()
    {
        process.closeWriteChannel();   // the peer ends when its input does
        if (!process.waitForFinished(5000))
            process.kill();
    }
    QString link() const { return dir.filePath(QStringLiteral("COM1")); }
    QStringList requests() const
    {
        QFile f(dir.filePath(QStringLiteral("log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }
    // A value the peer holds (group as the controller names it, "MF3").
    QString held(const char* group, const char* field) const
    {
        QFile f(dir.filePath(QStringLiteral("state.json")));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String(group)).toObject().value(
            QLatin1String(field)).toString();
    }
};

// The operator's changes, as entered on the form.
const std::pair<const char*, const char*> kChanges[] = {
    {"RC", "7"},    {"PMD", "9000"}, {"PDD", "-1"},  {"PDF", "5"},     {"PZA", "11"},   {"MXV", "0"},
    {"MUR", "4"},   {"MFA3", "9"},   {"MFT3", "3"},  {"MST", "90"},    {"MCP2", "0.0075"}, {"MCS2", "60"},
    {"MMD", "20"},  {"MHCI", "2000"}, {"MHFD", "600"}, {"MHTS", "6000"}, {"MLH", "40"},  {"MPD", "7.5"},
    {"MPH", "1200"}, {"PML", "1100"}, {"SCX", "-700"}, {"SFB", "7"},    {"SIL", "-0.3"}, {"SIE", "120"},
    {"SSL", "250"}, {"CS", "1"},     {"COD", "860.5"}, {"CPI", "1500"}, {"CHH", "50"},   {"PQQ", "0"},
    {"PQT", "8"},
};

// Where each change must end up on the peer: group, field, value.
struct Held {
    const char* group;
    const char* field;
    double value;
};
const Held kHeld[] = {
    {"R", "C", 7},      {"PM", "D", 9000},  {"PD", "D", -1},    {"PD", "F", 5},     {"PZ", "A", 11},
    {"MX", "V", 0},     {"MU", "R", 4},     {"MF3", "A", 9},    {"MF3", "T", 3},    {"MS", "T", 90},
    {"MC2", "P", 0.0075}, {"MC2", "S", 60}, {"MM", "D", 20},    {"MHC", "I", 2000}, {"MHF", "D", 600},
    {"MHT", "S", 6000}, {"ML", "H", 40},    {"MP", "D", 7.5},   {"MP", "H", 1200},  {"PM", "L", 1100},
    {"SC", "X", -700},  {"SF", "B", 7},     {"SI", "L", -0.3},  {"SI", "E", 120},   {"SS", "L", 250},
    {"C", "S", 1},      {"CO", "D", 860.5}, {"CP", "I", 1500},  {"CH", "H", 50},    {"PQ", "Q", 0},
    {"PQ", "T", 8},
};

} // namespace

// The cases of this test class, with their helpers.
class PeerRoadCases : public tabmp::TabCases {
public:
    // Program state as at start, the port set to the peer.
    void ProgramAt(const Peer& peer, QTemporaryDir& protocolDir)
    {
        useProgram();
        ClosePort(session());
        session().link.ForgetController();
        session().values.DstSwitchSettings = {};
        MessageService::clearHistory();
        qputenv("COM1", QFile::encodeName(peer.link()));
        session().link.ComPorts = {0, 1};
        session().link.ComPortIndex = 1;
        form().ProtocolDir = protocolDir.filePath(QStringLiteral("Protocol")) + u'/';
        QDir().mkpath(form().ProtocolDir);
        program().SetFileChooser({});
        MessageService::setResponder([](const MsgRequest& r) {
            return int(r.buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
        });
    }
};

class TstPeerRoad : public QObject, public PeerRoadCases {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!QFileInfo::exists(QString::fromLatin1(kPython)))
            QSKIP("no /usr/bin/python3 for the second controller");
    }
    void init() { beginFlowCase(true); }
    void cleanup() { endFlowCase(); }
    void wholeRoad_data();
    void wholeRoad();
    void groupsTheControllerLacks();
    void clockAndLetterProfile();
    void fileWrittenToThePeer();
    void typedValuesReachThePeer();
    void refusedChangeOnThePeer();
    void zeroOutletPulseThroughAFile();
    void truncatingPeer();
};

void TstPeerRoad::wholeRoad_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("plain") << QStringList();
    QTest::newRow("blanks after =") << QStringList{"--blanks"};
    QTest::newRow("fields on one line") << QStringList{"--one-line"};
    QTest::newRow("replies in pieces") << QStringList{"--chunk", "64"};
    QTest::newRow("fields in reverse order") << QStringList{"--reverse"};
    QTest::newRow("cursor hidden before the echo") << QStringList{"--hide-first"};
    QTest::newRow("writes not echoed") << QStringList{"--no-write-echo"};
    QTest::newRow("write replies with the written fields only") << QStringList{"--written-only"};
    QTest::newRow("letter profile") << QStringList{"--profile", "B"};
}

void TstPeerRoad::wholeRoad()
{
    const vaxtest::ExpectBoxes boxes(ReadingAndWritingBoxes());
    QFETCH(QStringList, options);
    Peer peer(options);
    QVERIFY(peer.ok);
    QTemporaryDir protocolDir;
    ProgramAt(peer, protocolDir);

    QStringList errorLabel;
    int readRequests = 0, changeRequests = 0;
    DialogScript script(&form(), {
        [&] {
            readRequests = int(peer.requests().size());
            for (const auto& [name, entry] : kChanges)
                Enter(QString::fromLatin1(name), QString::fromLatin1(entry));
            Press(form().SaveOnlyChangesBitBtn);
            errorLabel << (form().ErrorLabel->isVisible() ? form().ErrorLabel->text() : QString());
        },
        [&] {
            changeRequests = int(peer.requests().size());
            Press(form().SendToDeviceAllBitBtn);
            errorLabel << (form().ErrorLabel->isVisible() ? form().ErrorLabel->text() : QString());
        },
        [&] { form().reject(); },
    });
    RunMenu(program().ReadSettingsMenuItem);
    ClosePort(session());
    QVERIFY(!script.timedOut);
    QCOMPARE(script.shown, 3);
    QCOMPARE(errorLabel, QStringList({QString(), QString()}));

    // Only the version, the controller's clock and the two questions were shown.
    QCOMPARE(Texts(), QStringList({"Версия: 3.7.1; Номер устройства = 4567.", "Дата: 14.12.2026\nВремя: 12:30:0",
                                   "Записать параметры в устройство?", "Записать параметры в устройство?"}));

    // Every group was read, the changes went out, then everything.
    const QStringList all = peer.requests();
    // Identification, clock, probe and 43 group reads, each answered at once.
    QCOMPARE(readRequests, 48);
    const QStringList changes = all.mid(readRequests, changeRequests - readRequests);
    QVERIFY2(changes.size() >= 25, qPrintable(changes.join('\n')));
    QVERIFY2(changes.contains("\\\\\\PD.D=-1F=5"), qPrintable(changes.join('\n')));
    QVERIFY2(all.size() - changeRequests >= 50, qPrintable(all.mid(changeRequests).join('\n')));
    for (const Held& h : kHeld) {
        bool number = false;
        const double v = peer.held(h.group, h.field).toDouble(&number);
        QVERIFY2(number && qAbs(v - h.value) < 1e-9,
                 qPrintable(QString("%1.%2 = %3").arg(h.group, h.field, peer.held(h.group, h.field))));
    }
    // The letter profile stays as it was: the settings form never writes it.
    if (options.contains("--profile"))
        QCOMPARE(peer.held("P", "P"), QString("B"));
}

// A controller without the PLI polling, the level meter's groups and the
// regulator's: it names them cut short. Their parameters are left without
// values, without a message, and "Записать всё" sends nothing for them.
void TstPeerRoad::groupsTheControllerLacks()
{
    const vaxtest::ExpectBoxes boxes(ReadingAndWritingBoxes());
    Peer peer({"--absent", "MHF,SS,ML,MP"});
    QVERIFY(peer.ok);
    QTemporaryDir protocolDir;
    ProgramAt(peer, protocolDir);
    int before = 0;
    QStringList filled;
    DialogScript script(&form(), {[&] {
                                           for (const char* name : {"MHFR", "MHFI", "SSH", "SSL", "MLP", "MLJ", "MPU", "MPV"})
                                               if (!session().Params().Find(name)->IsEmpty())
                                                   filled << name;
                                           before = int(peer.requests().size());
                                           form().SendToDeviceAllBitBtn->click();
                                       },
                                       [&] { form().reject(); }});
    RunMenu(program().ReadSettingsMenuItem);
    ClosePort(session());
    QCOMPARE(script.shown, 2);
    QVERIFY2(filled.isEmpty(), qPrintable(filled.join(", ")));
    QCOMPARE(Texts().size(), 3);   // version, clock, question
    const QStringList writes = peer.requests().mid(before);
    QVERIFY(writes.size() > 40);
    for (const QString& w : writes)
        for (const char* g : {"MHF.", "SS.", "ML.", "MP"})
            QVERIFY2(!w.startsWith(QString(3, u'\\') + QLatin1String(g)), qPrintable(w));
}

// "Изменить время" and "Профиль" with a controller whose profile is a letter.
void TstPeerRoad::clockAndLetterProfile()
{
    const vaxtest::ExpectBoxes boxes {{"Дата и время успешно установлены!"}};
    Peer peer({"--profile", "B"});
    QVERIFY(peer.ok);
    QTemporaryDir protocolDir;
    ProgramAt(peer, protocolDir);

    bool shownController = false;
    DialogScript clock(program().CorrectTimeForm, {[&] {
        shownController = program().CorrectTimeForm->HourEdit->text() == "12" && program().CorrectTimeForm->MinuteEdit->text() == "30"
            && program().CorrectTimeForm->MonthComboBox->currentIndex() == 11;
        program().CorrectTimeForm->HourEdit->setText("8");
        program().CorrectTimeForm->MinuteEdit->setText("5");
        program().CorrectTimeForm->OkBitBtn->click();
    }});
    RunMenu(program().N3CorrectTime);
    ClosePort(session());
    QVERIFY(shownController);
    QVERIFY2(peer.requests().contains("\\\\\\RT=8:5:0"), qPrintable(peer.requests().join('\n')));
    QVERIFY2(peer.requests().contains("\\\\\\RD=14.12.2026"), qPrintable(peer.requests().join('\n')));
    QCOMPARE(Texts(), QStringList({"Дата и время успешно установлены!"}));

    MessageService::clearHistory();
    QString label;
    DialogScript profile(program().ProfileForm, {[&] {
        label = program().ProfileForm->ProfileLabel->isVisibleTo(program().ProfileForm) ? program().ProfileForm->ProfileLabel->text() : QString();
        program().ProfileForm->PPEdit->setText("  c");
        program().ProfileForm->BitBtn1->click();
    }});
    RunMenu(program().N4_ProfileItem);
    ClosePort(session());
    QCOMPARE(label, QString("Профиль: буквенный, B"));
    QCOMPARE(peer.requests().last(), QString("\\\\\\P.Pc"));
    QCOMPARE(peer.held("P", "P"), QString("c"));
    QVERIFY2(Texts().isEmpty(), qPrintable(Texts().join('\n')));
}

// A configuration file saved from the peer's settings, loaded again and
// written with "Записать всё": the peer gets every value back, nothing
// is read back (the settings came from a file).
void TstPeerRoad::fileWrittenToThePeer()
{
    Peer peer({"--reverse"});
    QVERIFY(peer.ok);
    QTemporaryDir protocolDir;
    ProgramAt(peer, protocolDir);
    const QString file = protocolDir.filePath("peer.vcfg");
    SaveDeviceToFile(file);
    QVERIFY(QFileInfo::exists(file));

    // Another controller's values on the peer, then the file written to it.
    Peer other({"--blanks"});
    QVERIFY(other.ok);
    ProgramAt(other, protocolDir);
    MessageService::clearHistory();
    QCOMPARE(WriteFileToDevice(file), 2);
    QCOMPARE(Texts(), QStringList({"Версия: 3.7.1; Номер устройства = 4567.", "Записать параметры в устройство?"}));
    QStringList reads;
    for (const QString& r : other.requests())
        if (r.startsWith("\\\\\\\\\\"))
            reads << r;
    // The probe (with the identification), and group MU's read-back, which
    // follows every write of it.
    QCOMPARE(reads, QStringList({"\\\\\\\\\\SC.L", "\\\\\\\\\\PZA=999", "\\\\\\\\\\MDE", "\\\\\\\\\\0",
                                 "\\\\\\\\\\MU.SRIDG"}));
    QCOMPARE(other.held("CO", "D"), QString("852.25"));
    QCOMPARE(other.held("MC3", "P"), QString("0.0050"));
}

// The value written is the value typed, on a controller holding CHH = 60
// and a portion of four decimals: 60.5 typed is refused with CHH's range
// text and nothing is written; 30 typed is written, then 30.4; a portion
// typed equal to its bound reaches the peer as the bound at its precision.
void TstPeerRoad::typedValuesReachThePeer()
{
    const vaxtest::ExpectBoxes boxes(ReadingAndWritingBoxes());
    Peer peer({"--set", "CH.H=60", "--set", "MC1.P=0.0050"});
    QVERIFY(peer.ok);
    QTemporaryDir protocolDir;
    ProgramAt(peer, protocolDir);
    QString refused;
    qsizetype before = 0, afterRefusal = 0;
    DialogScript script(&form(), {
        [&] {
            before = peer.requests().size();
            Enter("CHH", "60.5");
            Press(form().SaveOnlyChangesBitBtn);
            refused = form().ErrorLabel->isVisible() ? form().ErrorLabel->text() : QString();
            afterRefusal = peer.requests().size();
            Enter("CHH", "30");
            Enter("MCP1", "0.0001");
            form().SaveOnlyChangesBitBtn->click();
        },
        [&] {
            Enter("CHH", "30.4");
            form().SaveOnlyChangesBitBtn->click();
        },
        [&] { form().reject(); },
    });
    RunMenu(program().ReadSettingsMenuItem);
    ClosePort(session());
    QCOMPARE(script.shown, 3);
    QCOMPARE(refused, QStringLiteral("Запись не выполнена! Значение параметра \"Температура отключения\" в пункте "
                                     "\"Параметры подогревателя\" должно быть в диапазоне [0-60] град.Цельсия!"));
    QCOMPARE(afterRefusal, before);
    const QStringList writes = peer.requests().mid(before);
    QVERIFY2(writes.contains("\\\\\\MC.C=1P=0.000101"), qPrintable(writes.join('\n')));
    QVERIFY2(writes.contains("\\\\\\CH.H=30.0") && writes.contains("\\\\\\CH.H=30.4"), qPrintable(writes.join('\n')));
    QCOMPARE(peer.held("CH", "H"), QString("30.4"));
    QCOMPARE(peer.held("MC1", "P"), QString("0.0001"));
    QCOMPARE(Texts().filter(QStringLiteral("Не удалось")), QStringList());
}

// A peer that refuses every write of CHH (its reply shows its 30): 31 typed
// and "Записать изменения" show CHH's write-differs text and the form then
// shows 30; CHL 20.4 over 20 and a portion typed equal to its bound 1 (which
// the peer takes only above the bound as a 32-bit float) pass without a box.
void TstPeerRoad::refusedChangeOnThePeer()
{
    Peer peer({"--reject", "CH.H", "--set", "CH.H=30", "--set", "CH.L=20", "--set", "MC1.P=5"});
    QVERIFY(peer.ok);
    QTemporaryDir protocolDir;
    ProgramAt(peer, protocolDir);
    qsizetype before = 0;
    QString chhShown;
    DialogScript script(&form(), {
        [&] {
            before = peer.requests().size();
            Enter("CHH", "31");
            Enter("CHL", "20.4");
            Enter("MCP1", "1");
            form().SaveOnlyChangesBitBtn->click();
        },
        [&] {
            chhShown = FindEditByName("CHH", &form())->text();
            form().reject();
        },
    });
    MessageService::clearHistory();
    vaxtest::ExpectBoxes boxes(ReadingAndWritingBoxes());
    boxes.add({"Не удалось изменить параметр \"Температура отключения\" в пункте \"Параметры подогревателя\"!"});
    RunMenu(program().ReadSettingsMenuItem);
    ClosePort(session());
    QCOMPARE(script.shown, 2);
    const QStringList writes = peer.requests().mid(before);
    QVERIFY2(writes.contains("\\\\\\CH.H=31.0L=20.4") && writes.contains("\\\\\\MC.C=1P=1.01"),
             qPrintable(writes.join('\n')));
    QCOMPARE(chhShown, QString("30"));
    QCOMPARE(peer.held("CH", "H"), QString("30"));
    QCOMPARE(peer.held("CH", "L"), QString("20.4"));
    QCOMPARE(peer.held("MC1", "P"), QString("1.01"));
    QCOMPARE(Texts().filter(QStringLiteral("Не удалось")),
             QStringList {QStringLiteral("Не удалось изменить параметр \"Температура отключения\" в пункте "
                                         "\"Параметры подогревателя\"!")});
}

// A configuration file saved from a peer that holds MPQ = 0 gives another
// peer an MPQ of 0 with "Записать всё".
void TstPeerRoad::zeroOutletPulseThroughAFile()
{
    Peer peer({"--set", "MP.Q=0"});
    QVERIFY(peer.ok);
    QTemporaryDir protocolDir;
    ProgramAt(peer, protocolDir);
    const QString file = protocolDir.filePath("zero.vcfg");
    SaveDeviceToFile(file);
    QVERIFY(ReadFile(file).contains("\r\n\\\\\\MPQ=0\r\n"));

    Peer other({});
    QVERIFY(other.ok);
    QCOMPARE(other.held("MP", "Q"), QString("120"));
    ProgramAt(other, protocolDir);
    QCOMPARE(WriteFileToDevice(file), 2);
    QCOMPARE(other.held("MP", "Q"), QString("0"));
}

// A peer that cuts what it keeps with fewer decimals instead of rounding it,
// and refuses every write of CHH (its reply shows its 30): the cut values
// pass without a box (12.39 kept as 12.3), CHH's 30.9 shows its
// write-differs text, and nothing is left to write afterwards.
void TstPeerRoad::truncatingPeer()
{
    Peer peer({"--truncate", "--reject", "CH.H", "--set", "CH.H=30"});
    QVERIFY(peer.ok);
    QTemporaryDir protocolDir;
    ProgramAt(peer, protocolDir);
    const std::pair<const char*, const char*> typed[] = {
        {"COI", "12.39"}, {"COD", "860.509"}, {"SIL", "-0.36"}, {"MPD", "7.59"},
        {"MCP1", "0.00757"}, {"MCX1", "2.509"}, {"CHH", "30.9"},
    };
    qsizetype before = 0, afterWrite = 0;
    QString chhShown;
    DialogScript script(&form(), {
        [&] {
            before = peer.requests().size();
            for (const auto& [name, entry] : typed)
                Enter(QString::fromLatin1(name), QString::fromLatin1(entry));
            form().SaveOnlyChangesBitBtn->click();
        },
        [&] {
            chhShown = FindEditByName("CHH", &form())->text();
            afterWrite = peer.requests().size();
            form().SaveOnlyChangesBitBtn->click();   // nothing changed
        },
        [&] { form().reject(); },
    });
    const QString differs = QStringLiteral("Не удалось изменить параметр \"Температура отключения\" в пункте "
                                           "\"Параметры подогревателя\"!");
    MessageService::clearHistory();
    vaxtest::ExpectBoxes boxes(ReadingAndWritingBoxes());
    boxes.add({differs});
    RunMenu(program().ReadSettingsMenuItem);
    ClosePort(session());
    QCOMPARE(script.shown, 3);
    const QStringList writes = peer.requests().mid(before, afterWrite - before);
    QVERIFY2(writes.contains("\\\\\\SI.L=-0.36") && writes.contains("\\\\\\CH.H=30.9"),
             qPrintable(writes.join('\n')));
    const std::pair<const char*, const char*> held[] = {
        {"CO.I", "12.3"}, {"CO.D", "860.50"}, {"SI.L", "-0.3"}, {"MP.D", "7.5"},
        {"MC1.P", "0.0075"}, {"MC1.X", "2.50"}, {"CH.H", "30"},
    };
    for (const auto& [key, value] : held) {
        const QStringList gf = QString::fromLatin1(key).split(u'.');
        QCOMPARE(peer.held(qPrintable(gf[0]), qPrintable(gf[1])), QString::fromLatin1(value));
    }
    QCOMPARE(chhShown, QString("30"));
    QCOMPARE(Texts().filter(QStringLiteral("Не удалось")), QStringList {differs});
    QStringList left;
    for (const QString& r : peer.requests().mid(afterWrite))
        if (r.startsWith("\\\\\\") && !r.startsWith("\\\\\\\\\\"))
            left << r;
    QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
}

QTEST_MAIN(TstPeerRoad)
#include "tst_peerroad.moc"
