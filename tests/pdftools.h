#pragma once
// Poppler's command-line tools for tests that look at a written PDF file:
// its page count (pdfinfo), its text (pdftotext) and pictures of its pages
// (pdftoppm), which the tests leave in their folder for review.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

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
// The pictures are made in a folder of their own beside their place and then
// renamed into it, so that copies of a test running side by side in one
// folder never see a picture half written.
inline bool pictures(const QString& pdf, const QString& prefix, int first = 1, int last = 1, int dpi = 80)
{
    const QFileInfo target(prefix);
    QTemporaryDir work(target.absolutePath() + QStringLiteral("/.pictures-XXXXXX"));
    if (!work.isValid())
        return false;
    const QString made = work.filePath(QStringLiteral("page"));
    bool ok = false;
    run("pdftoppm", {"-png", "-r", QString::number(dpi), "-f", QString::number(first), "-l", QString::number(last),
                     pdf, made},
        &ok);
    if (!ok)
        return false;
    // pdftoppm numbers the pages with as many digits as the last page has.
    for (const QString& name : QDir(work.path()).entryList({QStringLiteral("page-*.png")}, QDir::Files)) {
        const QString number = name.mid(5, name.size() - 9);
        const QString to = target.absolutePath() + u'/' + target.fileName() + u'-' + number + QStringLiteral(".png");
        if (::rename(QFile::encodeName(work.filePath(name)).constData(), QFile::encodeName(to).constData()) != 0)
            return false;
    }
    return true;
}

} // namespace pdftools
