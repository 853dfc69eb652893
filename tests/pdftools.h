#pragma once
// Poppler's command-line tools for tests that look at a written PDF file:
// its page count (pdfinfo), its text (pdftotext) and pictures of its pages
// (pdftoppm), which the tests leave in their folder for review.
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace pdftools {

inline bool available()
{
    return !QStandardPaths::findExecutable("pdfinfo").isEmpty()
           && !QStandardPaths::findExecutable("pdftotext").isEmpty()
           && !QStandardPaths::findExecutable("pdftoppm").isEmpty();
}

inline QString run(const QString& program, const QStringList& args, bool* ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool done = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Pages of the file; -1 when pdfinfo cannot read it.
inline int pageCount(const QString& pdf)
{
    bool ok = false;
    const QString info = run("pdfinfo", {pdf}, &ok);
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    return ok && m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text of one page (1-based), or of every page (page 0), in reading order.
inline QString text(const QString& pdf, int page = 0)
{
    QStringList args{"-layout", "-enc", "UTF-8"};
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    args << pdf << "-";
    return run("pdftotext", args);
}

// Writes prefix-N.png for the pages first..last (1-based) at `dpi`; true when done.
inline bool pictures(const QString& pdf, const QString& prefix, int first = 1, int last = 1, int dpi = 80)
{
    bool ok = false;
    run("pdftoppm", {"-png", "-r", QString::number(dpi), "-f", QString::number(first), "-l", QString::number(last),
                     pdf, prefix},
        &ok);
    return ok;
}

} // namespace pdftools
