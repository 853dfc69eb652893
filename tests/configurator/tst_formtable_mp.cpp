// The rows of tabs M and P of the settings form, held against the list of
// parameters that the registry keeps for these tabs: every name once, with the
// control kind and the enable box the registry expects of it.
#include "formtable.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtTest>

using namespace conf;

using conf::CtlKind;
using conf::FormParam;

namespace {

// One entry per registry parameter: the name, the control kind the form row must have, whether an
// enable box goes with it, and the tab letter. rowsMatchParameterList compares each of these
// fields against the FormParam row of the same name.
struct Expected {
    const char* name;
    CtlKind kind;
    bool enableBox;
    const char* tab;
};

// One-letter aliases keep the rows of kExpected short. E is Edit, C is ComboBox, R is RadioGroup,
// K is CheckBox and N is None.
constexpr CtlKind E = CtlKind::Edit;
constexpr CtlKind C = CtlKind::ComboBox;
constexpr CtlKind R = CtlKind::RadioGroup;
constexpr CtlKind K = CtlKind::CheckBox;
constexpr CtlKind N = CtlKind::None;

// Parameters of the registry that live on tabs M and P. Floating-point items
// are edits; PZZ, PZT and PZV are registered without a control. SR belongs to
// tab P (working-tank sheet) although its letters start with S.
const Expected kExpected[] = {
    // MX
    {"MXH", R, false, "M"}, {"MXR", R, false, "M"}, {"MXL", R, true, "M"}, {"MXP", R, true, "M"},
    {"MXT", R, true, "M"}, {"MXV", R, true, "M"}, {"MXD", R, true, "M"},
    // MU
    {"MUS", E, false, "M"}, {"MUR", E, false, "M"}, {"MUI", E, false, "M"}, {"MUD", E, false, "M"},
    {"MUG", E, false, "M"},
    // MF lines 1..6
    {"MFA1", E, false, "M"}, {"MFP1", E, false, "M"}, {"MFT1", C, false, "M"}, {"MFI1", C, false, "M"},
    {"MFA2", E, false, "M"}, {"MFP2", E, false, "M"}, {"MFT2", C, false, "M"}, {"MFI2", C, false, "M"},
    {"MFA3", E, false, "M"}, {"MFP3", E, false, "M"}, {"MFT3", C, false, "M"}, {"MFI3", C, false, "M"},
    {"MFA4", E, false, "M"}, {"MFP4", E, false, "M"}, {"MFT4", C, false, "M"}, {"MFI4", C, false, "M"},
    {"MFA5", E, false, "M"}, {"MFP5", E, false, "M"}, {"MFT5", C, false, "M"}, {"MFI5", C, false, "M"},
    {"MFA6", E, false, "M"}, {"MFP6", E, false, "M"}, {"MFT6", C, false, "M"}, {"MFI6", C, false, "M"},
    // MS
    {"MST", E, false, "M"}, {"MSC", C, false, "M"}, {"MSE", R, false, "M"},
    // MC meters 1..4
    {"MCE1", K, false, "M"}, {"MCP1", E, false, "M"}, {"MCX1", E, false, "M"}, {"MCS1", E, false, "M"},
    {"MCN1", C, false, "M"}, {"MCZ1", R, true, "M"},
    {"MCE2", K, false, "M"}, {"MCP2", E, false, "M"}, {"MCX2", E, false, "M"}, {"MCS2", E, false, "M"},
    {"MCN2", C, false, "M"}, {"MCZ2", R, true, "M"},
    {"MCE3", K, false, "M"}, {"MCP3", E, false, "M"}, {"MCX3", E, false, "M"}, {"MCS3", E, false, "M"},
    {"MCN3", C, false, "M"}, {"MCZ3", R, true, "M"},
    {"MCE4", K, false, "M"}, {"MCP4", E, false, "M"}, {"MCX4", E, false, "M"}, {"MCS4", E, false, "M"},
    {"MCN4", C, false, "M"}, {"MCZ4", R, true, "M"},
    // MM
    {"MMA", E, false, "M"}, {"MMS", E, false, "M"}, {"MMD", E, false, "M"}, {"MMC", R, false, "M"},
    // MHC, MHF
    {"MHCR", C, false, "M"}, {"MHCI", E, false, "M"}, {"MHCD", E, false, "M"}, {"MHCG", E, false, "M"},
    {"MHCA", R, false, "M"}, {"MHCN", R, false, "M"},
    {"MHFR", C, true, "M"}, {"MHFI", E, true, "M"}, {"MHFD", E, true, "M"}, {"MHFG", E, true, "M"},
    {"MHFA", R, true, "M"}, {"MHFN", R, true, "M"},
    // MH sensors M, T, R, L, P
    {"MHMT", E, true, "M"}, {"MHMS", E, false, "M"}, {"MHMP", E, false, "M"}, {"MHMI", E, false, "M"},
    {"MHTT", E, true, "M"}, {"MHTS", E, false, "M"}, {"MHTP", E, false, "M"}, {"MHTI", E, false, "M"},
    {"MHRT", E, true, "M"}, {"MHRS", E, false, "M"}, {"MHRP", E, false, "M"}, {"MHRI", E, false, "M"},
    {"MHLT", E, true, "M"}, {"MHLS", E, false, "M"}, {"MHLP", E, false, "M"}, {"MHLI", E, false, "M"},
    {"MHPT", E, true, "M"}, {"MHPS", E, false, "M"}, {"MHPP", E, false, "M"}, {"MHPI", E, false, "M"},
    // MR
    {"MRA", E, false, "M"}, {"MRB", E, false, "M"}, {"MRC", E, false, "M"}, {"MRD", E, false, "M"},
    {"MRH", E, false, "M"}, {"MRF", E, false, "M"}, {"MRG", E, false, "M"}, {"MRE", E, false, "M"},
    {"MRI", E, false, "M"},
    // MD
    {"MDE", R, true, "M"}, {"MDA", E, true, "M"}, {"MDB", E, true, "M"}, {"MDC", E, true, "M"},
    {"MDD", E, true, "M"},
    // PM (geometry and levels)
    {"PMH", E, false, "P"}, {"PMD", E, false, "P"}, {"PML", E, false, "P"}, {"PMC", E, false, "P"},
    {"PMA", E, false, "P"},
    // PO, SR
    {"POH", E, false, "P"}, {"POL", E, false, "P"}, {"SRH", E, false, "P"}, {"SRL", E, false, "P"},
    // PD
    {"PDD", R, false, "P"}, {"PDF", R, false, "P"}, {"PDG", R, false, "P"},
    // PE, PR
    {"PEA", K, false, "P"}, {"PEB", K, false, "P"}, {"PEC", K, false, "P"},
    {"PRA", R, false, "P"}, {"PRB", R, false, "P"}, {"PRC", R, false, "P"}, {"PRD", R, false, "P"},
    // PQ
    {"PQP", C, true, "P"}, {"PQQ", C, true, "P"}, {"PQT", C, true, "P"}, {"PQV", C, true, "P"},
    {"PQY", C, true, "P"}, {"PQZ", C, true, "P"}, {"PQE", C, true, "P"}, {"PQL", C, true, "P"},
    // PZ
    {"PZH", C, true, "P"}, {"PZA", C, true, "P"}, {"PZU", C, true, "P"}, {"PZL", C, true, "P"},
    {"PZY", C, true, "P"}, {"PZZ", N, false, "P"}, {"PZE", C, true, "P"}, {"PZT", N, false, "P"},
    {"PZV", N, false, "P"}, {"PZQ", C, true, "P"},
};

// Turns a control kind into readable text, used only in failure messages. A value outside the five
// listed cases falls through to "?", so the message still prints.
QString kindName(CtlKind k)
{
    switch (k) {
    case CtlKind::Edit: return QStringLiteral("Edit");
    case CtlKind::ComboBox: return QStringLiteral("ComboBox");
    case CtlKind::RadioGroup: return QStringLiteral("RadioGroup");
    case CtlKind::CheckBox: return QStringLiteral("CheckBox");
    case CtlKind::None: return QStringLiteral("None");
    }
    return QStringLiteral("?");
}

// Each call rebuilds the list from formTableMP(), taking the first count entries of rows in table
// order. sheetOrderAndInstancePages depends on that order, because it checks that sheet numbers
// never go down.
QList<const FormParam*> rows()
{
    const conf::FormTable t = conf::formTableMP();
    QList<const FormParam*> out;
    for (std::size_t i = 0; i < t.count; ++i)
        out.append(&t.rows[i]);
    return out;
}

// Linear search by exact name, returning the first match or nullptr when absent. Because
// rowsMatchParameterList separately proves that each name occurs once, the first match is the only
// one.
const FormParam* rowByName(const QString& name)
{
    for (const FormParam* r : rows())
        if (QString::fromUtf8(r->name) == name)
            return r;
    return nullptr;
}

} // namespace

// Holds four independent checks of the M/P form table: names and kinds, lists and captions, chosen
// list contents, and sheet order with instance pages.
class TstFormTableMP : public QObject {
    Q_OBJECT

private slots:
    // Every expected name exactly once, with its kind, enable box and tab;
    // no row names anything else.
    void rowsMatchParameterList()
    {
        // Counts how often each row name occurs, so a name duplicated in the table shows up as a
        // count above 1 instead of being hidden by a set.
        QHash<QString, int> seen;
        for (const FormParam* r : rows()) {
            // Every string field must be non-null before any later conversion. Empty strings still
            // pass here; listsAndCaptions checks their content.
            QVERIFY(r->name && r->tab && r->sheet && r->groupBox && r->caption && r->items && r->hint);
            ++seen[QString::fromUtf8(r->name)];
        }
        QSet<QString> expectedNames;
        for (const Expected& e : kExpected) {
            const QString name = QString::fromLatin1(e.name);
            // Guards the expected list itself against a repeated name. Without this, a duplicate
            // in kExpected would pass silently, since seen would still report 1 for it.
            QVERIFY2(!expectedNames.contains(name), qPrintable("listed twice: " + name));
            expectedNames.insert(name);
            // seen.value gives 0 for a name the table lacks, so a missing row fails with "appears
            // 0 times" rather than a null pointer later.
            QVERIFY2(seen.value(name) == 1,
                     qPrintable(QStringLiteral("%1 appears %2 times").arg(name).arg(seen.value(name))));
            const FormParam* r = rowByName(name);
            QVERIFY(r);
            QVERIFY2(r->kind == e.kind,
                     qPrintable(name + ": " + kindName(r->kind) + " instead of " + kindName(e.kind)));
            QVERIFY2(r->enableBox == e.enableBox, qPrintable(name + ": enable box differs"));
            QCOMPARE(QString::fromLatin1(r->tab), QString::fromLatin1(e.tab));
        }
        // The reverse direction: a table row whose name is not in kExpected fails here, even when
        // every expected name was found.
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            QVERIFY2(expectedNames.contains(it.key()), qPrintable("unexpected row: " + it.key()));
        // A final size check that catches any mismatch in the number of rows the earlier checks
        // could let through.
        QCOMPARE(rows().size(), qsizetype(std::size(kExpected)));
    }

    // Lists belong to combo boxes and radio groups only, and have no empty
    // entries; every control has a caption and a sheet.
    void listsAndCaptions()
    {
        for (const FormParam* r : rows()) {
            const QString name = QString::fromUtf8(r->name);
            const QString items = QString::fromUtf8(r->items);
            const QString caption = QString::fromUtf8(r->caption);
            // Every row, including those without a control, must name a sheet.
            // sheetOrderAndInstancePages parses that sheet string.
            QVERIFY2(!QString::fromUtf8(r->sheet).isEmpty(), qPrintable(name + ": no sheet"));
            // Only controls that pick from a list may carry items, which are separated by '|'.
            if (r->kind == CtlKind::ComboBox || r->kind == CtlKind::RadioGroup) {
                QVERIFY2(!items.isEmpty(), qPrintable(name + ": no list entries"));
                // Entries are trimmed before the test, so "a||b" and "a| |b" both fail on their
                // middle entry.
                for (const QString& entry : items.split(QLatin1Char('|')))
                    QVERIFY2(!entry.trimmed().isEmpty(), qPrintable(name + ": empty list entry"));
            } else {
                // Edits and check boxes must have an empty items string.
                QVERIFY2(items.isEmpty(), qPrintable(name + ": list entries on a control without a list"));
            }
            if (r->kind == CtlKind::None) {
                // Rows registered without a control (PZZ, PZT, PZV in kExpected) must have no
                // caption and no enable box. Every other row needs a caption that is not blank
                // after trimming.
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
        // Each row names a parameter, its expected entry count, and its first and last entries.
        // Checking only the ends and the count is enough to pin an index-based value. For example,
        // MCN3 has 8 entries running from "0" to "7".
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
        // Data-driven: runs once per newRow in listContents_data.
        QFETCH(QString, name);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const FormParam* r = rowByName(name);
        QVERIFY(r);
        // split always returns at least one element, so first() and last() are valid. An empty
        // items string gives one empty entry, which fails the count compare rather than crashing.
        const QStringList entries = QString::fromUtf8(r->items).split(QLatin1Char('|'));
        QCOMPARE(entries.size(), count);
        QCOMPARE(entries.first(), first);
        QCOMPARE(entries.last(), last);
    }

    // Sheets come in their order on each tab (the generator creates them as
    // it meets them), and the rows of an instance sit on that instance's page.
    void sheetOrderAndInstancePages()
    {
        // Holds the highest sheet number seen so far on each tab, so the order of the M rows is
        // checked separately from the order of the P rows.
        QHash<QString, int> lastNumber;
        for (const FormParam* r : rows()) {
            // Takes the part of the sheet string before the first '/'. For "3. Name/Линия 2" this
            // is "3. Name", and the text before the '.' parses to 3.
            const QString top = QString::fromUtf8(r->sheet).section(QLatin1Char('/'), 0, 0);
            bool ok = false;
            const int number = top.section(QLatin1Char('.'), 0, 0).toInt(&ok);
            QVERIFY2(ok, qPrintable(QString::fromUtf8(r->name) + ": sheet caption without number"));
            const QString tab = QString::fromLatin1(r->tab);
            // Sheet numbers may repeat but must not go down within a tab. A tab's first row is
            // compared against the default 0.
            QVERIFY2(number >= lastNumber.value(tab, 0),
                     qPrintable(QString::fromUtf8(r->name) + ": sheet out of order"));
            lastNumber[tab] = number;
        }
        // After the loop, each tab's last sheet number must be 8 for M and 6 for P, which pins how
        // many sheets each tab reaches.
        QCOMPARE(lastNumber.value(QStringLiteral("M")), 8);
        QCOMPARE(lastNumber.value(QStringLiteral("P")), 6);

        for (const FormParam* r : rows()) {
            const QString name = QString::fromUtf8(r->name);
            // The page is everything after the first '/', or empty when the sheet string has no
            // '/'.
            const QString page = QString::fromUtf8(r->sheet).section(QLatin1Char('/'), 1);
            // MF and MC rows end in their instance digit, and that digit must name the page. For
            // example, MFA4 must sit on "Линия 4" and MCZ3 on "Расходомер 3". Other rows are not
            // checked here.
            if (name.startsWith(QLatin1String("MF")))
                QCOMPARE(page, QStringLiteral("Линия ") + name.right(1));
            else if (name.startsWith(QLatin1String("MC")))
                QCOMPARE(page, QStringLiteral("Расходомер ") + name.right(1));
        }
    }
};

// Creates no application object, since these checks only read the static table and build no
// widgets.
QTEST_APPLESS_MAIN(TstFormTableMP)
#include "tst_formtable_mp.moc"
