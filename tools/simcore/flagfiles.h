#pragma once
// Flag-description files of a simulated controller: the INI files that the
// Modbus programs look for in their folder "INI" ("Локаторы признаков",
// "Локаторы параметров", "Распределение признаков"), written in Windows-1251
// and named as the program names a file it imports:
//   kind " ! " serial " ! " program " ! " build " ! [" stamp "].ini"
// with each text cut to the byte bound of a text in a file name, as the
// programs cut them (fileNameText). A program takes a file for a controller
// when its name holds the kind, the controller's serial text and its build
// number, so a simulator that writes its files this way is identified without
// the program asking for them.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace sim {

// Windows-1251, the encoding of the controllers' texts and of the INI files.
QByteArray toCp1251(const QString& text);
QString fromCp1251(const QByteArray& bytes);

// True when a controller text can stand in a file name unchanged: letters,
// digits, blank, ".", "-" and "_" only, and not only dots and blanks. The
// programs turn other characters into "_" (or refuse the text), so a file
// named with such a text would not be found.
bool isPlainNameText(const QString& text);

struct FlagFileSet {
    QString serial;     // the serial text as the program uses it (already cut)
    QString program;
    QString build;
    QString stamp;      // the time in brackets, in the program's format
    struct File {
        QString kind;   // "Локаторы признаков", ...
        QString text;   // INI text, CRLF line ends
    };
    QVector<File> files;

    QString fileName(const File& f) const;
};

struct FlagFileResult {
    bool ok = false;
    QStringList written;   // paths written
    QStringList present;   // paths of files of this controller already there
    QString error;         // why nothing (more) was written
};

// Writes into `dir` (made when missing) every file of the set whose kind has
// no file of this controller there yet: a "*.ini" whose name holds the kind,
// the serial text and the build (cut as in the name) as whole words (bounded
// by the name's ends or by characters other than letters and digits). Files
// already there are left as they are. Refuses a set whose texts are not plain
// (isPlainNameText).
FlagFileResult writeMissingFlagFiles(const QString& dir, const FlagFileSet& set);

} // namespace sim
