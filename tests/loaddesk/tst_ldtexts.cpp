// The texts the workstation writes and prints of masses: the LPG mass typed
// by the operator in a session's end entry and in the session report, and
// the end entry's text as a whole, which never loses the odorant mass.
#include "ldlinkoptions.h"
#include "ldnumbers.h"

#include <QtTest>

#include <optional>

class TstLdTexts : public QObject {
    Q_OBJECT
private slots:
    void massEntry_data();
    void massEntry();
    void massShown_data();
    void massShown();
    void endEntry_data();
    void endEntry();
};

void TstLdTexts::massEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");     // empty: not a number
    auto row = [](const char* typed, const char* written) {
        QTest::newRow(typed) << QString::fromUtf8(typed) << QString::fromUtf8(written);
    };
    // Fewer decimals than the format of masses writes: its text.
    row("10", "10.0");
    row("7", "7.00");
    row(" 7 ", "7.00");
    row("0.5", "0.500");
    row("0010", "10.0");
    row("1000", "1000.0");
    row("-3", "-3.00");
    row("-0", "0.00");
    row("0,000005", "0.000005");
    row("123456789", "123456789.0");           // the digits typed, never through single precision
    row("1e1", "10.0");                         // an exponent: the value
    // As many decimals or more: as typed.
    row("12.34", "12.34");
    row("12,36", "12.36");
    row("12.360", "12.360");
    row("10.0", "10.0");
    row("0.12345", "0.12345");
    row("", "");
    row("abc", "");
    row("1,2,3", "");
}

void TstLdTexts::massEntry()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    const std::optional<QString> t = ld::massEntryText(typed);
    QCOMPARE(t.value_or(QString()), written);
    QCOMPARE(t.has_value(), !written.isEmpty());
}

void TstLdTexts::massShown_data()
{
    QTest::addColumn<double>("mass");
    QTest::addColumn<QString>("printed");
    QTest::newRow("10") << 10.0 << "10.0";
    QTest::newRow("20") << 20.0 << "20.0";
    QTest::newRow("12.34") << 12.34 << "12.34";
    QTest::newRow("12.36") << 12.36 << "12.36";
    QTest::newRow("12.34 stored in single precision") << double(12.34f) << "12.34";
    QTest::newRow("0.005") << 0.005 << "0.0050";
    QTest::newRow("0.5") << 0.5 << "0.500";
    QTest::newRow("1234.5") << 1234.5 << "1234.5";
    QTest::newRow("12.34567") << 12.34567 << "12.34567";
}

// The mass a session report prints: as entered, with at least the decimals
// of the format of masses.
void TstLdTexts::massShown()
{
    QFETCH(double, mass);
    QFETCH(QString, printed);
    QCOMPARE(ld::massShownText(mass), printed);
}

void TstLdTexts::endEntry_data()
{
    QTest::addColumn<bool>("runWay");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("odor");      // null: never read
    QTest::addColumn<QString>("text");
    auto run = [](const char* name, const char* field, QVariant odor, const char* text) {
        QTest::newRow(qPrintable(QStringLiteral("run way, ") + QLatin1String(name)))
            << true << QString::fromUtf8(field) << odor << QString::fromUtf8(text);
    };
    auto idle = [](const char* name, const char* field, QVariant odor, const char* text) {
        QTest::newRow(qPrintable(QStringLiteral("idle way, ") + QLatin1String(name)))
            << false << QString::fromUtf8(field) << odor << QString::fromUtf8(text);
    };
    run("10", "10", 250.0, "10.0;250.0");
    run("12.34", "12.34", 250.0, "12.34;250.0");
    run("12,5", "12,5", 1234.5, "12.5;1234.5");
    run("0.5", "0.5", 3.25, "0.500;3.25");
    run("empty", "", 250.0, ";250.0");
    run("not a number", "abc", 250.0, ";250.0");
    run("odorant never read", "10", QVariant(), "10.0;-");
    // The field's longest beside an odorant mass of 9999.9 g.
    run("field full", "12345.67891", 9999.9, "12345.67891;9999.9");
    // Longer than what fits beside the odorant mass: rounded, the odorant
    // mass whole.
    run("14 characters fit", "1234567.891234", 12345.6, "1234567.891234;12345.6");
    run("15 characters rounded", "1234567.8912341", 12345.6, "1234567.891234;12345.6");
    run("16 characters beside 1234.5 g", "1234.56789012344", 1234.5, "1234.5678901234;1234.5");
    run("whole number too long", "123456789012345678", 250.0, "1.234567905E+17;250.0");
    run("exponent", "1e20", 250.0, "1.000000020E+20;250.0");
    // A number that only a cut would fit is left out: a cut one would read
    // as another mass.
    run("only a cut would fit", "123456789012345678", 12345.6, ";12345.6");
    // The idle way: the odorant mass first, the field as typed.
    idle("12.5", "12.5", 250.0, ";250.0000;12.5");
    idle("12,5", "12,5", 0.0, ";0.0000;12,5");
    idle("10", "10", 0.0, ";0.0000;10");
    idle("empty", "", 250.0, ";250.0000");
    idle("blank", "  ", 250.0, ";250.0000");
    idle("not a number", "abc", 0.0, ";0.0000;abc");
    idle("odorant never read", "12.5", QVariant(), ";-;12.5");
    idle("field full", "12345.67891", 1234.5, ";1234.5000;12345.67891");
    idle("rounded", "12345.678912345", 1234.5, ";1234.5000;12345.67891");
    idle("not a number cut", "абвгдежзийклмнопрст", 0.0, ";0.0000;абвгдежзийклмн");
    idle("only a cut would fit", "12345678901", 20000.0, ";20000.0000");
    idle("rounded to fit beside 20000 g", "1234.567891", 20000.0, ";20000.0000;1234.56789");
}

// The end entry's text after its key: never longer than the entry holds,
// and never without the odorant mass whole.
void TstLdTexts::endEntry()
{
    QFETCH(bool, runWay);
    QFETCH(QString, field);
    QFETCH(QVariant, odor);
    QFETCH(QString, text);
    const std::optional<double> o = odor.isNull() ? std::nullopt : std::optional<double>(odor.toDouble());
    const QString t = ld::endEntryText(runWay, field, o);
    QCOMPARE(t, text);
    QVERIFY(t.size() <= ld::kEntryTextChars);
    const QString odorText = !o ? QStringLiteral("-")
                             : runWay ? FloatToText(float(*o), ld::MassFormat())
                                      : QString::asprintf("%.4f", *o);
    QVERIFY(runWay ? t.endsWith(QLatin1Char(';') + odorText) : t.startsWith(QLatin1Char(';') + odorText));
}

QTEST_MAIN(TstLdTexts)
#include "tst_ldtexts.moc"
