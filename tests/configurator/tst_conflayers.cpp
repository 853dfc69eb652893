// The configurator's sources as layers: no unit includes, directly or
// through others, a unit that includes it back; the parsers know neither the
// message helpers nor the items and the engine above them; the engine, the
// registry and the items know no group. (That no window is known below the
// windows is the build's: the library of the exchange and the groups,
// vaxoconfsettings, cannot reach a widget header.)
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

using Graph = QMap<QString, QSet<QString>>;   // unit -> units it includes

QString unitOf(const QString& path) { return QFileInfo(path).completeBaseName(); }

// Every unit's quoted includes of other units of the folder, by file
// (unit.h and unit.cpp) and by unit.
struct Sources {
    QMap<QString, QSet<QString>> byFile;   // "transport.cpp" -> units
    Graph byUnit;
};

Sources readSources()
{
    Sources s;
    QSet<QString> units;
    QStringList files;
    QDirIterator it(QStringLiteral(VAX_CONF_SOURCE_DIR), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next();
        units.insert(unitOf(files.last()));
    }
    const QRegularExpression include(QStringLiteral("^#include \"([^\"]+)\\.h\""),
                                     QRegularExpression::MultilineOption);
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        const QString unit = unitOf(path);
        QSet<QString>& deps = s.byFile[QFileInfo(path).fileName()];
        s.byUnit[unit];
        for (auto m = include.globalMatch(text); m.hasNext();) {
            const QString dep = QFileInfo(m.next().captured(1)).fileName();
            if (dep != unit && units.contains(dep)) {
                deps.insert(dep);
                s.byUnit[unit].insert(dep);
            }
        }
    }
    return s;
}

// A cycle through `from`, as "a -> b -> a", or empty.
QString cycleFrom(const Graph& g, const QString& from)
{
    QStringList path;
    QSet<QString> done;
    std::function<bool(const QString&)> visit = [&](const QString& u) -> bool {
        path << u;
        for (const QString& v : g.value(u)) {
            if (v == from) {
                path << v;
                return true;
            }
            if (!done.contains(v) && !path.contains(v) && visit(v))
                return true;
        }
        done.insert(u);
        path.removeLast();
        return false;
    };
    return visit(from) ? path.join(QStringLiteral(" -> ")) : QString();
}

} // namespace

class TstConfLayers : public QObject {
    Q_OBJECT
private slots:
    void noIncludeCircle()
    {
        const Sources s = readSources();
        QVERIFY(s.byUnit.size() > 40);
        QVERIFY(s.byUnit.value(QStringLiteral("commands")).contains(QStringLiteral("configfile")));
        for (auto it = s.byUnit.cbegin(); it != s.byUnit.cend(); ++it) {
            const QString cycle = cycleFrom(s.byUnit, it.key());
            QVERIFY2(cycle.isEmpty(), qPrintable("include circle: " + cycle));
        }
    }

    void lowerLayersKnowNoUpper()
    {
        const Sources s = readSources();
        for (const char* file : {"parsers.h", "parsers.cpp"}) {
            for (const char* upper : {"messagegates", "allparams", "groupengine", "items"})
                QVERIFY2(!s.byFile.value(QString::fromLatin1(file)).contains(QString::fromLatin1(upper)),
                         qPrintable(QStringLiteral("%1 includes %2.h").arg(file, upper)));
        }
        for (const char* file : {"groupengine.cpp", "allparams.cpp", "items.cpp"})
            QVERIFY2(!s.byFile.value(QString::fromLatin1(file)).contains(QStringLiteral("grouptable")), file);
    }
};

QTEST_APPLESS_MAIN(TstConfLayers)
#include "tst_conflayers.moc"
