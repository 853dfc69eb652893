// Reply parsers, edit conversions and parameter items, run under the C
// locale and again under comma-decimal locales (Qt default and LC_NUMERIC).
#include "boxcheck.h"
#include "itembindings.h"
#include "items.h"
#include "sessionrig.h"
#include "msgservice.h"
#include "messagegates.h"
#include "parsers.h"
#include "radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <clocale>
#include <cstring>
#include <memory>
#include <optional>

using namespace conf;

namespace {

// A reply as the controller sends it: echo, CR LF, the fields.
std::string reply(const std::string& body) { return "\\\\\\\\\\X.ABC\r\n\r\n" + body + "\r\n\x1b[?25h"; }

// Collects the message boxes the code under test raises during one case. The responder answers
// every request with Ok, so no box waits for a click. The history is cleared when a Messages is
// built, so texts() holds only what this case showed, in the order it was shown.
struct Messages {
    ScopedResponder responder{[](const MsgRequest&) { return int(QMessageBox::Ok); }};
    // Clearing here makes a Messages made at the top of a case the starting point for every later
    // texts() comparison.
    Messages() { MessageService::clearHistory(); }
    QStringList texts() const
    {
        QStringList l;
        // Copies only the text of each recorded message in order, so comparisons against a
        // QStringList check both count and order.
        for (const auto& m : MessageService::history())
            l << m.text;
        return l;
    }
};

// A small stand-in for the settings form holding the controls the items use.
struct MiniForm {
    // The parent widget is owned here, and every control add() creates is its Qt child, so all are
    // deleted together when the form goes out of scope.
    std::unique_ptr<QWidget> w{new QWidget};
    // Creates a control of type T under the form and gives it the object name that items and
    // MakeParamItem look for: an item name plus a suffix such as Edit, EnableCheckBox, ComboBox,
    // RadioGroup or CheckBox.
    template <class T>
    T* add(const QString& name)
    {
        auto* c = new T(w.get());
        c->setObjectName(name);
        return c;
    }
};

} // namespace

// QObject is needed for QtTest's slot discovery. SessionCases supplies the session(), beginCase()
// and endCase() used here, and setReply() loads a controller reply into that session's exchange.
class TstConfItems : public QObject, public SessionCases {
    Q_OBJECT
    void setReply(const std::string& r) { session().exchange.reply = QByteArray::fromStdString(r).left(kMaxReply); }

private:
    // Kept as a plain private method rather than a slot, so QtTest never runs it on its own.
    // commaLocales calls it once under each locale it sets up.
    void localeCases();   // the checks that must hold in every locale

private slots:
    // QtTest calls init and cleanup around every test function, each data row included, so each
    // row starts from a fresh session case.
    void init() { beginCase(); }
    void cleanup() { endCase(); }
    // Each *_data slot builds a table of rows, and QtTest then calls the matching slot once per
    // row, with QFETCH reading the columns.
    void parseInt_data();
    void parseInt();
    void parseFloat_data();
    void parseFloat();
    void parseSigned_data();
    void parseSigned();
    void letterAndText();
    void textToNumber_data();
    void textToNumber();
    void scanInt_data();
    void scanInt();
    void keys_data();
    void keys();
    void intChangeRule();
    void enableBoxRules();
    void comboRadioCheck();
    void floatFormats_data();
    void floatFormats();
    void floatChangeRule();
    void echoOfWrittenReal_data();
    void echoOfWrittenReal();
    void savedRealText_data();
    void savedRealText();
    void factoryFailures();
    void messageGate();
    void commaLocales();
};

// ---- parsers -------------------------------------------------------------------

void TstConfItems::parseInt_data()
{
    QTest::addColumn<QByteArray>("replyBody");   // empty: use `text`
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("message");
    // Rows with a reply body leave text empty, so the Src of an empty string makes the parser read
    // the session reply. The file rows do the reverse and pass the text itself.
    QTest::newRow("blanks") << QByteArray("A=   12") << QByteArray() << QByteArray("A=") << true << 12 << false;
    QTest::newRow("prefix") << QByteArray("A=12abc") << QByteArray() << QByteArray("A=") << true << 12 << false;
    QTest::newRow("minus zero") << QByteArray("D=-0") << QByteArray() << QByteArray("D=") << true << 0 << false;
    QTest::newRow("plus") << QByteArray("D= +3") << QByteArray() << QByteArray("D=") << true << 3 << false;
    QTest::newRow("max") << QByteArray("A=2147483647") << QByteArray() << QByteArray("A=") << true << 2147483647 << false;
    QTest::newRow("min+1") << QByteArray("A=-2147483647") << QByteArray() << QByteArray("A=") << true << -2147483647 << false;
    // INT_MIN is refused with the integer error box even though it fits in an int, while one above
    // it ("min+1") is accepted. The output keeps its starting 7.
    QTest::newRow("marker") << QByteArray("A=-2147483648") << QByteArray() << QByteArray("A=") << false << 7 << true;
    QTest::newRow("over") << QByteArray("A=2147483648") << QByteArray() << QByteArray("A=") << false << 7 << true;
    QTest::newRow("huge") << QByteArray("A=99999999999999999999") << QByteArray() << QByteArray("A=") << false << 7 << true;
    QTest::newRow("letters") << QByteArray("A=x") << QByteArray() << QByteArray("A=") << false << 7 << true;
    // A missing key is not an input error: the parser returns false, shows nothing and leaves the
    // output at 7, the same as in the "absent" row.
    QTest::newRow("only blanks") << QByteArray("A=   ") << QByteArray() << QByteArray("Q=") << false << 7 << false;
    QTest::newRow("absent") << QByteArray("B=1") << QByteArray() << QByteArray("A=") << false << 7 << false;
    // The key appears only in the echo line that reply() puts first, and field lookups skip that
    // line, so it counts as absent.
    QTest::newRow("echo only") << QByteArray("Z=1") << QByteArray() << QByteArray("X.A") << false << 7 << false;
    // In the file text a leading '#' line comes before the field, and the key carries the same
    // backslash prefix that the file form of a name uses.
    QTest::newRow("file") << QByteArray() << QByteArray("# Num=1\r\n\\\\\\MFA1=5\r\n") << QByteArray("\\\\\\MFA1=") << true << 5 << false;
    QTest::newRow("file absent") << QByteArray() << QByteArray("\\\\\\MFA2=5") << QByteArray("\\\\\\MFA1=") << false << 7 << false;
}

void TstConfItems::parseInt()
{
    QFETCH(QByteArray, replyBody);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, key);
    QFETCH(bool, ok);
    QFETCH(int, value);
    QFETCH(bool, message);
    const vaxtest::ExpectBoxes boxes {{message ? QString::fromUtf8(kIntInputError) : QString()}};
    Messages m;
    setReply(reply(replyBody.toStdString()));
    // The output starts at 7 so that every failing row also proves the parser leaves it untouched.
    int v = 7;
    QCOMPARE(ParseIntField(key.toStdString(), v, Src(text.toStdString())), ok);
    QCOMPARE(v, value);
    QCOMPARE(m.texts(), message ? QStringList{QString::fromUtf8(kIntInputError)} : QStringList{});
}

void TstConfItems::parseFloat_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    // The decimals column is what the parser writes through its last argument. "12.500" gives 3
    // and ".5" gives 1, while "-1.25", "1e3" and "1,5" give 0, failures give 0, and a file source
    // gives -1.
    QTest::newRow("12.500") << QByteArray("12.500") << false << true << 12.5 << 3;
    QTest::newRow("12") << QByteArray("12") << false << true << 12.0 << 0;
    QTest::newRow(".5") << QByteArray(".5") << false << true << 0.5 << 1;
    QTest::newRow("0.10") << QByteArray("0.10") << false << true << 0.1 << 2;
    QTest::newRow("signed") << QByteArray("-1.25") << false << true << -1.25 << 0;
    QTest::newRow("blanks") << QByteArray("  7.25") << false << true << 7.25 << 2;
    // A comma ends the number: "1,5" reads as 1.0 and is accepted without a message, because reply
    // fields always use a point.
    QTest::newRow("comma stops") << QByteArray("1,5") << false << true << 1.0 << 0;
    QTest::newRow("many decimals") << QByteArray("1.123456789012") << false << true << 1.123456789012 << 12;
    QTest::newRow("exponent") << QByteArray("1e3") << false << true << 1000.0 << 0;
    // NaN, infinities and an exponent beyond double range are all rejected with the real-number
    // error box. The value keeps its starting 9.0.
    QTest::newRow("nan") << QByteArray("nan") << false << false << 9.0 << 0;
    QTest::newRow("inf") << QByteArray("inf") << false << false << 9.0 << 0;
    QTest::newRow("-inf") << QByteArray("-inf") << false << false << 9.0 << 0;
    QTest::newRow("overflow") << QByteArray("1e400") << false << false << 9.0 << 0;
    QTest::newRow("garbage") << QByteArray("abc") << false << false << 9.0 << 0;
    QTest::newRow("file") << QByteArray("3.5") << true << true << 3.5 << -1;
}

void TstConfItems::parseFloat()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, fromFile);
    QFETCH(bool, ok);
    QFETCH(double, value);
    QFETCH(int, decimals);
    const vaxtest::ExpectBoxes boxes {{ok ? QString() : QString::fromUtf8(kFloatInputError)}};
    Messages m;
    double v = 9.0;
    bool r;
    // Starts at 99 so each row, failures and the file case included, proves the parser wrote the
    // decimals count.
    int found = 99;
    if (fromFile) {
        // The file path passes the key with its backslash prefix and an Src holding the line. The
        // reply path sets the session reply and passes a ReplySource.
        r = ParseFloatField("\\\\\\MPD=", v, Src("\\\\\\MPD=" + body.toStdString() + "\r\n"), &found);
    } else {
        setReply(reply("D=" + body.toStdString()));
        r = ParseFloatField("D=", v, ReplySource(session()), &found);
    }
    QCOMPARE(r, ok);
    QCOMPARE(v, value);
    QCOMPARE(found, decimals);
    QCOMPARE(m.texts(), ok ? QStringList{} : QStringList{QString::fromUtf8(kFloatInputError)});
}

void TstConfItems::parseSigned_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("plus");
    QTest::addColumn<bool>("minus");
    // The value column is the magnitude, and the flags record which sign was written. "-1" gives 1
    // with minus set, "-0" gives 0 with minus set, and " +3" gives 3 with neither flag, because a
    // blank before the sign leaves both cleared.
    QTest::newRow("-1") << QByteArray("-1") << true << 1 << false << true;
    QTest::newRow("+2") << QByteArray("+2") << true << 2 << true << false;
    QTest::newRow("15") << QByteArray("15") << true << 15 << false << false;
    QTest::newRow(" +3") << QByteArray(" +3") << true << 3 << false << false;
    QTest::newRow("-0") << QByteArray("-0") << true << 0 << false << true;
    QTest::newRow("x") << QByteArray("x") << false << 0 << false << false;
    // A magnitude past 32 bits is refused with the integer error box, and the flags are then not
    // checked.
    QTest::newRow("too big") << QByteArray("+4294967296") << false << 0 << false << false;
}

void TstConfItems::parseSigned()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(int, value);
    QFETCH(bool, plus);
    QFETCH(bool, minus);
    const vaxtest::ExpectBoxes boxes {{ok ? QString() : QString::fromUtf8(kIntInputError)}};
    Messages m;
    // An unrelated field comes first, so the parser must find D= by its key rather than take the
    // first line.
    setReply(reply("M=3\r\nD=" + body.toStdString()));
    int v = 0;
    // Both flags start true, so each passing row shows the parser clears the one not written.
    bool p = true, n = true;
    QCOMPARE(ParseSignedIntField("D=", v, p, n, ReplySource(session())), ok);
    if (ok) {
        QCOMPARE(v, value);
        QCOMPARE(p, plus);
        QCOMPARE(n, minus);
    }
    QCOMPARE(m.texts().size(), ok ? 0 : 1);
}

void TstConfItems::letterAndText()
{
    const vaxtest::ExpectBoxes boxes {{QString::fromUtf8(kLetterInputError)}};
    Messages m;
    // Built without reply(): an echo line, a '#' comment line, then the field, with no end marker.
    // The letter parser must skip the comment line and read 'B'.
    setReply("\\\\\\\\\\0\r\n# Версия прошивки: 1.2*\r\nP=B\r\n");
    char c = 0;
    QVERIFY(ParseLetterField("P=", c, Src(std::string()), true));
    QCOMPARE(c, 'B');
    setReply(reply("P=3"));
    // A digit is not a letter, so the parse fails. With the last argument false no box appears,
    // which the empty texts() right after confirms.
    QVERIFY(!ParseLetterField("P=", c, Src(std::string()), false));
    QVERIFY(m.texts().isEmpty());
    // The same failing field with the last argument true raises the letter error box exactly once.
    QVERIFY(!ParseLetterField("P=", c, Src(std::string()), true));
    QCOMPARE(m.texts(), QStringList{QString::fromUtf8(kLetterInputError)});

    // The text parser searches the echo line too and stops at '*'.
    setReply("\\\\\\\\\\0 K:  abc*\r\nV: 12\r\n");
    std::string out;
    // The text runs from after the key and its blanks up to the '*'. Here the result is 3 with out
    // holding abc, and the result is 0 where no '*' closes the text.
    QCOMPARE(ParseTextField("K:", out, ReplyText(session())), 3);
    QCOMPARE(out, std::string("abc"));
    QCOMPARE(ParseTextField("V:", out, ReplyText(session())), 0);   // no '*' follows
    // FindInReply ignores the echo line, so K:, which is present only there, yields -1, while V:
    // on the next line yields a positive offset.
    QCOMPARE(FindInReply("K:", ReplyText(session())), -1);          // only in the echo line
    QVERIFY(FindInReply("V:", ReplyText(session())) > 0);
    QVERIFY(ReplyContains("V:", ReplySource(session())));
    // With a file Src, ReplyContains looks only at that text and never at the session reply, which
    // does hold V:.
    QVERIFY(!ReplyContains("V:", Src("file text")));
    QCOMPARE(GetReplyLine("V:", ReplyText(session())), std::string("V: 12"));
    // Without a CR LF the whole reply is the echo line, so both the containment check and the line
    // lookup find nothing.
    setReply("no line break V: 1");
    QVERIFY(!ReplyContains("V:", ReplySource(session())));
    QCOMPARE(GetReplyLine("V:", ReplyText(session())), std::string());
    // A last line without CR LF ends at the ESC of the end marker, and the
    // text for a message is decoded and free of control characters.
    setReply("\\\\\\\\\\X\r\nV: 13\x1b[?25h");
    QCOMPARE(GetReplyLine("V:", ReplyText(session())), std::string("V: 13"));
    // A lone CR ends the line and the bell between 1 and 4 is dropped, so the decoded message text
    // reads the key followed by 14.
    setReply("\\\\\\\\\\X\r\n\xc2\xe0\xe6\xed\xee: 1\a" "4\rmore");
    QCOMPARE(ReplyLineText(QStringLiteral("Важно:"), ReplyText(session())), QStringLiteral("Важно: 14"));
}

void TstConfItems::textToNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("intOk");
    QTest::addColumn<int>("intValue");
    QTest::addColumn<bool>("floatOk");
    QTest::addColumn<double>("floatValue");
    // TextToInt takes padding and a sign but no fraction. TextToFloat also takes a point or a
    // comma, so "1,5" and "1.5" both give 1.5.
    QTest::newRow("12") << "12" << true << 12 << true << 12.0;
    QTest::newRow("padded") << " 12 " << true << 12 << true << 12.0;
    QTest::newRow("+5") << "+5" << true << 5 << true << 5.0;
    QTest::newRow("-5") << "-5" << true << -5 << true << -5.0;
    QTest::newRow("1.5") << "1.5" << false << 0 << true << 1.5;
    QTest::newRow("1,5") << "1,5" << false << 0 << true << 1.5;
    QTest::newRow("-0,25") << "-0,25" << false << 0 << true << -0.25;
    QTest::newRow("empty") << "" << false << 0 << false << 0.0;
    QTest::newRow("12a") << "12a" << false << 0 << false << 0.0;
    QTest::newRow("1.2.3") << "1.2.3" << false << 0 << false << 0.0;
    // Out of int range, or the INT_MIN value, fails as an integer but still converts as a real.
    QTest::newRow("over") << "2147483648" << false << 0 << true << 2147483648.0;
    QTest::newRow("marker") << "-2147483648" << false << 0 << true << -2147483648.0;
    QTest::newRow("nan") << "nan" << false << 0 << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0 << false << 0.0;
    // A trailing non-Latin letter is rejected by both conversions, just like "12a".
    QTest::newRow("cyrillic") << "12д" << false << 0 << false << 0.0;
}

// A number at the start of a text (the probe reads the highest input number
// behind "должен быть ").
void TstConfItems::scanInt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("number and words") << QByteArray("15 или меньше") << true << 15;
    QTest::newRow("blanks and sign") << QByteArray(" \t+7") << true << 7;
    QTest::newRow("negative") << QByteArray("-3x") << true << -3;
    QTest::newRow("no number") << QByteArray("x15") << false << 0;
    // The sign must touch the digits: "- 5" fails, while leading blanks and tabs before the sign
    // are skipped.
    QTest::newRow("sign alone") << QByteArray("- 5") << false << 0;
    QTest::newRow("empty") << QByteArray("") << false << 0;
    QTest::newRow("over 32 bits") << QByteArray("99999999999") << false << 0;
    // INT_MIN is refused here too, as in the reply parser, while INT_MAX is accepted.
    QTest::newRow("no-value marker") << QByteArray("-2147483648") << false << 0;
    QTest::newRow("largest") << QByteArray("2147483647") << true << 2147483647;
}

void TstConfItems::scanInt()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    Messages m;
    // Starts at -77 so failing rows show ScanInt leaves the output unchanged.
    int out = -77;
    QCOMPARE(ScanInt(text.constData(), out), ok);
    QCOMPARE(out, ok ? value : -77);
    // ScanInt reports failure only through its result and never raises a box, unlike the field
    // parsers.
    QVERIFY(m.texts().isEmpty());   // it shows nothing
}

void TstConfItems::textToNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, intOk);
    QFETCH(int, intValue);
    QFETCH(bool, floatOk);
    QFETCH(double, floatValue);
    int i = 0;
    // Both conversions run on the same text, and values are compared only where the conversion is
    // expected to succeed.
    QCOMPARE(TextToInt(text, i), intOk);
    if (intOk)
        QCOMPARE(i, intValue);
    double f = 0.0;
    QCOMPARE(TextToFloat(text, f), floatOk);
    if (floatOk)
        QCOMPARE(f, floatValue);
}

// ---- items -----------------------------------------------------------------------

void TstConfItems::keys_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("replyKey");
    QTest::addColumn<QString>("protocolKey");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("instance");
    // Each row derives its keys from the name. The reply key is the last letter plus '='. The
    // group is the name without its last letter and trailing digit. The instance is that digit, or
    // 0 without one. So MFA1 gives A=, group MF, instance 1 and the protocol key MF, C, 1, A
    // behind the backslash prefix.
    QTest::newRow("MFA1") << "MFA1" << "A=" << "\\\\\\\\\\MFC1A" << "MF" << 1;
    QTest::newRow("MCZ4") << "MCZ4" << "Z=" << "\\\\\\\\\\MCC4Z" << "MC" << 4;
    QTest::newRow("MHPI") << "MHPI" << "I=" << "\\\\\\\\\\MHPI" << "MHP" << 0;
    QTest::newRow("MHTT") << "MHTT" << "T=" << "\\\\\\\\\\MHTT" << "MHT" << 0;
    QTest::newRow("MPQ") << "MPQ" << "Q=" << "\\\\\\\\\\MPQ" << "MP" << 0;
    QTest::newRow("PP") << "PP" << "P=" << "\\\\\\\\\\PP" << "P" << 0;
}

void TstConfItems::keys()
{
    QFETCH(QString, name);
    QFETCH(QString, replyKey);
    QFETCH(QString, protocolKey);
    QFETCH(QString, group);
    QFETCH(int, instance);
    MiniForm f;
    f.add<QLineEdit>(name + "Edit");
    // The third argument false means the item is always written. The form holds only the Edit
    // control, so the item is built without an enable box.
    ItemIntEdit it(session(), name.toStdString(), false, f.w.get());
    QCOMPARE(QString::fromStdString(it.ReplyKey()), replyKey);
    // The file key is the item name between the backslash prefix and '='.
    QCOMPARE(QString::fromStdString(it.FileKey()), "\\\\\\" + name + "=");
    QCOMPARE(QString::fromStdString(it.ProtocolKey()), protocolKey);
    QCOMPARE(QString::fromStdString(it.Group()), group);
    QCOMPARE(it.Instance(), instance);
    // Never loaded: no value, empty file line.
    QVERIFY(it.IsEmpty());
    QCOMPARE(it.FileLine(), std::string());
    QVERIFY(!it.HasConfirmedValue());
}

void TstConfItems::intChangeRule()
{
    Messages m;
    MiniForm f;
    auto* edit = f.add<QLineEdit>("MPQEdit");
    auto* box = f.add<QCheckBox>("MPQEnableCheckBox");
    f.add<QLineEdit>("MPUEdit");
    // The items' constructors find MPQEdit, MPQEnableCheckBox and MPUEdit on the form by name.
    ItemIntEdit mpq(session(), "MPQ", true, f.w.get());    // written only when changed
    ItemIntEdit mpu(session(), "MPU", false, f.w.get());
    // Clears the write protocol so the later comparison sees only this case's entries. The
    // reference below tracks every later append.
    session().write.protocol.clear();
    const QStringList& protocol = session().write.protocol;

    // One reply carries both fields, and each item picks out its own reply key.
    setReply(reply("U=5\r\nQ=100"));
    QVERIFY(mpq.LoadFromText(ReplySource(session())));
    QVERIFY(mpu.LoadFromText(ReplySource(session())));
    QCOMPARE(edit->text(), QString("100"));
    // Loading a value ticks the item's enable box as well as filling the edit, and records 100 as
    // the confirmed value.
    QVERIFY(box->isChecked());
    QCOMPARE(mpq.ConfirmedValue(), 100);
    QCOMPARE(mpq.FileLine(), std::string("\\\\\\MPQ=100"));

    // In changes mode an item whose edit still matches its confirmed value adds nothing.
    // CollectForWrite still returns true, since nothing failed.
    SetWriteChangesMode(session());
    std::string cmd;
    QVERIFY(mpq.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string());
    QVERIFY(mpq.Unchanged());
    // VerifyWritten returns 0 for an item that was not written, without reading the source. In
    // this test 1 means the field was missing from the echo and 2 means the controller answered
    // another value.
    QCOMPARE(mpq.VerifyWritten(Src("garbage without the key")), 0);   // not written: not looked at

    // A change that is never confirmed stays a change.
    edit->setText("150");
    // A change is appended as reply key and value, logged to the protocol with the protocol key,
    // and stored in value, which FileLine then reports.
    QVERIFY(mpq.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string("Q=150"));
    QCOMPARE(protocol, QStringList{"\\\\\\\\\\MPQ=150"});
    QCOMPARE(mpq.value, 150);
    QCOMPARE(mpq.FileLine(), std::string("\\\\\\MPQ=150"));   // the file writer sees the collected value
    cmd.clear();
    // With no confirmation in between, a second collect sends the same change again.
    QVERIFY(mpq.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string("Q=150"));

    // Missing from the write reply: 1, nothing confirmed.
    setReply(reply("U=5"));
    // The echo lacks Q=, so the result is 1 and the confirmed value stays at the loaded 100.
    QCOMPARE(mpq.VerifyWritten(ReplySource(session())), 1);
    QCOMPARE(mpq.ConfirmedValue(), 100);

    // Verified: confirmed, the next collect is unchanged.
    setReply(reply("Q=150"));
    // An echo equal to the value sent confirms 150, so the edit now matches and the next collect
    // is empty.
    QCOMPARE(mpq.VerifyWritten(ReplySource(session())), 0);
    cmd.clear();
    QVERIFY(mpq.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string());

    // The controller clamps: 2, the item takes the value; the edit is not updated.
    edit->setText("70000");
    cmd.clear();
    QVERIFY(mpq.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string("Q=70000"));
    setReply(reply("Q=60000"));
    // The controller answered 60000 for 70000, so the result is 2 and both value and confirmed
    // value take 60000. The edit keeps 70000 until it is set to 60000, after which nothing
    // differs.
    QCOMPARE(mpq.VerifyWritten(ReplySource(session())), 2);
    QCOMPARE(mpq.value, 60000);
    QCOMPARE(mpq.ConfirmedValue(), 60000);
    QCOMPARE(edit->text(), QString("70000"));
    edit->setText("60000");
    cmd.clear();
    QVERIFY(mpq.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string());

    // Write-all mode: the only-if-changed item stays out, the other goes in.
    SetWriteAllMode(session());
    cmd.clear();
    QVERIFY(mpq.CollectForWrite(cmd));
    QVERIFY(mpu.CollectForWrite(cmd));
    // mpq was built to be written only when changed, so write-all mode still leaves it out. mpu
    // adds U=5, the value it loaded.
    QCOMPARE(cmd, std::string("U=5"));

    // After a file load every value counts as changed, in changes mode too.
    SetWriteChangesMode(session());
    // A file load sets LoadedFromFile and drops the confirmed value, so even in changes mode the
    // collect sends Q=60000.
    QVERIFY(mpq.LoadFromText(Src("# Num=\r\n\\\\\\MPQ=60000\r\n")));
    QVERIFY(mpq.LoadedFromFile());
    QVERIFY(!mpq.HasConfirmedValue());
    cmd.clear();
    QVERIFY(mpq.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string("Q=60000"));

    // An edit that is not a number: collect fails, the value stays.
    edit->setText("12x");
    // A non-numeric edit makes the collect fail. The value stays at the last one taken.
    QVERIFY(!mpq.CollectForWrite(cmd));
    QCOMPARE(mpq.value, 60000);

    // ConfirmValue for writers that check a group by other means.
    edit->setText("60000");
    // The session reply is still the Q=60000 echo, so this device read confirms 60000 again before
    // 61 is typed.
    QVERIFY(mpq.LoadFromText(ReplySource(session())));   // device read: confirmed again
    edit->setText("61");
    cmd.clear();
    QVERIFY(mpq.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string("Q=61"));
    // ConfirmValue marks the collected 61 as confirmed without any reply, so the next collect
    // finds no change.
    mpq.ConfirmValue();
    cmd.clear();
    QVERIFY(mpq.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string());
    // None of the steps above, including the failed collect of "12x", raises a message.
    QVERIFY(m.texts().isEmpty());
}

void TstConfItems::enableBoxRules()
{
    const vaxtest::ExpectBoxes boxes {{QString::fromUtf8(kIntInputError)}};   // the malformed field
    Messages m;
    MiniForm f;
    auto* edit = f.add<QLineEdit>("SSHEdit");
    auto* box = f.add<QCheckBox>("SSHEnableCheckBox");
    f.add<QLineEdit>("MSTEdit");
    ItemIntEdit withBox(session(), "SSH", false, f.w.get());
    ItemIntEdit noBox(session(), "MST", false, f.w.get());
    // The enable box is found by the item name plus EnableCheckBox. MST has no such control on the
    // form, so it gets nullptr.
    QCOMPARE(withBox.EnableBox(), box);
    QCOMPARE(noBox.EnableBox(), nullptr);

    setReply(reply("H=1200\r\nT=7"));
    QVERIFY(withBox.LoadFromText(ReplySource(session())));
    QVERIFY(noBox.LoadFromText(ReplySource(session())));
    QVERIFY(box->isChecked());

    // Field missing: with a box the item is cleared, without it fails and keeps its value.
    setReply(reply("L=300"));
    // With an enable box, a missing field is a valid empty state: the load succeeds, the item
    // becomes empty, the box is unticked and the edit cleared.
    QVERIFY(withBox.LoadFromText(ReplySource(session())));
    QVERIFY(withBox.IsEmpty());
    QVERIFY(!box->isChecked());
    QCOMPARE(edit->text(), QString());
    // Without a box, a missing field fails the load and keeps the 7 read earlier.
    QVERIFY(!noBox.LoadFromText(ReplySource(session())));
    QCOMPARE(noBox.value, 7);

    // A malformed field: the parser's box, then treated as missing.
    setReply(reply("T=abc"));
    // T=abc raises the integer box from the parser, and the load then fails as for a missing
    // field, without a second message.
    QVERIFY(!noBox.LoadFromText(ReplySource(session())));
    QCOMPARE(m.texts(), QStringList{QString::fromUtf8(kIntInputError)});

    // Unticked box: no value, nothing appended, empty file line.
    edit->setText("1300");
    box->setChecked(false);
    std::string cmd;
    // Write-all mode with the box unticked: the collect succeeds but adds nothing, the item is
    // empty, the file line is empty and verification has nothing to check.
    SetWriteAllMode(session());
    QVERIFY(withBox.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string());
    QVERIFY(withBox.IsEmpty());
    QCOMPARE(withBox.FileLine(), std::string());
    QCOMPARE(withBox.VerifyWritten(ReplySource(session())), 0);
    // Ticked again and filled: taken, so range-checked and saved.
    box->setChecked(true);
    QVERIFY(withBox.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string("H=1300"));
    QVERIFY(!withBox.IsEmpty());
    QCOMPARE(withBox.FileLine(), std::string("\\\\\\SSH=1300"));
}

void TstConfItems::comboRadioCheck()
{
    MiniForm f;
    auto* combo = f.add<QComboBox>("MFI3ComboBox");
    combo->addItems({"1", "2", "3", "4"});
    auto* radio = f.add<TRadioGroup>("PDDRadioGroup");
    radio->setItems({"Отключен", "Выход 0", "Выход 1"});
    auto* check = f.add<QCheckBox>("MCE1CheckBox");
    // The fourth argument is added to the control's index to give the value. Here index 0 gives 1
    // and value 3 shows index 2. For PDD, -1 maps index 0 to -1 and value 1 to index 2. For MCE1,
    // 0 maps a ticked box to 1.
    ItemIntCombobox mfi(session(), "MFI3", false, 1, f.w.get());
    ItemIntRadiogroup pdd(session(), "PDD", false, -1, f.w.get());
    ItemIntCheckbox mce(session(), "MCE1", true, 0, f.w.get());
    ItemIntCombobox pzt(session(), "PZT", false, 0, f.w.get());   // no control on the form

    int v = 0;
    combo->setCurrentIndex(0);
    QVERIFY(mfi.ReadControl(v));
    QCOMPARE(v, 1);
    mfi.value = 3;
    mfi.ShowValue();
    QCOMPARE(combo->currentIndex(), 2);
    // With no entry selected the combo box yields no value, so the collect fails.
    combo->setCurrentIndex(-1);
    std::string cmd;
    QVERIFY(!mfi.CollectForWrite(cmd));

    radio->setItemIndex(0);
    QVERIFY(pdd.ReadControl(v));
    QCOMPARE(v, -1);
    pdd.value = 1;
    pdd.ShowValue();
    QCOMPARE(radio->itemIndex(), 2);
    // DisableControl clears the selection to -1, disables the group and leaves the item empty.
    pdd.DisableControl();
    QCOMPARE(radio->itemIndex(), -1);
    QVERIFY(!radio->isEnabled());
    QVERIFY(pdd.IsEmpty());

    check->setChecked(true);
    QVERIFY(mce.ReadControl(v));
    QCOMPARE(v, 1);
    mce.value = 0;
    mce.ShowValue();
    QVERIFY(!check->isChecked());

    // PZT has no control on the form. ReadControl fails and ShowValue does nothing, but ClearValue
    // still empties the item.
    QCOMPARE(ControlOf(&pzt), nullptr);
    QVERIFY(!pzt.ReadControl(v));
    pzt.value = 2;
    pzt.ShowValue();   // nothing to show, no crash
    pzt.ClearValue();
    QVERIFY(pzt.IsEmpty());
}

void TstConfItems::floatFormats_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("clamped");
    QTest::addColumn<double>("resolution");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("saved");
    // UpdateFormats clamps decimals to 0 through 8, as the rows -3 and 12 show. Display uses the
    // clamped count, the write format one more, and resolution is ten to the minus clamped. For
    // 12.6 with 0 decimals, the display reads 13, the write text 12.6 and the saved text 12.6.
    QTest::newRow("0") << 0 << 0 << 1.0 << 12.6 << "13" << "12.6" << "12.6";
    QTest::newRow("0, whole") << 0 << 0 << 1.0 << 100.0 << "100" << "100.0" << "100";
    QTest::newRow("1") << 1 << 1 << 0.1 << 12.3 << "12.3" << "12.30" << "12.3";
    QTest::newRow("2") << 2 << 2 << 0.01 << 1.5 << "1.50" << "1.500" << "1.50";
    QTest::newRow("3") << 3 << 3 << 0.001 << 839.009 << "839.009" << "839.0090" << "839.009";
    QTest::newRow("6") << 6 << 6 << 1e-6 << 0.25 << "0.250000" << "0.2500000" << "0.250000";
    QTest::newRow("6, every digit") << 6 << 6 << 1e-6 << 0.123456 << "0.123456" << "0.1234560" << "0.123456";
    QTest::newRow("negative") << -3 << 0 << 1.0 << -2.4 << "-2" << "-2.4" << "-2.4";
    QTest::newRow("too many") << 12 << 8 << 1e-8 << 1.5 << "1.50000000" << "1.500000000" << "1.50000000";
}

void TstConfItems::floatFormats()
{
    QFETCH(int, decimals);
    QFETCH(int, clamped);
    QFETCH(double, resolution);
    QFETCH(double, value);
    QFETCH(QString, display);
    QFETCH(QString, written);
    QFETCH(QString, saved);
    MiniForm f;
    auto* edit = f.add<QLineEdit>("COCEdit");
    ItemFloatEdit it(session(), "COC", false, 1, f.w.get());
    it.decimals = decimals;   // as a reader sets it from the reply
    // The formats must be updated after decimals change. Otherwise DisplayDigits, WriteDigits and
    // Resolution keep the old counts.
    it.UpdateFormats();
    QCOMPARE(it.decimals, clamped);
    QCOMPARE(it.DisplayDigits(), clamped);
    QCOMPARE(it.WriteDigits(), clamped + 1);
    // A relative tolerance is used because powers of ten below 1 are not exact in binary.
    QVERIFY(qAbs(it.Resolution() - resolution) < resolution * 1e-9);
    it.value = value;
    // The value is set directly rather than loaded, so the no-value flag has to be cleared by hand
    // for ShowValue and FileLine to use it.
    it.noValue = false;
    it.ShowValue();
    QCOMPARE(edit->text(), display);
    // Saved with the decimals shown, more where the value carries more.
    QCOMPARE(QString::fromStdString(it.FileLine()), "\\\\\\COC=" + saved);
    QCOMPARE(QString::fromStdString(it.FormatWrite(value)), written);
    // An untouched edit stands for the value it shows, sent with one decimal
    // more; a typed text is sent as typed, though it rounds to the text shown.
    SetWriteAllMode(session());
    std::string cmd;
    QVERIFY(it.CollectForWrite(cmd));
    QCOMPARE(QString::fromStdString(cmd), "C=" + written);
    QCOMPARE(it.value, value);
    // The typed value differs by 0.4 of a step. With 1 decimal and 12.3 it is 12.34, which still
    // displays as 12.3. Sent as typed, it becomes the new value.
    const double typed = value + 0.4 * it.Resolution();
    edit->setText(QString::fromStdString(it.FormatWrite(typed)));
    QCOMPARE(QString::fromStdString(it.FormatDisplay(typed)), display);
    cmd.clear();
    QVERIFY(it.CollectForWrite(cmd));
    QCOMPARE(QString::fromStdString(cmd), "C=" + QString::fromStdString(it.FormatWrite(typed)));
    QVERIFY(it.value != value);
}

void TstConfItems::floatChangeRule()
{
    Messages m;
    MiniForm f;
    auto* edit = f.add<QLineEdit>("MPDEdit");
    f.add<QCheckBox>("MPDEnableCheckBox");
    // With 1 as the fourth argument the edit shows one decimal, as 12.345 showing 12.3 below
    // proves, while value keeps the controller's full 12.345.
    ItemFloatEdit mpd(session(), "MPD", false, 1, f.w.get());
    QVERIFY(mpd.IsEmpty());
    QCOMPARE(mpd.FileLine(), std::string());

    // The controller holds more digits than the edit shows.
    setReply(reply("D=12.345"));
    QVERIFY(mpd.LoadFromText(ReplySource(session())));
    QCOMPARE(edit->text(), QString("12.3"));
    SetWriteChangesMode(session());
    std::string cmd;
    QVERIFY(mpd.CollectForWrite(cmd));
    // The edit still shows what the item put there, so nothing is sent and value keeps all of the
    // controller's digits.
    QCOMPARE(cmd, std::string());   // untouched: not rewritten
    QCOMPARE(mpd.value, 12.345);
    // The text it shows, typed again: still the controller's value.
    edit->setText("12.3");
    QVERIFY(mpd.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string());
    QCOMPARE(mpd.value, 12.345);
    // Another text that rounds to the one shown is typed: a change, taken
    // and sent as typed.
    edit->setText("12.34");
    QVERIFY(mpd.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string("D=12.34"));
    QCOMPARE(mpd.value, 12.34);
    edit->setText("12.3");
    cmd.clear();

    // Typed with a comma: a change, sent with one decimal more.
    edit->setText("12,5");
    QVERIFY(mpd.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string("D=12.50"));
    QCOMPARE(mpd.FileLine(), std::string("\\\\\\MPD=12.5"));
    // An echo with fewer digits, the value sent rounded to them, confirms.
    setReply(reply("D=12.5"));
    // The echo 12.5 matches the value sent rounded to the echo's own decimal, so it confirms, and
    // the next collect is empty.
    QCOMPARE(mpd.VerifyWritten(ReplySource(session())), 0);
    cmd.clear();
    QVERIFY(mpd.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string());
    // An echo no rounding of the value sent gives: the item takes the
    // controller's value.
    edit->setText("20");
    QVERIFY(mpd.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string("D=20.00"));
    setReply(reply("D=19.5"));
    // 19.5 is no rounding or cut of 20.00, so the result is 2 and value takes 19.5. The edit keeps
    // the typed 20.
    QCOMPARE(mpd.VerifyWritten(ReplySource(session())), 2);
    QCOMPARE(mpd.value, 19.5);
    QCOMPARE(edit->text(), QString("20"));

    // A write that never got confirmed leaves the change pending.
    edit->setText("7.7");
    cmd.clear();
    QVERIFY(mpd.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string("D=7.70"));
    cmd.clear();
    // Without a VerifyWritten in between, 7.7 is collected and sent again.
    QVERIFY(mpd.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string("D=7.70"));

    // Loaded from a file: decimals untouched, no reply decimals, every value a change.
    QVERIFY(mpd.LoadFromText(Src("\\\\\\MPD=3.25\r\n")));
    // A file gives no reply decimals, which reads as -1, and the item's display decimals stay at
    // 1.
    QCOMPARE(mpd.ReplyDecimals(), -1);
    QCOMPARE(edit->text(), QString("3.2"));   // printf rounding of the binary value
    // Untouched, the edit stands for the file's value, not for its rounded text.
    cmd.clear();
    QVERIFY(mpd.CollectForWrite(cmd));
    // The untouched edit stands for the file's 3.25, so that is sent instead of the 3.2 the edit
    // shows.
    QCOMPARE(cmd, std::string("D=3.25"));
    QVERIFY(m.texts().isEmpty());
}

void TstConfItems::factoryFailures()
{
    // The expected boxes, in the order the failing MakeParamItem calls below raise them.
    const vaxtest::ExpectBoxes boxes {
        {"Неизвестный тип для создания компонента!"},
        {"Не могу найти TEdit * XYZEdit !"},
        {"Не могу найти TRadioGroup * CBRadioGroup !"},
    };
    Messages m;
    MiniForm f;
    f.add<QLineEdit>("CHHEdit");
    // MakeParamItem returns the name and a newly built item. On success the caller owns the
    // pointer and deletes it here.
    auto ok = MakeParamItem(session(), "CHH", KindFloat, 0, 0, f.w.get());
    QVERIFY(ok.second);
    QCOMPARE(ok.second->Kind(), KindFloat);
    delete ok.second;
    // An unknown kind yields a null item with the name still returned, and raises the unknown-type
    // box titled as a creation error.
    auto bad = MakeParamItem(session(), "CHH", 7, 0, 0, f.w.get());
    QCOMPARE(bad.first, std::string("CHH"));
    QCOMPARE(bad.second, nullptr);
    // A missing edit or radio group yields a null item and a box naming the control looked up by
    // item name plus suffix.
    auto missing = MakeParamItem(session(), "XYZ", KindIntEdit, 0, 0, f.w.get());
    QCOMPARE(missing.second, nullptr);
    auto missingRadio = MakeParamItem(session(), "CB", KindIntRadiogroup, 0, 0, f.w.get());
    QCOMPARE(missingRadio.second, nullptr);
    // A missing combo box is tolerated: an item is still built, no box appears, and the history
    // stays at exactly three entries.
    auto missingCombo = MakeParamItem(session(), "PZZ", KindIntCombobox, 0, 0, f.w.get());
    QVERIFY(missingCombo.second);   // a combo box may be missing
    delete missingCombo.second;
    const auto h = MessageService::history();
    QCOMPARE(h.size(), std::size_t(3));
    QCOMPARE(h[0].title, QString("Ошибка создания компонента"));
    QCOMPARE(h[0].text, QString("Неизвестный тип для создания компонента!"));
    QCOMPARE(h[1].text, QString("Не могу найти TEdit * XYZEdit !"));
    QCOMPARE(h[2].text, QString("Не могу найти TRadioGroup * CBRadioGroup !"));
}

void TstConfItems::messageGate()
{
    const vaxtest::ExpectBoxes boxes {{"Не удалось прочитать"}};
    Messages m;
    // The gate is the caller's.
    LastTryMessageDlg(session(), false, "Не удалось прочитать");
    QVERIFY(m.texts().isEmpty());
    LastTryMessageDlg(session(), true, "Не удалось прочитать");
    QCOMPARE(m.texts(), QStringList{"Не удалось прочитать"});
    // The message is recorded with the error icon.
    QCOMPARE(MessageService::history().back().icon, MsgIcon::Error);
}

// The echo of a written real confirms it when it is the value sent rounded
// to the echo's own decimals (sign and exponent counted as written), or the
// 32-bit float a controller holds, shown with more digits; or when it is the
// value sent cut to those decimals (toward zero, of the text or of the
// float), unless it shows the value the controller held before the write,
// which a controller that kept it would have answered as well.
void TstConfItems::echoOfWrittenReal_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("held");   // the controller's value before; empty: not known
    QTest::addColumn<QByteArray>("echo");
    QTest::addColumn<bool>("confirms");
    // Rounded, or the old value.
    QTest::newRow("old whole value") << "31" << QByteArray("30") << QByteArray("30") << false;
    QTest::newRow("old value under a finer one") << "30.9" << QByteArray("30") << QByteArray("30") << false;
    QTest::newRow("rounded up to a whole") << "30.9" << QByteArray("30") << QByteArray("31") << true;
    QTest::newRow("rounded down to a whole") << "20.4" << QByteArray("20") << QByteArray("20") << true;
    // The held value is also 20 here, yet the echo confirms. A match by rounding is not subject to
    // the held-value exception, which the "rounded down" row shows too.
    QTest::newRow("half way") << "20.5" << QByteArray("20") << QByteArray("20") << true;
    QTest::newRow("old value, two decimals") << "839.009" << QByteArray("839.00") << QByteArray("839.00") << false;
    QTest::newRow("old value, two decimals, a step") << "839.01" << QByteArray("839.00") << QByteArray("839.00")
                                                     << false;
    QTest::newRow("rounded to two decimals") << "839.009" << QByteArray("839.00") << QByteArray("839.01") << true;
    QTest::newRow("old value with a zero") << "0.54" << QByteArray("0.50") << QByteArray("0.50") << false;
    QTest::newRow("old value under a finer one, one decimal") << "0.58" << QByteArray("0.5") << QByteArray("0.5")
                                                             << false;
    QTest::newRow("rounded to one decimal") << "0.54" << QByteArray("0.5") << QByteArray("0.5") << true;
    QTest::newRow("negative rounded") << "-1.24" << QByteArray("-1.0") << QByteArray("-1.2") << true;
    QTest::newRow("negative old value") << "-1.24" << QByteArray("-1.20") << QByteArray("-1.20") << false;
    // 30.4 stored as a 32-bit float prints as 30.3999996, so that echo confirms. An echo of
    // 30.3998 matches neither the float nor any rounding or cut of the text.
    QTest::newRow("a float shown with more digits") << "30.4" << QByteArray("30") << QByteArray("30.3999996") << true;
    QTest::newRow("another value with more digits") << "30.4" << QByteArray("30") << QByteArray("30.3998") << false;
    QTest::newRow("exponent rounded") << "0.00153" << QByteArray("0.001") << QByteArray("1.5e-3") << true;
    QTest::newRow("exponent old value") << "0.00153" << QByteArray("0.0016") << QByteArray("1.6e-3") << false;
    // Cut to the echo's decimals.
    QTest::newRow("cut") << "12.39" << QByteArray("12.5") << QByteArray("12.3") << true;
    QTest::newRow("cut, nothing known before") << "12.39" << QByteArray() << QByteArray("12.3") << true;
    QTest::newRow("cut to the old value") << "12.39" << QByteArray("12.3") << QByteArray("12.3") << false;
    QTest::newRow("cut to the old value shown finer") << "12.39" << QByteArray("12.30") << QByteArray("12.3")
                                                      << false;
    QTest::newRow("cut to a whole") << "30.9" << QByteArray("25") << QByteArray("30") << true;
    QTest::newRow("cut, two decimals") << "839.019" << QByteArray("839.00") << QByteArray("839.01") << true;
    QTest::newRow("cut, a portion") << "0.0075" << QByteArray("0.005") << QByteArray("0.007") << true;
    QTest::newRow("negative cut toward zero") << "-1.16" << QByteArray("-1.0") << QByteArray("-1.1") << true;
    // -1.14 rounds and cuts to -1.1, so an echo of -1.2 matches neither.
    QTest::newRow("negative cut away from zero") << "-1.14" << QByteArray("-1.0") << QByteArray("-1.2") << false;
    // 12.4 as a 32-bit float lies just below 12.4, so cutting it to one decimal gives 12.3, which
    // confirms.
    QTest::newRow("a float cut") << "12.4" << QByteArray("12.0") << QByteArray("12.3") << true;
    QTest::newRow("a float cut, more digits") << "30.4" << QByteArray("30") << QByteArray("30.3999") << true;
    QTest::newRow("a whole step below") << "12.39" << QByteArray("12.5") << QByteArray("12.2") << false;
    QTest::newRow("a step above the cut") << "12.31" << QByteArray("12.5") << QByteArray("12.4") << false;
}

void TstConfItems::echoOfWrittenReal()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, held);
    QFETCH(QByteArray, echo);
    QFETCH(bool, confirms);
    Messages m;
    MiniForm f;
    auto* edit = f.add<QLineEdit>("COIEdit");
    ItemFloatEdit coi(session(), "COI", false, 1, f.w.get());
    // When a held value is given it is loaded from a reply first, so the item has a confirmed
    // previous value. Otherwise the item starts empty.
    if (!held.isEmpty()) {
        setReply(reply("I=" + held.toStdString()));
        QVERIFY(coi.LoadFromText(ReplySource(session())));
        QVERIFY(coi.HasConfirmedValue());
    }
    edit->setText(typed);
    SetWriteAllMode(session());
    std::string cmd;
    QVERIFY(coi.CollectForWrite(cmd));
    // sent is the item's own text for the typed number, and the collected command must carry
    // exactly that text.
    const std::string sent = coi.ValueText(typed.toDouble());
    QCOMPARE(QString::fromStdString(cmd), "I=" + QString::fromStdString(sent));
    // The rule itself, and the item that applies it.
    const std::optional<double> previous = held.isEmpty() ? std::nullopt : std::optional<double>(held.toDouble());
    int echoDecimals = 0;
    double echoed = 0.0;
    setReply(reply("I=" + echo.toStdString()));
    // ParseRealAsWritten yields the echo's value and the decimals as it was written, which the
    // rule rounds or cuts to.
    QVERIFY(ParseRealAsWritten("I=", echoed, echoDecimals, ReplySource(session())));
    QCOMPARE(EchoConfirms(sent, echoed, echoDecimals, previous), confirms);
    // The item must agree with the free rule: 0 when the echo confirms, 2 otherwise. Its value
    // becomes the typed number or the echoed one.
    QCOMPARE(coi.VerifyWritten(ReplySource(session())), confirms ? 0 : 2);
    QCOMPARE(coi.value, confirms ? typed.toDouble() : echo.toDouble());
    // Neither outcome raises a message.
    QVERIFY(MessageService::history().empty());
}

// The text a real is saved with: the decimals its edit shows, more only
// where the value carries more, no zeros beyond them; a value still as a
// configuration file gave it, as the file wrote it.
void TstConfItems::savedRealText_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QByteArray>("loaded");   // the number as the reply or the file has it
    QTest::addColumn<QString>("typed");       // empty: the edit left as shown
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("as shown") << 3 << false << QByteArray("839.009") << QString() << QByteArray("839.009");
    QTest::newRow("every digit shown") << 6 << false << QByteArray("0.123456") << QString() << QByteArray("0.123456");
    // 0.25 shown with 6 decimals saves as 0.250000, but 12.345 shown with 1 saves all three
    // digits, and -1.20 with 1 drops its extra zero.
    QTest::newRow("fewer digits than shown") << 6 << false << QByteArray("0.25") << QString() << QByteArray("0.250000");
    QTest::newRow("whole, no decimals") << 0 << false << QByteArray("100") << QString() << QByteArray("100");
    QTest::newRow("finer than shown") << 1 << false << QByteArray("12.345") << QString() << QByteArray("12.345");
    QTest::newRow("finer than a whole") << 0 << false << QByteArray("59.6") << QString() << QByteArray("59.6");
    QTest::newRow("zeros beyond dropped") << 1 << false << QByteArray("-1.20") << QString() << QByteArray("-1.2");
    QTest::newRow("file, fewer decimals than shown") << 6 << true << QByteArray("0.0050") << QString()
                                                     << QByteArray("0.0050");
    QTest::newRow("file, more decimals than shown") << 2 << true << QByteArray("839.009") << QString()
                                                    << QByteArray("839.009");
    // A file value keeps the file's own text, zeros included, even with 0 decimals shown. Only an
    // exponent form is rewritten, as 1.5e-3 becoming 0.0015.
    QTest::newRow("file, zeros beyond kept") << 0 << true << QByteArray("805.1250") << QString()
                                             << QByteArray("805.1250");
    QTest::newRow("file, no point") << 1 << true << QByteArray("1") << QString() << QByteArray("1");
    QTest::newRow("file, as shown") << 2 << true << QByteArray("3.00") << QString() << QByteArray("3.00");
    QTest::newRow("file, exponent") << 2 << true << QByteArray("1.5e-3") << QString() << QByteArray("0.0015");
    // Typing another number drops the file text in favour of the shown format. Typing the same
    // number with a comma keeps the file's 0.0050.
    QTest::newRow("file, another number typed") << 6 << true << QByteArray("0.0050") << QString("0.006")
                                                << QByteArray("0.006000");
    QTest::newRow("file, its number typed otherwise") << 6 << true << QByteArray("0.0050") << QString("0,005")
                                                      << QByteArray("0.0050");
    QTest::newRow("typed finer than shown") << 1 << false << QByteArray("12.3") << QString("12.34")
                                            << QByteArray("12.34");
    QTest::newRow("typed as shown") << 2 << false << QByteArray("1.5") << QString("2") << QByteArray("2.00");
}

void TstConfItems::savedRealText()
{
    QFETCH(int, decimals);
    QFETCH(bool, fromFile);
    QFETCH(QByteArray, loaded);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    Messages m;
    MiniForm f;
    auto* edit = f.add<QLineEdit>("COCEdit");
    ItemFloatEdit coc(session(), "COC", false, 1, f.w.get());
    // Decimals are set before the load, as a reader would set them from a reply.
    coc.SetDecimals(decimals);   // as a reader sets them from a reply
    if (fromFile) {
        QVERIFY(coc.LoadFromText(Src("\\\\\\COC=" + loaded.toStdString() + "\r\n")));
    } else {
        setReply(reply("C=" + loaded.toStdString()));
        QVERIFY(coc.LoadFromText(ReplySource(session())));
    }
    if (!typed.isEmpty())
        edit->setText(typed);
    // The file writer's caller collects every group first.
    SetWriteAllMode(session());
    std::string cmd;
    QVERIFY(coc.CollectForWrite(cmd));
    QCOMPARE(QByteArray::fromStdString(coc.FileLine()), "\\\\\\COC=" + saved);
    // FileText gives the same number text as FileLine without the key.
    QCOMPARE(QByteArray::fromStdString(coc.FileText(coc.value)), saved);
    QVERIFY(m.texts().isEmpty());
}

void TstConfItems::localeCases()
{
    // Reals are parsed, formatted and sent with "." whatever the locale.
    double d = 0;
    // Both separators are accepted from the edit, so a user in a comma locale can type either.
    QVERIFY(TextToFloat("1,5", d));
    QCOMPARE(d, 1.5);
    QVERIFY(TextToFloat("1.5", d));
    QCOMPARE(d, 1.5);
    // The reply always uses a point, and the decimals count must be 3 in every locale.
    setReply(reply("D=12.500"));
    int found = -1;
    QVERIFY(ParseFloatField("D=", d, ReplySource(session()), &found));
    QCOMPARE(d, 12.5);
    QCOMPARE(found, 3);

    MiniForm f;
    auto* edit = f.add<QLineEdit>("CODEdit");
    // The same reply, still D=12.500, loads into an item shown with two decimals, so the edit and
    // the file line read 12.50.
    ItemFloatEdit cod(session(), "COD", false, 2, f.w.get());
    QVERIFY(cod.LoadFromText(ReplySource(session())));
    QCOMPARE(edit->text(), QString("12.50"));
    QCOMPARE(cod.FileLine(), std::string("\\\\\\COD=12.50"));
    // A comma typed in the edit is sent as 800.250 with a point and one extra decimal, and the
    // echo 800.25 confirms it.
    edit->setText("800,25");
    SetWriteChangesMode(session());
    std::string cmd;
    QVERIFY(cod.CollectForWrite(cmd));
    QCOMPARE(cmd, std::string("D=800.250"));
    setReply(reply("D=800.25"));
    QCOMPARE(cod.VerifyWritten(ReplySource(session())), 0);
}

void TstConfItems::commaLocales()
{
    // First run, with the locales as the process started.
    localeCases();

    // Remembers the default QLocale so it can be restored at the end.
    const QLocale before;
    // A German default QLocale uses a comma as decimal separator, so every Qt number conversion
    // that relies on the default locale is tested with it.
    QLocale::setDefault(QLocale(QLocale::German));
    localeCases();

    const char* set = nullptr;
    // Tries the installed comma locales in turn and keeps the first name setlocale accepts for
    // LC_NUMERIC.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "ru_RU.UTF-8", "ru_RU.utf8"}) {
        if ((set = std::setlocale(LC_NUMERIC, name)))
            break;
    }
    // The temporary folder and anything compiled into it are removed when this object goes out of
    // scope.
    QTemporaryDir locales;
    if (!set && locales.isValid()) {
        // No comma locale installed: compile one into a private folder.
        QProcess p;
        // localedef writes the compiled locale into the temporary folder. LOCPATH then makes the C
        // library look for locales there, so setlocale can find it.
        p.start("localedef", {"-i", "de_DE", "-f", "UTF-8", locales.filePath("de_DE.UTF-8")});
        // Waits up to 60 seconds and uses the locale only if its folder was actually created.
        if (p.waitForFinished(60000) && QFileInfo::exists(locales.filePath("de_DE.UTF-8"))) {
            qputenv("LOCPATH", locales.path().toLocal8Bit());
            set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        }
    }
    if (set) {
        char buf[16];
        // Checks that printf now writes a comma before running the cases, so the run truly covers
        // a comma-decimal C library.
        std::snprintf(buf, sizeof buf, "%.1f", 1.5);
        QCOMPARE(buf, "1,5");   // the C library really uses a comma now
        localeCases();
    } else {
        // Without any comma locale the last run is skipped and logged, and the test still passes.
        qInfo("no comma-decimal C locale installed; LC_NUMERIC case skipped");
    }
    // Returns the C numeric locale, LOCPATH and the QLocale default to plain settings so later
    // test functions are unaffected.
    std::setlocale(LC_NUMERIC, "C");
    qunsetenv("LOCPATH");
    QLocale::setDefault(before);
}

// QTEST_MAIN builds the application object and runs every private slot. The .moc include is needed
// because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstConfItems)
#include "tst_confitems.moc"
