/*
 * Writes a controller's flag-description INI files into a folder unless files for that controller
 * are already there, and converts texts to and from Windows-1251. An existing file counts when its
 * name, with the .ini suffix dropped and bracketed parts blanked, holds the kind, serial and build
 * as whole words. The program name is not checked.
 */
#include "flagfiles.h"

#include "nametext.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace sim {

QByteArray toCp1251(const QString& text)
{
    QStringEncoder enc("windows-1251");
    // Falls back to Latin-1 when the codec isn't available.
    return enc.isValid() ? QByteArray(enc(text)) : text.toLatin1();
}

QString fromCp1251(const QByteArray& bytes)
{
    QStringDecoder dec("windows-1251");
    return dec.isValid() ? QString(dec(bytes)) : QString::fromLatin1(bytes);
}

bool isPlainNameText(const QString& text)
{
    bool substance = false;
    for (QChar c : text) {
        if (!c.isLetterOrNumber() && c != ' ' && c != '.' && c != '-' && c != '_')
            return false;
        // At least one character other than blank and dot is needed, so an empty text, "..." or "
        // " fails.
        substance = substance || (c != ' ' && c != '.');
    }
    return substance;
}

QString FlagFileSet::fileName(const File& f) const
{
    return f.kind + " ! " + fileNameText(serial) + " ! " + fileNameText(program) + " ! " + fileNameText(build)
           + " ! [" + stamp + "].ini";
}

namespace {

// The name without ".ini" and without bracketed parts (the import time).
QString matchable(QString name)
{
    if (name.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive))
        name.chop(4);
    QString out;
    int depth = 0;
    for (QChar c : name) {
        if (c == '[')
            ++depth;
        else if (c == ']' && depth > 0)
            --depth;
        // Brackets and their contents become blanks, so stamp digits can't match a build and the
        // words on either side stay apart; a stray ']' is blanked as well.
        out += depth > 0 || c == ']' ? QChar(' ') : c;
    }
    return out;
}

bool holdsWord(const QString& hay, const QString& word)
{
    if (word.isEmpty())
        return false;
    // Checks every case-insensitive occurrence, not just the first.
    for (qsizetype i = hay.indexOf(word, 0, Qt::CaseInsensitive); i >= 0;
         i = hay.indexOf(word, i + 1, Qt::CaseInsensitive)) {
        const qsizetype end = i + word.size();
        // A side needs a boundary only if the word's own edge there is a letter or digit: "3.1.7"
        // is found in "x 3.1.7 !" but not in "13.1.7".
        const bool left = i == 0 || !hay.at(i - 1).isLetterOrNumber() || !word.front().isLetterOrNumber();
        const bool right = end == hay.size() || !hay.at(end).isLetterOrNumber() || !word.back().isLetterOrNumber();
        if (left && right)
            return true;
    }
    return false;
}

} // namespace

FlagFileResult writeMissingFlagFiles(const QString& dirPath, const FlagFileSet& set)
{
    FlagFileResult r;
    for (const QString* t : {&set.serial, &set.program, &set.build}) {
        if (!isPlainNameText(*t)) {
            r.error = QStringLiteral("the identification text \"%1\" cannot name a file "
                                     "(letters, digits, blank, \".\", \"-\" and \"_\" only)").arg(*t);
            return r;
        }
    }
    QDir dir(dirPath);
    if (!dir.mkpath(QStringLiteral("."))) {
        r.error = QStringLiteral("cannot make the folder %1").arg(dirPath);
        return r;
    }
    // Listed by name and the loop keeps the last match, so among several candidates the
    // alphabetically last one is reported.
    const QStringList names = dir.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    for (const FlagFileSet::File& f : set.files) {
        QString there;
        for (const QString& n : names) {
            const QString m = matchable(n);
            if (holdsWord(m, f.kind) && holdsWord(m, fileNameText(set.serial))
                && holdsWord(m, fileNameText(set.build)))
                there = dir.filePath(n);
        }
        if (!there.isEmpty()) {
            r.present << there;
            continue;
        }
        const QString path = dir.filePath(set.fileName(f));
        QFile out(path);
        const QByteArray bytes = toCp1251(f.text);
        // On a failed open, write or flush, the partial file is removed and the loop stops; files
        // written before it stay and remain listed.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()
            || !out.flush()) {
            r.error = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
            out.close();
            out.remove();
            return r;
        }
        r.written << path;
    }
    r.ok = true;
    return r;
}

} // namespace sim
