// Every setting on the whole road, with values drawn at random (seeded, so a
// failure repeats): read from one controller, saved as a configuration file,
// loaded into the form and written with "Записать всё" to a controller that
// held other values. Afterwards the second controller holds exactly what the
// first one held, and no message was shown on the way. And a dozen settings
// changed at random on a form read from the controller: "Записать изменения"
// sends exactly those.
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

// The cases of this test class, with their helpers.
class RoundTripCases : public tabmp::TabCases {
public:
    // A value the form accepts for a parameter of a group description.
    // `finer`: a real of fixed decimals may come from the controller with one
    // digit more than the form shows.
    QString drawValue(QRandomGenerator& rnd, const GroupParam& p, const ParamSpec& spec, bool finer = false)
    {
        auto between = [&](double lo, double hi) {
            return lo + std::floor(rnd.bounded(hi - lo + 1.0));
        };
        double lo = p.loFn ? p.loFn(session()) : p.lo;
        double hi = p.hiFn ? p.hiFn(session()) : p.hi;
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
        const int decimals = ownDecimals ? int(rnd.bounded(5)) : spec.b + (finer && rnd.bounded(2) ? 1 : 0);
        if (p.name.rfind("MCP", 0) == 0)
            lo = 1.0;
        const double step = std::pow(10.0, -decimals);
        const double units = std::floor(rnd.bounded((hi - lo) / step + 1.0));
        return QString::number(lo + units * step, 'f', decimals);
    }

    std::vector<Field> drawController(QRandomGenerator& rnd, bool finer = false)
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
                    QString v = drawValue(rnd, p, *spec, finer);
                    if (p.name == "PML" || p.name == "PMC" || p.name == "PMA")
                        v = QString::number(rnd.bounded(201));
                    if (p.name == "MPQ" && v == QLatin1String("0"))
                        v = QStringLiteral("10");
                    out.push_back({SimGroup(d), session().Params().Find(p.name)->FieldLetter(), v});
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
};

class TstRoundTrip : public QObject, public RoundTripCases {
    Q_OBJECT
private slots:
    void init() { beginFlowCase(true); }
    void cleanup() { endFlowCase(); }
    void everySettingThroughAFile_data();
    void everySettingThroughAFile();
    void changesOnly_data() { everySettingThroughAFile_data(); }
    void changesOnly();
};

void TstRoundTrip::everySettingThroughAFile_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u})
        QTest::addRow("seed %u", seed) << seed;
}

void TstRoundTrip::everySettingThroughAFile()
{
    const vaxtest::ExpectBoxes boxes {{"Версия: 2.1; Номер устройства = 0123."}};
    QFETCH(quint32, seed);
    QRandomGenerator rnd(seed);
    Rig rig(*this);
    session().program.DoCheck = 0;   // random assignments clash
    const std::vector<Field> first = drawController(rnd);
    for (const Field& f : first)
        rig.sim.setValue(f.group, f.letter, f.value);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(IdentifyDevice(session()));
    QVERIFY(ProbeDevice(session()));
    QVERIFY(ReadAllGroups(session(), true, std::string()));
    ClosePort(session());
    SetWriteAllMode(session());
    QVERIFY2(ValidateAllGroups(session()), qPrintable(form().ErrorLabel->text()));
    const QString path = rig.dir.filePath(QStringLiteral("every.vcfg"));
    SaveConfigurationFile(session(), path);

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
    session().values.SettingsFromFile = true;
    QVERIFY(LoadSettingsFile(session(), path));
    SetWriteAllMode(session());
    QVERIFY2(ValidateAllGroups(session()), qPrintable(form().ErrorLabel->text()));
    MessageService::clearHistory();
    QVERIFY(WriteAllGroups(session()));
    ClosePort(session());
    session().values.SettingsFromFile = false;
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

// A controller read, a dozen settings changed on the form at random and
// "Записать изменения": exactly those fields are sent, the controller then
// holds the new values and every other setting as before (also a real that
// it holds with a digit more than the form shows).
void TstRoundTrip::changesOnly()
{
    const vaxtest::ExpectBoxes boxes {{"Версия: 2.1; Номер устройства = 0123."}};
    QFETCH(quint32, seed);
    QRandomGenerator rnd(seed);
    Rig rig(*this);
    session().program.DoCheck = 0;
    const std::vector<Field> first = drawController(rnd, true);
    for (const Field& f : first)
        rig.sim.setValue(f.group, f.letter, f.value);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(IdentifyDevice(session()));
    QVERIFY(ProbeDevice(session()));
    QVERIFY(ReadAllGroups(session(), true, std::string()));
    ClosePort(session());

    // Parameters the operator can change on the form (the profile is the
    // dialog's; the summer and winter rules are not items).
    struct Candidate {
        const GroupDef* def;
        const GroupParam* param;
        const ParamSpec* spec;
    };
    std::vector<Candidate> candidates;
    for (const GroupSpec* g : SettingsGroups()) {
        for (const GroupDef& d : g->defs) {
            if (d.readCommand.empty() || g->letters == "P")
                continue;
            for (const GroupParam& p : d.params) {
                if (p.load == LoadOp::Load && g->Param(p.name))
                    candidates.push_back({&d, &p, g->Param(p.name)});
            }
        }
    }
    std::map<std::pair<QString, QChar>, QString> expected;
    for (const Field& f : first)
        expected[{f.group, f.letter}] = f.value;
    std::set<std::pair<QString, QChar>> changed;
    for (int n = 0; n < 12; ++n) {
        const Candidate& c = candidates[rnd.bounded(quint32(candidates.size()))];
        const std::string& name = c.param->name;
        BaseElementItem* item = session().Params().Find(name);
        QString v = drawValue(rnd, *c.param, *c.spec);
        if (name == "PML" || name == "PMC" || name == "PMA")
            v = QString::number(rnd.bounded(201));
        if (name == "MPQ" && v == QLatin1String("0"))
            v = QStringLiteral("10");
        if (auto* f = dynamic_cast<ItemFloat*>(item)) {
            // Typed with the decimals the edit shows.
            v = QString::number(v.toDouble(), 'f', std::max(0, f->decimals));
            if (name.rfind("MCP", 0) == 0 && v.toDouble() < 1.0)
                v = QStringLiteral("1");
        }
        const std::pair<QString, QChar> key {SimGroup(*c.def), item->FieldLetter()};
        if (std::abs(v.toDouble() - expected[key].toDouble()) < 1e-9)
            continue;   // not a change
        Enter(QString::fromStdString(name), v);
        expected[key] = v;
    }
    // A setting changed twice may be back at its first value.
    for (const Field& f : first) {
        if (std::abs(expected[{f.group, f.letter}].toDouble() - f.value.toDouble()) > 1e-9)
            changed.insert({f.group, f.letter});
    }
    SetWriteChangesMode(session());
    QVERIFY2(ValidateAllGroups(session()), qPrintable(form().ErrorLabel->text()));
    MessageService::clearHistory();
    const int before = rig.sim.requestCount();
    QVERIFY(WriteAllGroups(session()));
    ClosePort(session());
    QStringList texts;
    for (const MsgRequest& m : MessageService::history())
        texts << m.text;
    QVERIFY2(texts.isEmpty(), qPrintable(texts.join(" | ")));

    // The fields sent, by the group the controller keeps them under.
    std::set<std::pair<QString, QChar>> sent;
    static const QRegularExpression pair(QStringLiteral("([A-Z])=(-?[0-9.]+)"));
    for (const QByteArray& r : rig.requests(before)) {
        if (!r.startsWith(kWrite) || r.startsWith(kRead))
            continue;
        for (const GroupSpec* g : SettingsGroups()) {
            for (const GroupDef& d : g->defs) {
                if (d.writePrefix.empty() || !r.startsWith(QByteArray::fromStdString(d.writePrefix)))
                    continue;
                const GroupDef* reader = d.readCommand.empty() ? &g->Def(d.readBackId) : &d;
                const QString body = QString::fromLatin1(r.mid(qsizetype(d.writePrefix.size())));
                for (auto it = pair.globalMatch(body); it.hasNext();)
                    sent.insert({SimGroup(*reader), it.next().captured(1).at(0)});
            }
        }
    }
    QCOMPARE(sent, changed);
    QStringList wrong;
    for (const auto& [key, value] : expected) {
        if (key.first == QLatin1String("P"))
            continue;
        const QString got = rig.sim.value(key.first, key.second);
        if (!sameValue({key.first, key.second, value}, got))
            wrong << QStringLiteral("%1.%2: %3 -> %4").arg(key.first, QString(key.second), value, got);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ")));
}

QTEST_MAIN(TstRoundTrip)
#include "tst_roundtrip.moc"
