// Controller texts in file names: cut to a byte bound of their UTF-8 form on
// a character boundary.
#include "nametext.h"

#include <QtTest>

class TstNameText : public QObject {
    Q_OBJECT
private slots:
    void cut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("cut");
        QTest::newRow("empty") << QString() << 5 << QString();
        QTest::newRow("ascii fits") << QString("PS-0001") << 7 << QString("PS-0001");
        QTest::newRow("ascii cut") << QString("PS-0001") << 4 << QString("PS-0");
        QTest::newRow("nothing") << QString("abc") << 0 << QString();
        // Cyrillic: two bytes a letter; an odd bound leaves the half letter out.
        QTest::newRow("cyrillic even") << QString("Зав.№7") << 6 << QString("Зав");
        QTest::newRow("cyrillic odd") << QString("Зав.№7") << 5 << QString("За");
        QTest::newRow("cyrillic dot") << QString("Зав.№7") << 7 << QString("Зав.");
        // № takes three bytes.
        QTest::newRow("three bytes out") << QString("Зав.№7") << 9 << QString("Зав.");
        QTest::newRow("three bytes in") << QString("Зав.№7") << 10 << QString("Зав.№");
        // A character outside the basic plane (a surrogate pair): four bytes.
        QTest::newRow("pair out") << QString("a") + QString::fromUcs4(U"\U0001F600") + "b" << 4 << QString("a");
        QTest::newRow("pair in") << QString("a") + QString::fromUcs4(U"\U0001F600") + "b" << 5
                                 << QString("a") + QString::fromUcs4(U"\U0001F600");
    }
    void cut()
    {
        QFETCH(QString, text);
        QFETCH(int, maxBytes);
        QFETCH(QString, cut);
        const QString got = cutToUtf8Bytes(text, maxBytes);
        QCOMPARE(got, cut);
        QVERIFY(utf8Size(got) <= maxBytes);
        QCOMPARE(utf8Size(got), qsizetype(got.toUtf8().size()));
        QVERIFY(text.startsWith(got));
    }

    // Three texts of 64 Cyrillic letters and the longest fixed parts of a
    // name (the distribution file's kind, the separators, the bracketed time
    // and the extension) fit in 255 bytes.
    void threeLongTextsFit()
    {
        const QString cyr = QString(64, QChar(0x0416));   // Ж
        QCOMPARE(utf8Size(cyr), 128);
        const QString t = fileNameText(cyr);
        QCOMPARE(t, QString(28, QChar(0x0416)));
        const QString name = QStringLiteral("Распределение признаков ! ") + t + " ! " + t + " ! " + t
                             + " ! [2025_03_07_08_05_09].ini";
        QVERIFY(utf8Size(name) <= kFileNameMaxBytes);
        QVERIFY(utf8Size(name) - 3 * utf8Size(t) <= kNameFixedMaxBytes);
    }
};

QTEST_MAIN(TstNameText)
#include "tst_nametext.moc"
