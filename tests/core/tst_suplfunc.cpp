// Number and text helpers: value texts, baud table, tokens.
#include "suplfunc.h"

#include <QtTest>
#include <limits>


class TstSuplfunc : public QObject {
    Q_OBJECT
private slots:
    void floatToText_data();
    void floatToText();
    void floatBitsToText_data();
    void floatBitsToText();
    void baudTable();
    void monthNames();
    void takeToken_data();
    void takeToken();
};

// The formats the two Modbus programs pass: the service console's values and
// the loading-post workstation's masses.
const FloatFormat kConsoleFormat{{{0.0001, -1}, {0.001, 5}, {0.01, 4}, {100, 3}, {1000, 2}}, 1};
// A value takes the decimals of the first bound it lies below, or the last number when it passes
// every bound. -1 decimals prints a plain 0. In the console format, for example, 0.0005 lies below
// 0.001 and gets 5 decimals: 0.00050.
const FloatFormat kWorkstationFormat{{{0.000001, 2}, {0.00001, 6}, {0.0001, 5}, {0.01, 4}, {1, 3}, {10, 2}}, 1};

void TstSuplfunc::floatToText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("vaxol");
    QTest::addColumn<QString>("loaddesk");
    // A negative value lies below every bound. The console's -1 therefore shows -3.5 as 0, while
    // the workstation's 2 decimals give -3.50.
    QTest::newRow("-3.5") << -3.5f << "0" << "-3.50";
    QTest::newRow("0") << 0.0f << "0" << "0.00";
    QTest::newRow("5e-7") << 5e-7f << "0" << "0.00";
    QTest::newRow("5e-6") << 5e-6f << "0" << "0.000005";
    QTest::newRow("0.00005") << 0.00005f << "0" << "0.00005";
    QTest::newRow("0.0005") << 0.0005f << "0.00050" << "0.0005";
    QTest::newRow("0.005") << 0.005f << "0.0050" << "0.0050";
    QTest::newRow("0.5") << 0.5f << "0.500" << "0.500";
    QTest::newRow("5") << 5.0f << "5.000" << "5.00";
    QTest::newRow("12.345") << 12.345f << "12.345" << "12.3";
    QTest::newRow("500") << 500.0f << "500.00" << "500.0";
    // Decimals are chosen from the unrounded value. 999.999 lies below the console's 1000 and gets
    // 2 decimals, but it passes every workstation bound and gets 1. Rounding then gives 1000.00
    // and 1000.0.
    QTest::newRow("999.999") << 999.999f << "1000.00" << "1000.0";
    QTest::newRow("2500") << 2500.0f << "2500.0" << "2500.0";
    // 1000.25 is exact in a float, so this row tests a tie, which rounds away from zero.
    QTest::newRow("half away 1000.25") << 1000.25f << "1000.3" << "1000.3";
    QTest::newRow("big") << 123456.7f << "123456.7" << "123456.7";
    QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << "NAN" << "NAN";
    // Infinity, like NaN, prints as NAN.
    QTest::newRow("inf") << std::numeric_limits<float>::infinity() << "NAN" << "NAN";
}

void TstSuplfunc::floatToText()
{
    QFETCH(float, value);
    QFETCH(QString, vaxol);
    QFETCH(QString, loaddesk);
    QCOMPARE(FloatToText(value, kConsoleFormat), vaxol);
    QCOMPARE(FloatToText(value, kWorkstationFormat), loaddesk);
}

void TstSuplfunc::floatBitsToText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    // These rows keep five significant digits, sign not counted, for values from 5 to 12345, and
    // zero prints as 0.
    QTest::newRow("-12.5") << -12.5f << "-12.500";
    QTest::newRow("0") << 0.0f << "0";
    QTest::newRow("12345") << 12345.0f << "12345";
    QTest::newRow("0.00002") << 0.00002f << "0.00002";
    QTest::newRow("5") << 5.0f << "5.0000";
    QTest::newRow("-999.5") << -999.5f << "-999.50";
    QTest::newRow("5000.5") << 5000.5f << "5000.5";
    QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << "NAN";
}

void TstSuplfunc::floatBitsToText()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    QCOMPARE(FloatBitsToText(value), text);
}

void TstSuplfunc::baudTable()
{
    // 19200 sits at index 4, and a rate not in the table, such as 4800, gives -1. Indexes 0 to 9
    // run from 9600 to 115200, and any index outside them gives 0.
    QCOMPARE(BaudIndex(19200), 4);
    QCOMPARE(BaudIndex(4800), -1);
    QCOMPARE(BaudAt(9), 115200);
    QCOMPARE(BaudAt(0), 9600);
    QCOMPARE(BaudAt(10), 0);
    QCOMPARE(BaudAt(-1), 0);
}

void TstSuplfunc::monthNames()
{
    // Entry 0 is not a month, so the months are indexed 1 to 12 by number. The lower-case genitive
    // list leaves entry 0 empty.
    QCOMPARE(MonthNames().size(), 13);
    QCOMPARE(MonthNames().at(0), QStringLiteral("Переход запрещен"));
    QCOMPARE(MonthNames().at(12), QStringLiteral("Декабрь"));
    QCOMPARE(MonthNamesGenitive().at(3), QStringLiteral("марта"));
    QCOMPARE(MonthNamesLowerGenitive().at(0), QString());
    QCOMPARE(MonthNamesLower().at(5), QStringLiteral("май"));
}

void TstSuplfunc::takeToken_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("position");
    // The returned position is that of the separator, or the text's length when there is none: 8
    // for the ';' here, and 7 for the 7-character text. Blanks, tabs and carriage returns around
    // the token are dropped.
    QTest::newRow("blanks and separator") << "  Pump1 ;more" << "Pump1" << 8;
    QTest::newRow("no separator") << "\tValve\r" << "Valve" << 7;
    QTest::newRow("empty first") << ";x" << "" << 0;
    // A part longer than 79 characters is cut to 79, yet the position still reaches the separator
    // at 100.
    QTest::newRow("long part") << QString(100, u'a') + ";" << QString(79, u'a') << 100;
}

void TstSuplfunc::takeToken()
{
    QFETCH(QString, text);
    QFETCH(QString, token);
    QFETCH(int, position);
    int pos = -1;
    QCOMPARE(TakeToken(text, u';', &pos), token);
    QCOMPARE(pos, position);
}

QTEST_MAIN(TstSuplfunc)
#include "tst_suplfunc.moc"
