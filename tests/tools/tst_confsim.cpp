// The simulated text-protocol controller: reply forms, value store, faults.
#include "confsim.h"
#include "cp1251.h"

#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
// R5 leads each read request and W3 each write in these tests; the reply echoes the request with
// its prefix.
const QByteArray R5 = "\\\\\\\\\\";
const QByteArray W3 = "\\\\\\";
// The terminal sequences that hide and show the cursor; a reply lies between them.
const QByteArray HIDE = "\x1b[?25l";
const QByteArray SHOW = "\x1b[?25h";

// Builds the expected reply: echo, CR LF, hide sequence, an empty line, the group line, one line
// per field, then the show sequence with no CR LF after it. E.g. framed(R5 + "MDE", "MD", {"E=1"})
// ends "\r\n\r\nMD\r\nE=1\r\n" plus SHOW.
QByteArray framed(const QByteArray& echo, const QByteArray& group, const QList<QByteArray>& lines)
{
    QByteArray out = echo + "\r\n" + HIDE + "\r\n\r\n" + group + "\r\n";
    for (const auto& l : lines)
        out += l + "\r\n";
    return out + SHOW;
}

// The program's side of the line.
struct Port {
    // Stays -1 when the open fails; the test checks it before sending.
    int fd = -1;
    explicit Port(const QString& path)
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal; O_NONBLOCK
        // keeps read() from blocking, and collect() waits with poll() instead.
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t {};
        // Raw mode stops the line discipline from echoing, translating CR or buffering by line, so
        // replies compare byte for byte.
        if (fd >= 0 && ::tcgetattr(fd, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(fd, TCSANOW, &t);
        }
    }
    ~Port()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A short or failed write fails the test through QCOMPARE.
    void send(const QByteArray& b) { QCOMPARE(::write(fd, b.constData(), size_t(b.size())), ssize_t(b.size())); }
    // Everything that arrives until `quietMs` pass without a byte.
    QByteArray collect(int quietMs)
    {
        QByteArray out;
        for (;;) {
            pollfd p {fd, POLLIN, 0};
            // poll() returns 0 on the quiet time and -1 on error; both end the reply. A first byte
            // later than quietMs gives an empty result.
            if (::poll(&p, 1, quietMs) <= 0)
                return out;
            char buf[512];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // End of file or a read error also ends the reply with what has arrived.
            if (n <= 0)
                return out;
            out.append(buf, int(n));
        }
    }
};
} // namespace

// QTest runs the private slots in declaration order; each xxx_data slot feeds the rows of the slot
// named xxx.
class TstConfSim : public QObject {
    Q_OBJECT
private slots:
    void replyForms_data();
    void replyForms();
    void storeRejectClampOmit();
    void roundedOrCut_data();
    void roundedOrCut();
    void pulseMeterChannelAndDosingAnnotations();
    void overThePtyWithFaultsAndLog();
};

// Each row pairs a request, without its CR, with the exact reply bytes.
void TstConfSim::replyForms_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("read group") << R5 + "C.BS" << framed(R5 + "C.BS", "C", {"B=1", "S=1"});
    QTest::newRow("read instance") << R5 + "MF3.AP" << framed(R5 + "MF3.AP", "MF3", {"A=3", "P=5"});
    QTest::newRow("read sensor letter") << R5 + "MHT.TS" << framed(R5 + "MHT.TS", "MHT", {"T=1000", "S=5000"});
    // Without a point the group is still split from the field letter: "MDE" answers as group "MD",
    // field E.
    QTest::newRow("read without point") << R5 + "MDE" << framed(R5 + "MDE", "MD", {"E=1"});
    // The day keeps its sign even at zero ("-0").
    QTest::newRow("summer rule") << R5 + "RS.MDTN" << framed(R5 + "RS.MDTN", "RS", {"M=3", "D=-0", "T=2", "N=3"});
    QTest::newRow("write group") << W3 + "MM.D=1.250I=-3" << framed(W3 + "MM.D=1.250I=-3", "MM", {"D=1.250", "I=-3"});
    // The odorization rates keep the controller's precision.
    QTest::newRow("write fixed point") << W3 + "CO.D=1.250I=-3" << framed(W3 + "CO.D=1.250I=-3", "CO", {"D=1.25", "I=-3.0"});
    // Settings groups answer in-range values nobody set; a partial answer for
    // a group the controller lacks is tested below.
    QTest::newRow("settings defaults") << R5 + "SS.HL" << framed(R5 + "SS.HL", "SS", {"H=2000", "L=200"});
    // Here the group is "R" and the whole time string is the value of T.
    QTest::newRow("write clock") << W3 + "RT=12:3:4" << framed(W3 + "RT=12:3:4", "R", {"T=12:3:4"});
    QTest::newRow("write signed day") << W3 + "RW.M=10D=+2T=3N=2"
                                      << framed(W3 + "RW.M=10D=+2T=3N=2", "RW", {"M=10", "D=+2", "T=3", "N=2"});
    QTest::newRow("profile letter") << W3 + "P.Pb" << framed(W3 + "P.Pb", "P", {"P=b"});
    QTest::newRow("identification")
        << R5 + "0"
        << framed(R5 + "0", "0",
                  {toCp1251(QStringLiteral("Одоризатор. Версия прошивки: 2.1*")),
                   toCp1251(QStringLiteral("№ контроллера: 0123*"))});
    // An out-of-range input number is answered by a controller text line in place of a field.
    QTest::newRow("input query")
        << R5 + "PZA=999"
        << framed(R5 + "PZA=999", "PZ",
                  {toCp1251(QStringLiteral("A=999 - ошибка! Номер входа должен быть 15 или меньше"))});
    // A line without a known prefix gets no reply at all.
    QTest::newRow("not a request") << QByteArray("hello") << QByteArray();
}

void TstConfSim::replyForms()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    // A fresh simulator per row, so values written in one row never show in another.
    confsim::ConfSim sim;
    QCOMPARE(sim.buildReply(request), reply);
}

// A pulse meter is written under the group "MC" with its channel field and
// read back as "MCn"; a disconnected dosing output answers with its
// annotation line, in a read reply and after a write of -1.
void TstConfSim::pulseMeterChannelAndDosingAnnotations()
{
    confsim::ConfSim sim;
    // The channel field C=2 selects the instance: the values are stored under "MC2" and none under
    // "MC".
    QCOMPARE(sim.buildReply(W3 + "MC.C=2S=40N=3"), framed(W3 + "MC.C=2S=40N=3", "MC", {"C=2", "S=40", "N=3"}));
    QCOMPARE(sim.value("MC2", u'S'), QStringLiteral("40"));
    QVERIFY(!sim.hasValue("MC", u'S'));
    QCOMPARE(sim.buildReply(R5 + "MC2.SN"), framed(R5 + "MC2.SN", "MC2", {"S=40", "N=3"}));
    // omitField only drops N from the reply; the write is still stored.
    sim.omitField("MC", u'N');
    QCOMPARE(sim.buildReply(W3 + "MC.C=2N=4"), framed(W3 + "MC.C=2N=4", "MC", {"C=2"}));
    QCOMPARE(sim.value("MC2", u'N'), QStringLiteral("4"));
    // The portion is held as written and shown with the meter's decimals; one
    // not above the meter's lower bound as a 32-bit float is refused, and
    // the reply shows the old one.
    sim.setValue("MC2", u'P', "0.0050");
    // 0.0001 is refused, so the reply shows the held 0.0050; 0.00010001 is accepted and shown as
    // 0.0001, while exactValue keeps every digit written.
    QCOMPARE(sim.buildReply(W3 + "MC.C=2P=0.0001"), framed(W3 + "MC.C=2P=0.0001", "MC", {"C=2", "P=0.0050"}));
    QCOMPARE(sim.buildReply(W3 + "MC.C=2P=0.00010001"), framed(W3 + "MC.C=2P=0.00010001", "MC", {"C=2", "P=0.0001"}));
    QCOMPARE(sim.value("MC2", u'P'), QStringLiteral("0.0001"));
    QCOMPARE(sim.exactValue("MC2", u'P'), QStringLiteral("0.00010001"));
    sim.setValue("MC3", u'P', "5");
    // 1.000000001 becomes exactly 1.0f and is refused (the old 5 shows); 1.0000001 becomes the
    // next float above 1 and is accepted, shown as "1".
    QCOMPARE(sim.buildReply(W3 + "MC.C=3P=1.000000001"), framed(W3 + "MC.C=3P=1.000000001", "MC", {"C=3", "P=5"}));
    QCOMPARE(sim.buildReply(W3 + "MC.C=3P=1.0000001"), framed(W3 + "MC.C=3P=1.0000001", "MC", {"C=3", "P=1"}));
    QCOMPARE(sim.exactValue("MC2", u'S'), QStringLiteral("40"));
    // setValue sets the exact value as well.
    sim.setValue("MC2", u'P', "2.5");
    QCOMPARE(sim.exactValue("MC2", u'P'), QStringLiteral("2.5"));

    // Writing D=-1 puts the annotation line in D's place; the other fields keep their order.
    QCOMPARE(sim.buildReply(W3 + "PD.D=-1F=3"),
             framed(W3 + "PD.D=-1F=3", "PD", {toCp1251(QStringLiteral("#Дозатор: Отключен")), "F=3"}));
    // In a read each disconnected field gets its own annotation, in the field's place.
    sim.setValue("PD", u'G', "-1");
    QCOMPARE(sim.buildReply(R5 + "PD.DFG"),
             framed(R5 + "PD.DFG", "PD",
                    {toCp1251(QStringLiteral("#Дозатор: Выход отключен")), "F=3",
                     toCp1251(QStringLiteral("#Запорный клапан дозатора: Дискретный выход отключен"))}));
    sim.setValue("PD", u'F', "-1");
    // The same F=-1 is annotated differently when read and when written.
    QVERIFY(sim.buildReply(R5 + "PD.F").contains(toCp1251(QStringLiteral("#Наполнение: Выход отключен"))));
    QVERIFY(sim.buildReply(W3 + "PD.F=-1").contains(toCp1251(QStringLiteral("#Наполнение: Отключено"))));
}

void TstConfSim::storeRejectClampOmit()
{
    confsim::ConfSim sim;
    sim.setValue("SC", u'D', "1");
    sim.setValue("SC", u'L', "7");
    // D refuses the write and keeps 1, V=250.5 is clamped to 100 and stored as "100.0", X is
    // stored but left out of replies, L is stored as sent.
    sim.rejectWrites("SC", u'D');
    sim.clampWrites("SC", u'V', 0, 100);
    sim.omitField("SC", u'X');
    QCOMPARE(sim.buildReply(W3 + "SC.D=5V=250.5X=3L=9"),
             framed(W3 + "SC.D=5V=250.5X=3L=9", "SC", {"D=1", "V=100.0", "L=9"}));
    QCOMPARE(sim.value("SC", u'V'), QStringLiteral("100.0"));
    QCOMPARE(sim.value("SC", u'X'), QStringLiteral("3"));
    QCOMPARE(sim.buildReply(R5 + "SC.DVXL"), framed(R5 + "SC.DVXL", "SC", {"D=1", "V=100.0", "L=9"}));
    // A field held with fixed decimals rounds what it is sent.
    sim.holdWithDecimals("CH", u'L', 0);
    QCOMPARE(sim.buildReply(W3 + "CH.L=20.6"), framed(W3 + "CH.L=20.6", "CH", {"L=21"}));
    sim.holdWithDecimals("CH", u'L', -1);
    QCOMPARE(sim.buildReply(W3 + "CH.L=20.6"), framed(W3 + "CH.L=20.6", "CH", {"L=20.6"}));
    // A refused write: not stored, the field left out, the controller's line
    // instead; a partial answer: the group less its last letter, no fields.
    sim.refuseWrites("MP", u'H', QStringLiteral("Аварийное давление вне диапазона"));
    QCOMPARE(sim.buildReply(W3 + "MPL=5H=9"),
             framed(W3 + "MPL=5H=9", "MP", {"L=5", toCp1251(QStringLiteral("Аварийное давление вне диапазона"))}));
    QCOMPARE(sim.value("MP", u'H'), QStringLiteral("1000"));
    // The reply marker is the group less its last letter ("M"), with no fields.
    sim.setPartialReply("ML");
    QCOMPARE(sim.buildReply(R5 + "ML.PI"), framed(R5 + "ML.PI", "M", {}));
    // Garbage and many decimals are just values.
    sim.setValue("CO", u'D', "1.123456789012");
    sim.setValue("CO", u'I', "abc");
    QCOMPARE(sim.buildReply(R5 + "CO.DI"), framed(R5 + "CO.DI", "CO", {"D=1.123456789012", "I=abc"}));
    // Faults that shape the reply.
    confsim::Faults f;
    // No echo leaves a bare CR LF, no hide sequence leaves the two CR LF of the empty line, then
    // the marker "M": "\r\n" + "\r\n\r\n" + "M\r\n" + "E=1\r\n" + SHOW.
    f.noEcho = true;
    f.noHideCursor = true;
    f.markerOverride = "M";
    sim.setFaults(f);
    QCOMPARE(sim.buildReply(R5 + "MDE"), QByteArray("\r\n\r\n\r\nM\r\nE=1\r\n") + SHOW);
    f = {};
    // Padded to exactly 1700 bytes with the show sequence still last, so the padding goes before
    // it.
    f.padReplyTo = 1700;
    sim.setFaults(f);
    const QByteArray big = sim.buildReply(R5 + "MDE");
    QCOMPARE(big.size(), 1700);
    QVERIFY(big.endsWith(SHOW));
}

// What a value written with more decimals than the controller keeps becomes:
// rounded to them, or cut to them (toward zero) with cutDecimals().
void TstConfSim::roundedOrCut_data()
{
    QTest::addColumn<QString>("group");      // as read ("MC2")
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("held");
    QTest::addColumn<int>("decimals");       // held with fixed decimals; -1: as the group keeps them
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("rounded");
    QTest::addColumn<QString>("cut");
    // Cutting goes toward zero: -1.16 with one decimal rounds to -1.2 and cuts to -1.1; "3" with
    // two decimals is "3.00" either way.
    QTest::newRow("fixed, none") << "CH" << "L" << "20" << 0 << QByteArray("CH.L=20.6") << "21" << "20";
    QTest::newRow("fixed, one") << "SI" << "L" << "0.5" << 1 << QByteArray("SI.L=12.39") << "12.4" << "12.3";
    QTest::newRow("fixed, negative") << "SI" << "L" << "0.5" << 1 << QByteArray("SI.L=-1.16") << "-1.2" << "-1.1";
    QTest::newRow("fixed, already short") << "SI" << "L" << "0.5" << 2 << QByteArray("SI.L=3") << "3.00" << "3.00";
    QTest::newRow("odorization rate") << "CO" << "I" << "12.5" << -1 << QByteArray("CO.I=12.39") << "12.4" << "12.3";
    QTest::newRow("meter portion") << "MC2" << "P" << "0.0050" << -1 << QByteArray("MC.C=2P=0.00757") << "0.0076"
                                   << "0.0075";
    QTest::newRow("meter flow") << "MC2" << "X" << "1.50" << -1 << QByteArray("MC.C=2X=2.509") << "2.51" << "2.50";
}

void TstConfSim::roundedOrCut()
{
    QFETCH(QString, group);
    QFETCH(QString, field);
    QFETCH(QString, held);
    QFETCH(int, decimals);
    QFETCH(QByteArray, request);
    QFETCH(QString, rounded);
    QFETCH(QString, cut);
    // Every row runs twice on fresh simulators, rounding and then cutting.
    for (const bool cuts : {false, true}) {
        confsim::ConfSim sim;
        // The field column holds one letter; field[0] is it.
        sim.setValue(group, field[0], held);
        if (decimals >= 0)
            sim.holdWithDecimals(group, field[0], decimals);
        sim.cutDecimals(cuts);
        // Matches the whole reply line, e.g. "L=21\r\n", so a longer value ("L=21.0") does not
        // pass.
        QVERIFY(sim.buildReply(W3 + request).contains(QString(field + u'=' + (cuts ? cut : rounded)).toLatin1() + "\r\n"));
        QCOMPARE(sim.value(group, field[0]), cuts ? cut : rounded);
    }
}

void TstConfSim::overThePtyWithFaultsAndLog()
{
    confsim::ConfSim sim;
    QVERIFY(sim.start());
    Port port(sim.devicePath());
    QVERIFY(port.fd >= 0);
    confsim::Faults f;
    // The second request (counting from 1) gets no reply; every reply gets "zz" after it; a 150 ms
    // delay before the first byte stays below collect's 400 ms of quiet.
    f.failRequests = {2};
    f.trailing = "zz";
    f.firstByteDelayMs = 150;
    sim.setFaults(f);

    // The CR ends the request on the line and is not part of the echo.
    port.send(R5 + "C.B\r");
    const QByteArray first = port.collect(400);
    QCOMPARE(first, framed(R5 + "C.B", "C", {"B=1"}) + "zz");
    port.send(R5 + "C.S\r");
    QCOMPARE(port.collect(400), QByteArray());     // the second request fails
    port.send(W3 + "C.B=4\r");
    QCOMPARE(port.collect(400), framed(W3 + "C.B=4", "C", {"B=4"}) + "zz");

    // The failed request is logged too, so three entries, with strictly increasing arrival times.
    QVERIFY(sim.waitForRequests(3, 1000));
    const auto log = sim.log();
    QCOMPARE(int(log.size()), 3);
    QCOMPARE(log[0].request, R5 + "C.B");
    QCOMPARE(log[1].request, R5 + "C.S");
    QVERIFY(log[0].arrival < log[1].arrival && log[1].arrival < log[2].arrival);
    // The write after the failed request is still stored.
    QCOMPARE(sim.value("C", u'B'), QStringLiteral("4"));
}

QTEST_MAIN(TstConfSim)
#include "tst_confsim.moc"
