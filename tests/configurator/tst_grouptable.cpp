// The settings groups as one table: every parameter once, in its group and
// on one row of the settings form; every id of the workflows' fixed orders
// declared by exactly one group; the defs of the built groups naming only
// their own parameters. The rows of tabs M and P are also checked in detail
// (lists, captions, sheets and instance pages).
#include "grouptable.h"
#include "sessionrig.h"
#include "workflows.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <map>
#include <set>

using namespace conf;

using conf::CtlKind;

namespace {

// The rows of tabs M and P, in form order.
QList<const ParamSpec*> rows()
{
    QList<const ParamSpec*> out;
    for (const FormRow& r : FormRows()) {
        if (QByteArray(r.param->tab) == "M" || QByteArray(r.param->tab) == "P")
            out.append(r.param);
    }
    return out;
}

const ParamSpec* rowByName(const QString& name)
{
    for (const ParamSpec* r : rows())
        if (QString::fromUtf8(r->name) == name)
            return r;
    return nullptr;
}

// The ids of the three fixed orders (the sheets they hide left out).
std::set<std::string> orderIds()
{
    std::set<std::string> ids;
    for (const auto* order : {&ReadOrder(), &ValidateOrder(), &WriteOrder()}) {
        for (const std::string& id : *order) {
            if (id.rfind("hide:", 0) != 0)
                ids.insert(id);
        }
    }
    return ids;
}

} // namespace

class TstGroupTable : public QObject {
    Q_OBJECT

private slots:
    // Every parameter belongs to exactly one group, whose letters begin its
    // name (the profile PP to P, the modes CB..CL to C); every parameter but
    // the time tab's RE and RC has exactly one row, on one of the tabs C, S,
    // M and P.
    void everyParameterOnceInItsGroup()
    {
        std::map<std::string, std::string> owner;
        for (const GroupSpec* g : SettingsGroups()) {
            QVERIFY2(FindGroupSpec(g->letters) == g, g->letters.c_str());
            for (const ParamSpec& p : g->params) {
                const std::string name = p.name;
                QVERIFY2(owner.emplace(name, g->letters).second, qPrintable(QString::fromStdString(name) + " twice"));
                QVERIFY2(name.rfind(g->letters, 0) == 0, qPrintable(QString::fromStdString(name) + " in " + QString::fromStdString(g->letters)));
                QCOMPARE(GroupOfParam(name), g);
            }
        }
        std::map<std::string, int> rowCount;
        for (const FormRow& r : FormRows()) {
            ++rowCount[r.param->name];
            QVERIFY2(QStringList({"C", "S", "M", "P"}).contains(QString::fromLatin1(r.param->tab)), r.param->name);
            QCOMPARE(GroupOfParam(r.param->name), r.group);
        }
        for (const auto& [name, group] : owner) {
            const int expected = (name == "RE" || name == "RC") ? 0 : 1;
            const auto it = rowCount.find(name);
            QVERIFY2((it == rowCount.end() ? 0 : it->second) == expected,
                     qPrintable(QString::fromStdString(name) + ": rows differ"));
        }
        QCOMPARE(rowCount.size(), owner.size() - 2);
    }

    // The configuration file's 226 parameter lines come from the groups' file
    // sections: every parameter with a control on exactly one line, in a
    // section of its own group; the places of the sections never repeat;
    // the other lines are the ones their group writes itself (the switch
    // rules of group R).
    void fileSectionsCoverEveryParameterOnce()
    {
        Session session;
        std::map<std::string, int> lines;
        std::set<int> places;
        for (const GroupSpec* g : SettingsGroups()) {
            for (const GroupSpec::FileSection& f : g->fileSections)
                QVERIFY2(places.insert(f.place).second, qPrintable(QStringLiteral("place %1 twice").arg(f.place)));
        }
        const auto& keys = ConfigurationFileKeys();
        QCOMPARE(int(keys.size()), 226);
        for (const FileLineKey& k : keys) {
            ++lines[k.key];
            if (k.group->Param(k.key)) {
                QCOMPARE(GroupOfParam(k.key), k.group);
                QVERIFY2(k.group->Param(k.key)->hasControl, k.key.c_str());
            } else {
                QVERIFY2(k.group->fileLine, k.key.c_str());
                QVERIFY2(!k.group->fileLine(session, k.key).isEmpty(), k.key.c_str());
            }
        }
        for (const GroupSpec* g : SettingsGroups()) {
            for (const ParamSpec& p : g->params)
                QCOMPARE(lines[p.name], p.hasControl ? 1 : 0);
        }
        // Where the groups put them: group R first, the profile and MD last.
        QCOMPARE(keys.front().key, std::string("RE"));
        QCOMPARE(keys[10].key, std::string("CB"));
        QCOMPARE(keys.back().key, std::string("MDD"));
    }

    // Every id of the fixed orders is declared by exactly one group, and every
    // id a group declares is called by some order (a misspelt id would be
    // skipped quietly otherwise; the workflows stop the program on one).
    void orderIdsDeclaredOnce()
    {
        std::map<std::string, std::string> declared;
        for (const GroupSpec* g : SettingsGroups()) {
            for (const std::string& id : g->ids) {
                QVERIFY2(declared.emplace(id, g->letters).second, qPrintable(QString::fromStdString(id) + " declared twice"));
                QCOMPARE(GroupOfId(id), g);
            }
        }
        const std::set<std::string> used = orderIds();
        for (const std::string& id : used)
            QVERIFY2(declared.count(id), qPrintable("no group declares the order id " + QString::fromStdString(id)));
        for (const auto& [id, group] : declared)
            QVERIFY2(used.count(id), qPrintable("no order calls " + QString::fromStdString(id)));
        QVERIFY(!GroupOfId("MF7"));
        QVERIFY(!GroupOfId("hide:MDDropperTabSheet"));
    }

    // The roles of a built group answer its own ids and name only its own
    // parameters; every order list of a def names parameters of that def.
    void defsNameTheirOwnParameters()
    {
        int built = 0;
        for (const GroupSpec* g : SettingsGroups()) {
            const std::set<std::string> ids(g->ids.begin(), g->ids.end());
            built += g->Built() ? 1 : 0;
            for (const GroupDef& d : g->defs) {
                QVERIFY2(ids.count(d.id), qPrintable(QString::fromStdString(g->letters + ": def " + d.id)));
                QCOMPARE(&g->Def(d.id), &d);
                for (const GroupParam& p : d.params)
                    QVERIFY2(g->Param(p.name), qPrintable(QString::fromStdString(d.id + ": " + p.name)));
                for (const auto* order : {&d.validateOrder, &d.verifyOrder}) {
                    for (const std::string& name : *order)
                        QVERIFY2(d.param(name), qPrintable(QString::fromStdString(d.id + " orders " + name)));
                }
            }
            for (const Family& f : g->families)
                QVERIFY2(ids.count(f.id), qPrintable(QString::fromStdString(g->letters + ": family " + f.id)));
        }
        // The time group, the profile and groups C and MX at least.
        QVERIFY(built >= 4);
        for (const char* letters : {"R", "P", "C", "MX"})
            QVERIFY2(FindGroupSpec(letters)->Built(), letters);
    }

    // Lists belong to combo boxes and radio groups only, and have no empty
    // entries; every control has a caption and a sheet.
    void listsAndCaptions()
    {
        for (const ParamSpec* r : rows()) {
            const QString name = QString::fromUtf8(r->name);
            const QString items = QString::fromUtf8(r->items);
            const QString caption = QString::fromUtf8(r->caption);
            QVERIFY2(!QString::fromUtf8(r->sheet).isEmpty(), qPrintable(name + ": no sheet"));
            if (r->control() == CtlKind::ComboBox || r->control() == CtlKind::RadioGroup) {
                QVERIFY2(!items.isEmpty(), qPrintable(name + ": no list entries"));
                for (const QString& entry : items.split(QLatin1Char('|')))
                    QVERIFY2(!entry.trimmed().isEmpty(), qPrintable(name + ": empty list entry"));
            } else {
                QVERIFY2(items.isEmpty(), qPrintable(name + ": list entries on a control without a list"));
            }
            if (r->control() == CtlKind::None) {
                QVERIFY2(caption.isEmpty() && !r->enableBox, qPrintable(name + ": row without control has a caption"));
            } else {
                QVERIFY2(!caption.trimmed().isEmpty(), qPrintable(name + ": no caption"));
            }
        }
    }

    // A few lists whose length and ends carry meaning: the value is the entry
    // index plus the item's offset, so the first entry and the count matter.
    void listContents_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("MFT1") << "MFT1" << 5 << "Не задан" << "СМ-318 v2.5";
        QTest::newRow("MFI4") << "MFI4" << 4 << "1" << "4";
        QTest::newRow("MSC") << "MSC" << 6 << "1" << "6";
        QTest::newRow("MCN3") << "MCN3" << 8 << "0" << "7";
        QTest::newRow("MHCR") << "MHCR" << 11 << "0" << "10";
        QTest::newRow("MHFR") << "MHFR" << 11 << "0" << "10";
        QTest::newRow("MXH") << "MXH" << 2 << "Запрещена" << "Разрешена";
        QTest::newRow("MMC") << "MMC" << 2 << "САУ" << "Оператор";
        QTest::newRow("PDD") << "PDD" << 9 << "Отключен" << "Выход 7";
        QTest::newRow("PRD") << "PRD" << 8 << "Выход 0" << "Выход 7";
        QTest::newRow("PZQ") << "PZQ" << 9 << "Отключен" << "7";
        QTest::newRow("PZA") << "PZA" << 16 << "0" << "15";
        QTest::newRow("PZH") << "PZH" << 8 << "0" << "7";
        QTest::newRow("PQV") << "PQV" << 16 << "0" << "15";
        QTest::newRow("PQE") << "PQE" << 2 << "запрещен" << "разрешен";
    }
    void listContents()
    {
        QFETCH(QString, name);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const ParamSpec* r = rowByName(name);
        QVERIFY(r);
        const QStringList entries = QString::fromUtf8(r->items).split(QLatin1Char('|'));
        QCOMPARE(entries.size(), count);
        QCOMPARE(entries.first(), first);
        QCOMPARE(entries.last(), last);
    }

    // Sheets come in their order on each tab (the generator creates them as
    // it meets them), and the rows of an instance sit on that instance's page.
    void sheetOrderAndInstancePages()
    {
        QHash<QString, int> lastNumber;
        for (const ParamSpec* r : rows()) {
            const QString top = QString::fromUtf8(r->sheet).section(QLatin1Char('/'), 0, 0);
            bool ok = false;
            const int number = top.section(QLatin1Char('.'), 0, 0).toInt(&ok);
            QVERIFY2(ok, qPrintable(QString::fromUtf8(r->name) + ": sheet caption without number"));
            const QString tab = QString::fromLatin1(r->tab);
            QVERIFY2(number >= lastNumber.value(tab, 0),
                     qPrintable(QString::fromUtf8(r->name) + ": sheet out of order"));
            lastNumber[tab] = number;
        }
        QCOMPARE(lastNumber.value(QStringLiteral("M")), 8);
        QCOMPARE(lastNumber.value(QStringLiteral("P")), 6);

        for (const ParamSpec* r : rows()) {
            const QString name = QString::fromUtf8(r->name);
            const QString page = QString::fromUtf8(r->sheet).section(QLatin1Char('/'), 1);
            if (name.startsWith(QLatin1String("MF")))
                QCOMPARE(page, QStringLiteral("Линия ") + name.right(1));
            else if (name.startsWith(QLatin1String("MC")))
                QCOMPARE(page, QStringLiteral("Расходомер ") + name.right(1));
        }
    }
};

QTEST_APPLESS_MAIN(TstGroupTable)
#include "tst_grouptable.moc"
