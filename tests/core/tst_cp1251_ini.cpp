// Windows-1251 codec, fixed-size text fields and the INI reader/writer.
#include "cp1251.h"
#include "inifile.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>


// Qt Test runs these private slots in declaration order, and each slot ending in _data feeds its
// rows to the slot of the same name without that suffix.
class TstCp1251Ini : public QObject {
    Q_OBJECT
private slots:
    void everyByteRoundTrips();
    void agreesWithSystemCodec();
    void unmappableBecomesQuestionMark();
    void fixedFields_data();
    void fixedFields();
    void shortStrings();
    void iniReadRules();
    void iniWriteKeepsUnknownLines();
    void iniNewKeysAndSections();
    void iniEraseAndSaveAtomic();
    void iniMissingFileAndIntegers();
    void iniIntegers_data();
    void iniIntegers();
};

// Builds the 256 bytes 0x00..0xFF in order and requires a 256-character string that encodes back
// to exactly those bytes, so decoding is one-to-one over every byte value.
void TstCp1251Ini::everyByteRoundTrips()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = fromCp1251(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(toCp1251(text), all);
    // 0x98 decodes to the control character U+0098, which is what lets that byte round-trip as
    // well.
    QCOMPARE(text.at(0x98), QChar(0x0098));
    // Spot checks at both ends of the block from 0xC0 to 0xFF, and on Ё and №, which lie outside
    // it.
    QCOMPARE(text.at(0xC0), QChar(u'А'));
    QCOMPARE(text.at(0xFF), QChar(u'я'));
    QCOMPARE(text.at(0xA8), QChar(u'Ё'));
    QCOMPARE(text.at(0xB9), QChar(u'№'));
}

// Compares the high half byte by byte with the platform's own windows-1251 decoder; with no such
// decoder on the platform the test is skipped, not failed.
void TstCp1251Ini::agreesWithSystemCodec()
{
    QStringDecoder dec("windows-1251");
    if (!dec.isValid())
        QSKIP("no system windows-1251 codec to compare with");
    for (int b = 0x80; b < 0x100; ++b) {
        // 0x98 is left out because this codec maps it to U+0098, and the platform decoder need not
        // agree there.
        if (b == 0x98)
            continue;
        const QByteArray one(1, char(b));
        // A new decoder for each byte keeps every result free of state left by an earlier decode
        // call.
        QStringDecoder d("windows-1251");
        const QString sys = d.decode(one);
        QCOMPARE(fromCp1251(one), sys);
    }
}

void TstCp1251Ini::unmappableBecomesQuestionMark()
{
    // Encoding goes character by character: € and Ж have bytes (0x88, 0xC6), while 中 and the emoji
    // each become one '?'; the emoji is two UTF-16 units yet still yields a single '?'.
    QCOMPARE(toCp1251(QStringLiteral("A€Ж中😀")), QByteArray("A\x88\xC6??"));
    // isCp1251Encodable is false as soon as one character has no byte; Cyrillic letters, a digit,
    // a blank and № all pass.
    QVERIFY(!isCp1251Encodable(QStringLiteral("中")));
    QVERIFY(isCp1251Encodable(QStringLiteral("Насос №1")));
}

void TstCp1251Ini::fixedFields_data()
{
    // Columns: the source text, the field width n in bytes, whether the last byte is kept for a
    // zero, the n bytes expected and what reading them back gives.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("terminator");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("readBack");
    // A shorter text is padded with zero bytes (АБ in 5 gives C0 C1 00 00 00); an exact fit gets
    // no terminator; a longer text is cut to n; with the terminator flag only n-1 characters fit,
    // so ABCDEF in 4 gives ABC and a zero; a null text gives all zeros.
    QTest::newRow("short") << QStringLiteral("АБ") << 5 << false << QByteArray("\xC0\xC1\0\0\0", 5) << QStringLiteral("АБ");
    QTest::newRow("exact") << QStringLiteral("ABCD") << 4 << false << QByteArray("ABCD") << QStringLiteral("ABCD");
    QTest::newRow("cut") << QStringLiteral("ABCDEF") << 4 << false << QByteArray("ABCD") << QStringLiteral("ABCD");
    QTest::newRow("terminated") << QStringLiteral("ABCDEF") << 4 << true << QByteArray("ABC\0", 4) << QStringLiteral("ABC");
    QTest::newRow("empty") << QString() << 3 << false << QByteArray(3, '\0') << QString();
}

void TstCp1251Ini::fixedFields()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(bool, terminator);
    QFETCH(QByteArray, field);
    QFETCH(QString, readBack);
    // A guard byte behind the field must stay untouched.
    QByteArray buf(n + 1, '\x5A');
    // The in-place writer is given exactly n bytes of the n+1 byte buffer.
    writeCp1251Field(reinterpret_cast<uint8_t*>(buf.data()), std::size_t(n), text, terminator);
    QCOMPARE(buf.left(n), field);
    QCOMPARE(buf.at(n), '\x5A');
    // The form that returns a byte array must produce the same n bytes as the in-place writer.
    QCOMPARE(cp1251Field(text, std::size_t(n), terminator), field);
    // Reading stops at the first zero byte or after n bytes, so the exact and cut rows, which hold
    // no zero, read all four characters.
    QCOMPARE(readCp1251Field(QByteArrayView(buf.constData(), n)), readBack);
}

void TstCp1251Ini::shortStrings()
{
    // One length byte plus a capacity of 5 uses buf[0..5]; buf[6] and buf[7] keep 0x5A as guards.
    uint8_t buf[8];
    std::memset(buf, 0x5A, sizeof buf);
    // Seven characters into a capacity of 5: the length byte is capped at 5 and only the first
    // five characters are stored.
    writeShortString(buf, 5, QStringLiteral("Привет!"));
    QCOMPARE(int(buf[0]), 5);
    QCOMPARE(readShortString(buf, 5), QStringLiteral("Приве"));
    QCOMPARE(int(buf[6]), 0x5A);
    buf[0] = 200;   // a length byte beyond the capacity reads no further
    // A length byte of 200 is clamped to the capacity of 5, so the read never goes past buf[5].
    QCOMPARE(readShortString(buf, 5).size(), 5);
}

void TstCp1251Ini::iniReadRules()
{
    IniFile ini;
    // Parsed from cp1251 bytes in memory; the first block ends its lines with CR LF and the
    // [General] block with LF alone, and both are read.
    ini.setContents(toCp1251(QStringLiteral(
        "; leading comment\r\n"
        "[Насосы]\r\n"
        "  Насос1   =   Дозатор ; главный  \r\n"
        "Count=\t12\r\n"
        ";Hidden=1\r\n"
        "Quoted=\"  a b  \"\r\n"
        "Count=99\r\n"
        "\r\n"
        "[General]\n"
        "Hex=$1F\n"
        "Bad=12abc\n")));
    // Section and key found in another case, Cyrillic included.
    QCOMPARE(ini.readString(QStringLiteral("НАСОСЫ"), QStringLiteral("насос1")), QStringLiteral("Дозатор ; главный"));
    // readString keeps an inline "; ..." inside the value and trims only the blanks around it;
    // cutAtSemicolon is the separate step that drops the comment and the blanks before it.
    QCOMPARE(IniFile::cutAtSemicolon(ini.readString(QStringLiteral("Насосы"), QStringLiteral("Насос1"))),
             QStringLiteral("Дозатор"));
    // The tab after '=' is trimmed like a blank before the number is parsed.
    QCOMPARE(ini.readInteger(QStringLiteral("насосы"), QStringLiteral("COUNT"), -1), 12);   // first one wins
    // A line starting with ';' is a comment, so Hidden is not a key and the default comes back;
    // the next line shows it is not stored under its ';' spelling either.
    QCOMPARE(ini.readString(QStringLiteral("Насосы"), QStringLiteral("Hidden"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    QVERIFY(!ini.valueExists(QStringLiteral("Насосы"), QStringLiteral(";Hidden")));
    // Surrounding double quotes are removed and the blanks inside them kept.
    QCOMPARE(ini.readString(QStringLiteral("Насосы"), QStringLiteral("Quoted")), QStringLiteral("  a b  "));
    QCOMPARE(ini.readInteger(QStringLiteral("general"), QStringLiteral("hex")), 31);
    // Trailing letters refuse the whole value rather than reading it as 12, so the default 7 comes
    // back.
    QCOMPARE(ini.readInteger(QStringLiteral("general"), QStringLiteral("bad"), 7), 7);
    // Section names come in file order with their spelling from the file, whatever case the lookup
    // used.
    QCOMPARE(ini.sections(), (QStringList{QStringLiteral("Насосы"), QStringLiteral("General")}));
    // Keys keep file spelling and order; the duplicate Count is listed once and the commented
    // Hidden not at all.
    QCOMPARE(ini.keys(QStringLiteral("насосы")),
             (QStringList{QStringLiteral("Насос1"), QStringLiteral("Count"), QStringLiteral("Quoted")}));
}

void TstCp1251Ini::iniWriteKeepsUnknownLines()
{
    // The text holds lines the parser has no use for: junk before any section, a comment, an
    // inline comment and a line without '='.
    const QByteArray original = toCp1251(QStringLiteral(
        "junk before any section\r\n"
        "[Left]\r\n"
        "; port of post 1\r\n"
        "Port = 3 ; COM3\r\n"
        "some line without equals\r\n"
        "Baud=19200\r\n"
        "\r\n"
        "[Right]\r\n"
        "Port=4\r\n"));
    IniFile ini;
    ini.setContents(original);
    QCOMPARE(ini.contents(), original);   // untouched: byte for byte
    // Section and key are matched case-insensitively; only the value of the existing Baud line
    // changes, the key keeps its file spelling, and all other lines, the spacing of "Port = 3 ;
    // COM3" included, stay as they were.
    ini.writeString(QStringLiteral("LEFT"), QStringLiteral("baud"), QStringLiteral("9600"));
    const QByteArray expected = toCp1251(QStringLiteral(
        "junk before any section\r\n"
        "[Left]\r\n"
        "; port of post 1\r\n"
        "Port = 3 ; COM3\r\n"
        "some line without equals\r\n"
        "Baud=9600\r\n"
        "\r\n"
        "[Right]\r\n"
        "Port=4\r\n"));
    QCOMPARE(ini.contents(), expected);
    QVERIFY(ini.isModified());
}

void TstCp1251Ini::iniNewKeysAndSections()
{
    IniFile ini;
    ini.setContents(QByteArray("[A]\nx=1\n\n; about B\n[B]\ny=2\n"));
    // A new key goes straight after the last key of its section, before the blank line and comment
    // that precede [B]; a missing section is added at the end after a blank line under the name as
    // given; once written, every line ends in CR LF.
    ini.writeString(QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("новое"));
    ini.writeInteger(QStringLiteral("Отчёт"), QStringLiteral("Title1"), 5);
    QCOMPARE(fromCp1251(ini.contents()),
             QStringLiteral("[A]\r\nx=1\r\nz=новое\r\n\r\n; about B\r\n[B]\r\ny=2\r\n\r\n[Отчёт]\r\nTitle1=5\r\n"));
    // Read back through a fresh parse.
    IniFile again;
    again.setContents(ini.contents());
    // The section is found although it was written with Ё and is asked for in another case.
    QCOMPARE(again.readString(QStringLiteral("ОТЧЁТ"), QStringLiteral("title1")), QStringLiteral("5"));
    QCOMPARE(again.readString(QStringLiteral("A"), QStringLiteral("Z")), QStringLiteral("новое"));
}

void TstCp1251Ini::iniEraseAndSaveAtomic()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(toCp1251(QStringLiteral("[Keep]\r\nk=1\r\n[Drop]\r\nd=2\r\n;c\r\n[keep]\r\nk2=3\r\n")));
    }
    // Constructing with a path loads that file.
    IniFile ini(path);
    // eraseSection removes the [Drop] header, its key and the comment line up to the next header;
    // [Keep] and [keep] remain two separate sections.
    ini.eraseSection(QStringLiteral("DROP"));
    // Only k=1 of the first [Keep] goes; the later [keep] and its k2 stay.
    ini.deleteKey(QStringLiteral("keep"), QStringLiteral("K"));
    // save() without a path writes back to the file that was loaded.
    QVERIFY(ini.save());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("[Keep]\r\n[keep]\r\nk2=3\r\n"));
    // An unwritable target leaves the error and does not crash.
    QVERIFY(!ini.save(dir.filePath(QStringLiteral("no/such/folder/x.ini"))));
    QVERIFY(!ini.errorString().isEmpty());
}

void TstCp1251Ini::iniMissingFileAndIntegers()
{
    QTemporaryDir dir;
    IniFile ini;
    // A failed load still leaves an empty, usable object.
    QVERIFY(!ini.load(dir.filePath(QStringLiteral("absent.ini"))));
    QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("K"), 42), 42);
    ini.writeInteger(QStringLiteral("S"), QStringLiteral("K"), -7);
    // save() then creates the file at the path the failed load was given, which the next object
    // reads.
    QVERIFY(ini.save());
    IniFile back(dir.filePath(QStringLiteral("absent.ini")));
    QCOMPARE(back.readInteger(QStringLiteral("s"), QStringLiteral("k"), 0), -7);
    // A value with a line break cannot split the file.
    back.writeString(QStringLiteral("S"), QStringLiteral("T"), QStringLiteral("a\r\nb"));
    // Both K and T are counted, in memory and again after reparsing the written bytes, so the CR
    // LF inside the value did not start a new line.
    QCOMPARE(back.keys(QStringLiteral("S")).size(), 2);
    IniFile reparsed;
    reparsed.setContents(back.contents());
    QCOMPARE(reparsed.keys(QStringLiteral("S")).size(), 2);
}

void TstCp1251Ini::iniIntegers_data()
{
    // The value as written after "K=", and what readInteger gives with the
    // default 777 (777 where the value is refused).
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");
    // Accepted forms: one optional sign, blanks and tabs around, surrounding quotes, leading
    // zeros, and hex after $, 0x or 0X with the sign only before the prefix.
    QTest::newRow("decimal") << QByteArray("12") << 12;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("negative") << QByteArray("-7") << -7;
    QTest::newRow("plus") << QByteArray("+7") << 7;
    QTest::newRow("blanks around") << QByteArray(" \t 42 \t") << 42;
    QTest::newRow("quoted") << QByteArray("\"15\"") << 15;
    QTest::newRow("dollar hex") << QByteArray("$1F") << 31;
    QTest::newRow("dollar hex lower") << QByteArray("$ff") << 255;
    QTest::newRow("0x hex") << QByteArray("0x1F") << 31;
    QTest::newRow("0X hex") << QByteArray("0X1f") << 31;
    QTest::newRow("minus 0x hex") << QByteArray("-0x10") << -16;
    QTest::newRow("minus 0X hex") << QByteArray("-0X10") << -16;
    QTest::newRow("minus dollar hex") << QByteArray("-$10") << -16;
    QTest::newRow("leading zeros") << QByteArray("007") << 7;
    // The range is exactly that of a 32-bit signed int: -0x80000000 is accepted, its magnitude
    // 2147483648 fitting only as the negative bound, while 0x80000000 and $FFFFFFFF are refused
    // instead of wrapping to negative.
    QTest::newRow("int max") << QByteArray("2147483647") << 2147483647;
    QTest::newRow("int min") << QByteArray("-2147483648") << int(-2147483647 - 1);
    QTest::newRow("hex max") << QByteArray("0x7FFFFFFF") << 2147483647;
    QTest::newRow("hex min") << QByteArray("-0x80000000") << int(-2147483647 - 1);
    QTest::newRow("dollar hex min") << QByteArray("-$80000000") << int(-2147483647 - 1);
    // Leading zeros do not count toward any digit limit: twenty hex digits still give INT_MIN.
    QTest::newRow("many leading zeros") << QByteArray("-0x000000000080000000") << int(-2147483647 - 1);
    // Refused: outside 32 bits.
    QTest::newRow("above int max") << QByteArray("2147483648") << 777;
    QTest::newRow("below int min") << QByteArray("-2147483649") << 777;
    QTest::newRow("hex above int max") << QByteArray("0x80000000") << 777;
    QTest::newRow("hex all ones") << QByteArray("$FFFFFFFF") << 777;
    QTest::newRow("hex below int min") << QByteArray("-0x80000001") << 777;
    // A value wider than 32 bits is refused, not cut to its low bits (which here would give 0).
    QTest::newRow("64-bit hex") << QByteArray("0x100000000") << 777;
    QTest::newRow("huge decimal") << QByteArray("99999999999999999999999") << 777;
    // Refused: a second sign, after the first or after a hex prefix.
    QTest::newRow("minus 0x minus INT_MIN") << QByteArray("-0x-80000000") << 777;
    QTest::newRow("minus 0x minus") << QByteArray("-0x-5") << 777;
    QTest::newRow("minus 0x plus") << QByteArray("-0x+5") << 777;
    QTest::newRow("0x minus") << QByteArray("0x-5") << 777;
    QTest::newRow("0x plus") << QByteArray("0x+5") << 777;
    QTest::newRow("dollar minus") << QByteArray("$-5") << 777;
    QTest::newRow("dollar plus") << QByteArray("$+5") << 777;
    QTest::newRow("double minus") << QByteArray("--5") << 777;
    QTest::newRow("plus minus") << QByteArray("+-5") << 777;
    // Refused: no digits, stray characters, prefixes twice.
    QTest::newRow("sign only") << QByteArray("-") << 777;
    QTest::newRow("dollar only") << QByteArray("$") << 777;
    QTest::newRow("0x only") << QByteArray("0x") << 777;
    QTest::newRow("minus 0x only") << QByteArray("-0x") << 777;
    QTest::newRow("empty") << QByteArray("") << 777;
    QTest::newRow("trailing letters") << QByteArray("12abc") << 777;
    // Without a prefix only decimal digits are accepted.
    QTest::newRow("hex digits in decimal") << QByteArray("1F") << 777;
    QTest::newRow("inner blank") << QByteArray("1 2") << 777;
    QTest::newRow("blank after sign") << QByteArray("- 5") << 777;
    QTest::newRow("0x twice") << QByteArray("0x0x5") << 777;
    QTest::newRow("dollar then 0x") << QByteArray("$0x5") << 777;
    QTest::newRow("x without zero") << QByteArray("x5") << 777;
    QTest::newRow("decimal point") << QByteArray("1.5") << 777;
    QTest::newRow("Cyrillic digit-like letter") << QByteArray("1\xC7") << 777;   // "1З"
}

void TstCp1251Ini::iniIntegers()
{
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    IniFile ini;
    // A one-key file built from the raw bytes sends every row through the same parse as a file on
    // disk.
    ini.setContents("[S]\r\nK=" + text + "\r\n");
    // No accepted row expects 777, so the default alone marks a refused value.
    QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("K"), 777), expected);
    // readBool follows the same rule: a refused value gives its default.
    QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("K"), true), expected != 0);
}

// Provides main() with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TstCp1251Ini)
#include "tst_cp1251_ini.moc"
