// Every setting on the whole road, with values drawn at random (seeded, so a
// failure repeats): read from one controller, saved as a configuration file,
// loaded into the form and written with "Записать всё" to a controller that
// held other values. Afterwards the second controller holds exactly what the
// first one held, and no message was shown on the way.
#include "tabmprig.h"

#include "configfile.h"
#include "ident.h"

#include <QRandomGenerator>
#include <cmath>

using namespace conf;
using namespace flow;
using namespace tabmp;

namespace {

struct Field {
    QString group;   // as the controller names it ("MF3", "MHT", "PQ")
    QChar letter;
    QString value;   // as the controller answers it
};

// A value the form accepts for a parameter of a group description.
QString drawValue(QRandomGenerator& rnd, const GroupParam& p, const ParamSpec& spec)
{
    auto between = [&](double lo, double hi) {
        return lo + std::floor(rnd.bounded(hi - lo + 1.0));
    };
    double lo = p.loFn ? p.loFn() : p.lo;
    double hi = p.hiFn ? p.hiFn() : p.hi;
    if (!p.hasRange) {
        lo = -1e9;
        hi = 1e9;
    }
    if (spec.kind == KindIntCombobox || spec.kind == KindIntRadiogroup) {
        const int count = int(QString::fromUtf8(spec.items).split(u'|').size());
        lo = std::max(lo, double(spec.b));
        hi = std::min(hi, double(spec.b + count - 1));
        return QString::number(qint64(between(lo, hi)));
    }
    if (spec.kind == KindIntCheckbox)
        return QString::number(rnd.bounded(2));
    lo = std::max(lo, -100000.0);
    hi = std::min(hi, 100000.0);
    if (spec.kind != KindFloat)
        return QString::number(qint64(between(lo, hi)));
    // Reals with the item's decimals (groups CO and MC take the controller's:
    // any from 0 to 4); the portion of a pulse meter stays above every bound.
    const bool ownDecimals = p.afterLoad && (p.name.rfind("CO", 0) == 0 || p.name.rfind("MCP", 0) == 0);
    const int decimals = ownDecimals ? int(rnd.bounded(5)) : spec.b;
    if (p.name.rfind("MCP", 0) == 0)
        lo = 1.0;
    const double step = std::pow(10.0, -decimals);
    const double units = std::floor(rnd.bounded((hi - lo) / step + 1.0));
    return QString::number(lo + units * step, 'f', decimals);
}

std::vector<Field> drawController(QRandomGenerator& rnd)
{
    std::vector<Field> out;
    // The working levels are checked against the tube's upper bound: PMH
    // first, the levels below 200.
    for (const GroupSpec* g : SettingsGroups()) {
        for (const GroupDef& d : g->defs) {
            if (d.readCommand.empty())
                continue;
            for (const GroupParam& p : d.params) {
                if (p.load != LoadOp::Load)
                    continue;
                const ParamSpec* spec = g->Param(p.name);
                if (!spec)
                    continue;
                QString v = drawValue(rnd, p, *spec);
                if (p.name == "PML" || p.name == "PMC" || p.name == "PMA")
                    v = QString::number(rnd.bounded(201));
                if (p.name == "MPQ" && v == QLatin1String("0"))
                    v = QStringLiteral("10");
                out.push_back({SimGroup(d), GetAllParams().Find(p.name)->FieldLetter(), v});
            }
        }
    }
    // Summer and winter rules: a day of the month or a first or last weekday.
    for (const char* group : {"RS", "RW"}) {
        const bool summer = QByteArray(group) == "RS";
        out.push_back({group, u'M', QString::number(summer ? 2 + rnd.bounded(4) : 9 + rnd.bounded(3))});
        const int kind = rnd.bounded(3);
        const QString day = kind == 0 ? QString::number(1 + rnd.bounded(31))
                                      : (kind == 1 ? QStringLiteral("+") : QStringLiteral("-"))
                                            + QString::number(rnd.bounded(7));
        out.push_back({group, u'D', day});
        out.push_back({group, u'T', QString::number(rnd.bounded(24))});
        out.push_back({group, u'N', QString::number(rnd.bounded(24))});
    }
    return out;
}

bool sameValue(const Field& f, const QString& got)
{
    if (f.group == QLatin1String("RS") || f.group == QLatin1String("RW"))
        return got == f.value;
    bool a = false;
    bool b = false;
    const double x = f.value.toDouble(&a);
    const double y = got.toDouble(&b);
    return a && b && std::abs(x - y) < 1e-9;
}

} // namespace

class TstRoundTrip : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Program();
        RegisterBuiltGroups();
    }
    void everySettingThroughAFile_data();
    void everySettingThroughAFile();
};

void TstRoundTrip::everySettingThroughAFile_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u})
        QTest::addRow("seed %u", seed) << seed;
}

void TstRoundTrip::everySettingThroughAFile()
{
    QFETCH(quint32, seed);
    QRandomGenerator rnd(seed);
    Rig rig;
    DoCheck = 0;   // random assignments clash
    const std::vector<Field> first = drawController(rnd);
    for (const Field& f : first)
        rig.sim.setValue(f.group, f.letter, f.value);
    QVERIFY(OpenDeviceLink(Program()));
    QVERIFY(IdentifyDevice(Program()));
    QVERIFY(ProbeDevice(Program()));
    QVERIFY(ReadAllGroups(Program(), true, std::string()));
    ClosePort();
    SetWriteAllMode();
    QVERIFY2(ValidateAllGroups(Program()), qPrintable(RegsInfoForm->ErrorLabel->text()));
    const QString path = rig.dir.filePath(QStringLiteral("every.vcfg"));
    SaveConfigurationFile(Program(), path);

    // The controller now holds other values; the file's go back to it. It
    // keeps its odorization rates and meter values in fixed point: with the
    // numbers of decimals it had (those the file carries).
    const std::vector<Field> second = drawController(rnd);
    for (std::size_t i = 0; i < second.size(); ++i) {
        QString v = second[i].value;
        const int dot = int(first[i].value.indexOf(u'.'));
        if (second[i].group == QLatin1String("CO")
            || (second[i].group.startsWith(QLatin1String("MC"))
                && (second[i].letter == u'P' || second[i].letter == u'X')))
            v = QString::number(v.toDouble(), 'f', dot < 0 ? 0 : int(first[i].value.size()) - dot - 1);
        rig.sim.setValue(second[i].group, second[i].letter, v);
    }
    SettingsFromFile = 1;
    QVERIFY(LoadSettingsFile(Program(), path));
    SetWriteAllMode();
    QVERIFY2(ValidateAllGroups(Program()), qPrintable(RegsInfoForm->ErrorLabel->text()));
    MessageService::clearHistory();
    QVERIFY(WriteAllGroups(Program()));
    ClosePort();
    SettingsFromFile = 0;
    QStringList texts;
    for (const MsgRequest& m : MessageService::history()) {
        if (!m.text.startsWith(QStringLiteral("Версия:")))
            texts << m.text;
    }
    QVERIFY2(texts.isEmpty(), qPrintable(texts.join(" | ")));
    QStringList wrong;
    for (const Field& f : first) {
        // The profile is written by its own dialog only.
        if (f.group == QLatin1String("P"))
            continue;
        const QString got = rig.sim.value(f.group, f.letter);
        if (!sameValue(f, got))
            wrong << QStringLiteral("%1.%2: %3 -> %4").arg(f.group, QString(f.letter), f.value, got);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ")));
}

QTEST_MAIN(TstRoundTrip)
#include "tst_roundtrip.moc"
