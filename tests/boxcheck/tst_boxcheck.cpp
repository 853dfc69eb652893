// The box check of the test support (tests/support/boxcheck.h), tried on a
// test program that holds or breaks it on purpose (boxchecksubject.cpp): its
// results as Qt Test reports them.
#include <QProcess>
#include <QtTest>

class TstBoxCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void results_data();
    void results();
    void nothingGoesToTheNextTest();
    void failureOutsideAnyTest();

private:
    QString m_out;       // the subject's output, every function run once
    int m_exitCode = -1;
};

namespace {

struct Run {
    int exitCode = -1;
    QString out;   // standard output and error
};

Run runSubject(const QStringList& functions, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(VAX_BOXCHECK_SUBJECT), functions);
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAll());
    return r;
}

// The lines of one test function's result: from its PASS or FAIL! line on.
QString resultOf(const QString& out, const QString& function)
{
    const QRegularExpression re(QStringLiteral("^(PASS   |FAIL!  ): BoxCheckSubject::%1\\(\\)(.*)$")
                                    .arg(QRegularExpression::escape(function)),
                                QRegularExpression::MultilineOption);
    QStringList found;
    auto it = re.globalMatch(out);
    while (it.hasNext())
        found << it.next().captured(0);
    return found.join(u'\n');
}

} // namespace

void TstBoxCheck::results_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("failure");   // a part of the failure's text
    QTest::newRow("declared shows") << "declaredShows" << true << "";
    QTest::newRow("declared never shows") << "declaredNeverShows" << false
                                          << "the box declared never showed: \"Нет связи\"; shown meanwhile: "
                                             "information box \"Сообщение\" (QMessageBox): Файл сохранён";
    QTest::newRow("may show and does not") << "mayShowAndDoesNot" << true << "";
    QTest::newRow("nested, both count") << "nestedBothCount" << true << "";
    QTest::newRow("failed before the box") << "failedBeforeTheBox" << false << "failed on its own";
    QTest::newRow("unexpected") << "unexpected" << false << "unexpected error box \"\" (Subject): Неожиданно";
    QTest::newRow("answer is a button") << "answerIsAButton" << true << "";
    QTest::newRow("answer is no button") << "answerIsNoButton" << false
                                         << "the answer declared, Yes, is not one of the buttons (Ok) of "
                                            "information box \"Сообщение\" (QMessageBox): Файл сохранён";
    QTest::newRow("dialog accepted") << "dialogAccepted" << true << "";
    QTest::newRow("unexpected on a thread") << "unexpectedOnThread" << false
                                            << "unexpected error box \"\" (Subject): С другого потока (on another thread)";
    QTest::newRow("missing on a thread") << "missingOnThread" << false
                                         << "the box declared never showed: \"Никогда\"; shown meanwhile: none (on another thread)";
    QTest::newRow("unexpected on a thread while waiting")
        << "unexpectedOnThreadWhileWaiting" << false << "С другого потока, пока ждут (on another thread)";
}

// The subject's functions in one run, one after the other: a failure that
// went to a later test would show in its result. After each raised on
// another thread comes one that does nothing.
void TstBoxCheck::initTestCase()
{
    const QString next = QStringLiteral("nextAfterThread");
    const Run run = runSubject({"declaredShows", "declaredNeverShows", "mayShowAndDoesNot", "nestedBothCount",
                                "failedBeforeTheBox", "unexpected", "answerIsAButton", "answerIsNoButton",
                                "dialogAccepted", "unexpectedOnThread", next, "missingOnThread", next,
                                "unexpectedOnThreadWhileWaiting", next});
    m_out = run.out;
    m_exitCode = run.exitCode;
    QVERIFY2(m_exitCode >= 0, qPrintable(m_out));
}

void TstBoxCheck::results()
{
    QFETCH(QString, function);
    QFETCH(bool, passes);
    QFETCH(QString, failure);
    const QString result = resultOf(m_out, function);
    QVERIFY2(result.count(u'\n') == 0 && !result.isEmpty(), qPrintable(m_out));   // one result line
    QCOMPARE(result.startsWith(QLatin1String("PASS")), passes);
    if (!passes) {
        const qsizetype at = m_out.indexOf(result);
        const QString rest = m_out.mid(at, m_out.indexOf(QLatin1String("\n   Loc:"), at) - at);
        QVERIFY2(rest.contains(failure), qPrintable(m_out));
    }
}

void TstBoxCheck::nothingGoesToTheNextTest()
{
    QStringList next = resultOf(m_out, QStringLiteral("nextAfterThread")).split(u'\n');
    QCOMPARE(next.size(), 3);
    for (const QString& r : next)
        QVERIFY2(r.startsWith(QLatin1String("PASS")), qPrintable(m_out));
    QVERIFY2(!m_out.contains(QLatin1String("outside the test")), qPrintable(m_out));
    QCOMPARE(m_exitCode, 7);   // the failing functions above, no more
}

// A box shown when no test runs (here: as the test object goes, after the
// last test) fails the program, though every test passed.
void TstBoxCheck::failureOutsideAnyTest()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SUBJECT_BOX_AT_END"), QStringLiteral("1"));
    const Run run = runSubject({QStringLiteral("declaredShows")}, env);
    QVERIFY2(resultOf(run.out, QStringLiteral("declaredShows")).startsWith(QLatin1String("PASS")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("box check, outside the test that raised it: unexpected error box \"\" "
                                             "(Subject): shown after the tests")),
             qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("FAIL!  : box check: 1 failure(s) outside the tests that raised them")),
             qPrintable(run.out));
    QCOMPARE(run.exitCode, 1);
}

QTEST_GUILESS_MAIN(TstBoxCheck)
#include "tst_boxcheck.moc"
