// Two sessions side by side, without a window: each with its own link to its
// own controller, its own items, pending writes and flags. A read, a change,
// a write and a configuration file of one never show in the other. (The
// sessions' items are values alone: the exchange, the groups and the file
// work without the windows' library.)
#include "allparams.h"
#include "boxcheck.h"
#include "confsim.h"
#include "configfile.h"
#include "ident.h"
#include "items.h"
#include "session.h"
#include "transport.h"
#include "usergate.h"
#include "workflows.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace conf;

namespace {

// Answers every box the test expects at once and keeps its text; a box
// it does not expect fails the test as in a window (boxcheck.h).
class RecordingGate : public UserGate {
public:
    QStringList texts;
    BoxAnswer Ask(const BoxRequest& box) override
    {
        texts << box.text;
        vaxtest::ShownBox shown;
        shown.source = box.source;
        shown.title = box.title;
        shown.text = box.text;
        shown.kind = box.kind == BoxKind::Error     ? QStringLiteral("error box")
                     : box.kind == BoxKind::Warning ? QStringLiteral("warning box")
                     : box.kind == BoxKind::Info    ? QStringLiteral("information box")
                     : box.kind == BoxKind::Question ? QStringLiteral("question")
                                                     : QStringLiteral("plain box");
        vaxtest::checkBox(shown);
        return box.buttons == BoxButtons::YesNo ? BoxAnswer::Yes : BoxAnswer::Ok;
    }
    void Progress(ExchangeStep, int, bool) override {}
    QString ChooseFile(FileChoice, const QString&) override { return {}; }
};

// A session on port COM<n>, which names the simulator's device.
struct Side {
    confsim::ConfSim sim;
    RecordingGate gate;
    Session s;
    bool ok = true;

    Side(int port, const QString& number)
    {
        ok = sim.start();
        sim.setIdentification(QStringLiteral("2.1"), number);
        qputenv(QByteArray("COM") + QByteArray::number(port), QFile::encodeName(sim.devicePath()));
        s.gate = &gate;
        s.link.ComPorts = {0, port};
        s.link.ComPortIndex = 1;
        s.program.DoCheck = 0;   // the simulator's defaults put several signals on one channel
        s.exchange.timing.firstByteMs = 300;
        s.exchange.timing.gapMs = 100;
        s.exchange.timing.failPauseMs = 0;
        RegisterBuiltGroups(s);
    }
    ~Side() { sim.stop(); }

    bool readAll()
    {
        s.values.SettingsFromFile = false;
        const bool read = ReadSettingsFromDevice(s);
        ClosePort(s);
        return read;
    }
    ItemInt* integer(const char* name) { return s.Params().Get<ItemInt>(name); }
    QList<QByteArray> writes() const
    {
        QList<QByteArray> out;
        for (const auto& e : sim.log()) {
            if (e.request.startsWith("\\\\\\") && !e.request.startsWith("\\\\\\\\\\"))
                out << e.request;
        }
        return out;
    }
};

} // namespace

class TstTwoSessions : public QObject {
    Q_OBJECT
private slots:
    void sessionsDoNotMeet();
    void sessionOwnsItsPort();
};

void TstTwoSessions::sessionsDoNotMeet()
{
    const vaxtest::ExpectBoxes expected {{"Версия: 2.1; Номер устройства = "}, {"Дата: "}};
    Side a(1, QStringLiteral("1111"));
    Side b(2, QStringLiteral("2222"));
    QVERIFY(a.ok && b.ok);
    a.sim.setValue(QStringLiteral("SS"), u'H', QStringLiteral("700"));
    b.sim.setValue(QStringLiteral("SS"), u'H', QStringLiteral("900"));

    // Each reads its own controller into its own items.
    QVERIFY(a.readAll());
    QVERIFY(b.readAll());
    QCOMPARE(a.s.link.ControllerNumber, QStringLiteral("1111"));
    QCOMPARE(b.s.link.ControllerNumber, QStringLiteral("2222"));
    QVERIFY(&a.s.Params() != &b.s.Params());
    QCOMPARE(a.integer("SSH")->value, 700);
    QCOMPARE(b.integer("SSH")->value, 900);
    QCOMPARE(&a.integer("SSH")->session(), &a.s);
    // Only the identification's and the clock's boxes, each in its own gate.
    QCOMPARE(a.gate.texts.size(), 2);
    QVERIFY(a.gate.texts.first().contains(QStringLiteral("1111")));
    QCOMPARE(b.gate.texts.size(), 2);
    QVERIFY(b.gate.texts.first().contains(QStringLiteral("2222")));

    // A change written by one session reaches its controller only.
    a.integer("SSH")->value = 650;
    SetWriteChangesMode(a.s);
    const int bRequests = b.sim.requestCount();
    QVERIFY(ValidateAllGroups(a.s));
    QCOMPARE(a.s.write.pendingWrites["SS"].command, std::string("\\\\\\SS.H=650\r"));
    QVERIFY(b.s.write.pendingWrites["SS"].command.empty());
    QVERIFY(WriteAllGroups(a.s));
    ClosePort(a.s);
    QCOMPARE(a.writes(), QList<QByteArray> {"\\\\\\SS.H=650"});
    QCOMPARE(a.sim.value(QStringLiteral("SS"), u'H'), QStringLiteral("650"));
    QCOMPARE(b.sim.requestCount(), bRequests);
    QCOMPARE(b.sim.value(QStringLiteral("SS"), u'H'), QStringLiteral("900"));
    QCOMPARE(b.integer("SSH")->value, 900);
    QVERIFY(!IsPortOpen(b.s));

    // Their configuration files carry their own controllers.
    QTemporaryDir dir;
    const QString fa = dir.filePath(QStringLiteral("a.vcfg"));
    const QString fb = dir.filePath(QStringLiteral("b.vcfg"));
    SaveConfigurationFile(a.s, fa);
    SaveConfigurationFile(b.s, fb);
    const QStringList la = ConfigurationFileLines(a.s);
    const QStringList lb = ConfigurationFileLines(b.s);
    QCOMPARE(la.size(), 229);
    QCOMPARE(lb.size(), 229);
    QCOMPARE(la.first(), QStringLiteral("# Num=1111"));
    QCOMPARE(lb.first(), QStringLiteral("# Num=2222"));
    QVERIFY(la.contains(QStringLiteral("\\\\\\SSH=650")));
    QVERIFY(lb.contains(QStringLiteral("\\\\\\SSH=900")));

    // A file loaded into one session leaves the other as it was.
    b.s.values.SettingsFromFile = true;
    QVERIFY(LoadSettingsFile(b.s, fa));
    QCOMPARE(b.integer("SSH")->value, 650);
    QCOMPARE(a.integer("SSH")->value, 650);
    QVERIFY(b.integer("SSH")->LoadedFromFile());
    QVERIFY(!a.integer("SSH")->LoadedFromFile());
    QVERIFY(a.integer("SSH")->HasConfirmedValue());
}

// The port a session opens is its own: no one else can open the device
// meanwhile; the port dialog closes it, whether a port was chosen or not, and
// the session closes it as it ends.
void TstTwoSessions::sessionOwnsItsPort()
{
    confsim::ConfSim sim;
    QVERIFY(sim.start());
    const std::string device = QFile::encodeName(sim.devicePath()).toStdString();
    qputenv("COM3", device.c_str());
    // Whether another than the session could open the device now.
    auto deviceFree = [&device] {
        ComHandle h = OpenComDevice(device, 19200, 8, 0, 0, 600, 600, 0, 0);
        if (h)
            CloseComPort(h);
        return h != nullptr;
    };
    RecordingGate gate;
    auto s = std::make_unique<Session>();
    s->gate = &gate;
    s->link.ComPorts = {0, 3};
    auto open = [&] {
        s->link.ComPortIndex = 1;
        return OpenDeviceLink(*s) && IsPortOpen(*s) && !deviceFree();
    };
    auto identified = [&] {
        s->link.DeviceIdentified = s->link.DeviceProbed = true;
        s->link.ControllerNumber = QStringLiteral("0123");
    };

    // The dialog cancelled: the port closes, the choice and what the
    // controller said stay.
    QVERIFY(open());
    identified();
    ChoosePort(*s, std::nullopt);
    QVERIFY(!IsPortOpen(*s) && deviceFree());
    QCOMPARE(s->link.ComPortIndex, 1);
    QVERIFY(s->link.DeviceIdentified && s->link.DeviceProbed);

    // A port chosen: the port closes and the controller is forgotten; a
    // position the list does not have chooses none.
    for (int position : {1, 0, 7, -1}) {
        QVERIFY(open());
        identified();
        ChoosePort(*s, position);
        QVERIFY(!IsPortOpen(*s) && deviceFree());
        QCOMPARE(s->link.ComPortIndex, position == 1 ? 1 : 0);
        QVERIFY(!s->link.DeviceIdentified && !s->link.DeviceProbed && s->link.ControllerNumber.isEmpty());
    }

    // Opening again closes the port first; the session's end closes it.
    QVERIFY(open());
    QVERIFY(open());
    s.reset();
    QVERIFY(deviceFree());
    QVERIFY(gate.texts.isEmpty());
    qunsetenv("COM3");
}

QTEST_GUILESS_MAIN(TstTwoSessions)
#include "tst_twosessions.moc"
