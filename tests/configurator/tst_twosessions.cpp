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
    ~Side()
    {
        ClosePort(s);
        sim.stop();
    }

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

QTEST_GUILESS_MAIN(TstTwoSessions)
#include "tst_twosessions.moc"
