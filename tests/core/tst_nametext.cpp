// Controller texts in file names: cut to a byte bound of their UTF-8 form on
// a character boundary; one name per text (the escape), which leaves plain
// texts as they were named before and reads back; the bounded form keeps
// long texts apart.
#include "flagdesc.h"
#include "nametext.h"

#include <QRandomGenerator>
#include <map>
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

    void escape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        // Plain texts: the name they always had.
        QTest::newRow("digits") << QString("10457") << QString("10457");
        QTest::newRow("program") << QString("VAXO-K22") << QString("VAXO-K22");
        QTest::newRow("underscore") << QString("12_34") << QString("12_34");
        QTest::newRow("cyrillic") << QString("ВАХО-К 2.1_a") << QString("ВАХО-К 2.1_a");
        QTest::newRow("empty") << QString() << QString();
        // What the plain mapping made "_" of.
        QTest::newRow("quote") << QString("12\"34") << QString("12%2234");
        QTest::newRow("slash") << QString("12/34") << QString("12%2F34");
        QTest::newRow("colon") << QString("12:34") << QString("12%3A34");
        QTest::newRow("apostrophe") << QString("12'34") << QString("12%2734");
        QTest::newRow("percent") << QString("5%") << QString("5%25");
        QTest::newRow("escape-like") << QString("%2F") << QString("%252F");
        QTest::newRow("tilde") << QString("a~b") << QString("a%7Eb");
        QTest::newRow("cr") << QString("a\rb") << QString("a%0Db");
        QTest::newRow("latin-1 sign") << QString("a\u00ABb") << QString("a%ABb");
        QTest::newRow("numero") << QString("№7") << QString("%u21167");
        QTest::newRow("pair") << QString::fromUcs4(U"\U0001F600") << QString("%uD83D%uDE00");
    }
    void escape()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QCOMPARE(escapeNameText(text), name);
        bool ok = false;
        QCOMPARE(unescapeNameText(name, &ok), text);
        QVERIFY(ok);
        // Only characters a file or table name takes on Windows and Linux.
        for (QChar c : name)
            QVERIFY2(isPlainNameChar(c) || c == u'%', qPrintable(name));
        // A plain text is named as the plain mapping named it.
        if (sanitizeFileText(text) == text)
            QCOMPARE(name, text);
    }

    void notEscapedTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("lone percent") << QString("12%");
        QTest::newRow("short") << QString("%2");
        QTest::newRow("lower hex") << QString("%2f");
        QTest::newRow("plain escaped") << QString("%41");
        QTest::newRow("narrow written wide") << QString("%u002F");
        QTest::newRow("raw slash") << QString("1/2");
    }
    void notEscapedTexts()
    {
        QFETCH(QString, name);
        bool ok = true;
        QVERIFY(unescapeNameText(name, &ok).isEmpty());
        QVERIFY(!ok);
    }

    // Random texts over the characters that collided: every text its own
    // name, every name read back; plain texts keep their names.
    void oneNamePerText()
    {
        const QString alphabet = QStringLiteral("12_/\":'%uAЖ.- ~№");
        QRandomGenerator rng(20250307);
        std::map<QString, QString> byName;
        for (int i = 0; i < 20000; ++i) {
            QString t;
            const int n = int(rng.bounded(1, 7));
            for (int k = 0; k < n; ++k)
                t += alphabet[int(rng.bounded(int(alphabet.size())))];
            const QString name = escapeNameText(t);
            const auto [it, added] = byName.emplace(name, t);
            QVERIFY2(added || it->second == t, qPrintable(t + " / " + it->second));
            QCOMPARE(unescapeNameText(name), t);
            if (sanitizeFileText(t) == t)
                QCOMPARE(name, t);
        }
    }

    // The bounded form: a name that fits stays whole; a longer one is cut
    // (never inside an escape) and marked with a hash of the whole name, so
    // that texts differing only past the cut keep names of their own.
    void bounded()
    {
        QCOMPARE(boundedNameText(QStringLiteral("12%2F34")), QString("12%2F34"));
        const QString fits = QString(28, QChar(0x0416));   // 56 bytes
        QCOMPARE(boundedNameText(fits), fits);
        const QString a = escapeNameText(QString(15, QChar(0x2116)));       // 15 x "%u2116": 90 bytes
        const QString b = escapeNameText(QString(14, QChar(0x2116)) + "/");
        const QString ba = boundedNameText(a), bb = boundedNameText(b);
        QVERIFY(ba != bb);
        for (const QString& n : {ba, bb}) {
            QVERIFY(utf8Size(n) <= kNameTextMaxBytes);
            QVERIFY(QRegularExpression("^(%u2116)+~[0-9A-F]{8}$").match(n).hasMatch());
        }
        QCOMPARE(boundedNameText(a), ba);   // the same name each time
        // A cut that would split an escape ends before it.
        const QString odd = boundedNameText(QStringLiteral("x") + a, 20);
        QVERIFY2(QRegularExpression("^x(%u2116)+~[0-9A-F]{8}$").match(odd).hasMatch(), qPrintable(odd));
        QVERIFY(utf8Size(odd) <= 20);
        // Cyrillic texts beyond the bound: apart as well.
        const QString c1 = QString(40, QChar(0x0416)) + "1", c2 = QString(40, QChar(0x0416)) + "2";
        QVERIFY(boundedNameText(c1) != boundedNameText(c2));
        QVERIFY(utf8Size(boundedNameText(c1)) <= kNameTextMaxBytes);
    }
};

QTEST_MAIN(TstNameText)
#include "tst_nametext.moc"
