// Key filter of the real-number edits.
#include "floatkeyfilter.h"

#include <QLineEdit>
#include <QtTest>

class TstFloatKeyFilter : public QObject {
    Q_OBJECT
private slots:
    void keyFilter_data();
    void keyFilter();
    void keyFilterOnEdit();
};

// Each row gives a text, the caret in it, one typed character and what the filter lets through. A
// comma turns into a point only while there is no separator yet. 'e' is taken only at the end of a
// non-empty text that has none. A sign is taken only at the very start or right after 'e'. The
// exponent keeps at most two digits, signed or not.
void TstFloatKeyFilter::keyFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");   // -1: at the end
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("result");   // empty: dropped
    QTest::newRow("comma when separator present") << "1.5" << -1 << "," << "";
    QTest::newRow("comma becomes point") << "15" << -1 << "," << ".";
    QTest::newRow("e at end") << "1.5" << -1 << "e" << "e";
    QTest::newRow("e twice") << "1.5e" << -1 << "e" << "";
    QTest::newRow("e not at end") << "1.5" << 1 << "e" << "";
    QTest::newRow("e on empty") << "" << 0 << "e" << "";
    QTest::newRow("minus after e") << "1.5e" << -1 << "-" << "-";
    QTest::newRow("plus after e") << "1.5e" << -1 << "+" << "+";
    QTest::newRow("second exponent sign") << "1.5e-" << 4 << "+" << "";
    QTest::newRow("exp digit 1") << "1.5e-" << -1 << "1" << "1";
    QTest::newRow("exp digit 2") << "1.5e-1" << -1 << "2" << "2";
    QTest::newRow("exp digit 3 dropped") << "1.5e-12" << -1 << "3" << "";
    QTest::newRow("unsigned exp 2 digits") << "1e1" << -1 << "2" << "2";
    QTest::newRow("unsigned exp 3rd dropped") << "1e12" << -1 << "3" << "";
    QTest::newRow("digit before e") << "1e12" << 0 << "7" << "7";
    QTest::newRow("leading minus") << "5" << 0 << "-" << "-";
    QTest::newRow("second leading minus") << "-5" << 0 << "-" << "";
    QTest::newRow("minus in the middle") << "55" << 1 << "-" << "";
    QTest::newRow("plus at start") << "5" << 0 << "+" << "";
    QTest::newRow("point after e") << "1e5" << -1 << "." << "";
    QTest::newRow("letter") << "1" << -1 << "x" << "";
    QTest::newRow("capital E") << "1" << -1 << "E" << "";
    QTest::newRow("backspace") << "123456789" << -1 << "\b" << "\b";
    QTest::newRow("percent") << "1" << -1 << "%" << "%";
    // With a limit of 8, a text of 8 characters still takes one more digit and a text of 9 takes
    // none; backspace at 9 still passes.
    QTest::newRow("too long") << "123456789" << -1 << "1" << "";
    QTest::newRow("at max length") << "12345678" << -1 << "1" << "1";
}

void TstFloatKeyFilter::keyFilter()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, key);
    QFETCH(QString, result);
    // A negative caret becomes the text's length, so the key is typed at the end; the last
    // argument is the length limit.
    const QChar out = FloatKeyFilter(text, caret < 0 ? int(text.size()) : caret, key.at(0), 8);
    // A null QChar means the key was dropped and compares as an empty string.
    QCOMPARE(out.isNull() ? QString() : QString(out), result);
}

void TstFloatKeyFilter::keyFilterOnEdit()
{
    QLineEdit edit;
    InstallFloatKeyFilter(&edit, 8);
    edit.setText(QStringLiteral("1.5"));
    edit.setCursorPosition(3);
    // After "1.5" the comma is dropped and 'e', '-', '1', '2' go in. '3' would be a third exponent
    // digit and 'x' is no number, so the text ends as "1.5e-12".
    for (QChar c : QStringLiteral(",e-123x")) {
        QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QCOMPARE(edit.text(), QStringLiteral("1.5e-12"));
    // setText leaves the caret at the end, so the comma is typed after "15" and turns into a
    // point.
    edit.setText(QStringLiteral("15"));
    QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QStringLiteral(","), Qt::NoModifier);
    QCOMPARE(edit.text(), QStringLiteral("15."));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QStringLiteral("15"));
}

QTEST_MAIN(TstFloatKeyFilter)
#include "tst_floatkeyfilter.moc"
