#pragma once
// Windows-1251 INI files that behave as the Windows profile functions do.
//
//  - Sections and keys are found without regard to case, Cyrillic letters
//    included; the first of several equal sections or keys is the one used.
//  - Blanks (spaces, tabs) around section names, keys and values are trimmed;
//    a value enclosed in a matching pair of double or single quotes is read
//    without them (as GetPrivateProfileString does).
//  - Only a whole line whose first non-blank character is ';' is a comment. A
//    ';' inside a value belongs to the value; cutting it off is the caller's
//    business.
//  - On save every line the program did not change is written back as it was
//    (comments, blank lines, lines the reader does not understand); a changed
//    key keeps its place, a new key goes after the last key line of its
//    section, a new section goes at the end. Lines end in CR LF. The file is
//    replaced atomically, so a failed save leaves the old file intact.
//
// Not thread-safe: one IniFile object belongs to one thread at a time.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

class IniFile {
public:
    IniFile() = default;
    // Loads `path` at once (a missing or unreadable file leaves it empty).
    explicit IniFile(const QString& path);

    // Reads the file; false when it cannot be opened (the object is then empty
    // but remembers the path, so a later save() creates the file).
    bool load(const QString& path);
    // Writes to the path given or, when empty, to the path last loaded/saved.
    // Returns false (and leaves any old file untouched) on failure.
    bool save(const QString& path = QString());
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }

    // Parse from / render to the bytes of a file (Windows-1251, CR LF on output).
    void setContents(const QByteArray& bytes);
    QByteArray contents() const;

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    // Decimal, or hexadecimal written "$1F" or "0x1F", with one optional
    // leading sign ("-12", "-$1F", "-0x1F"); a value outside the signed 32-bit
    // range, anything else, an empty value or a missing key gives defaultValue.
    int readInteger(const QString& section, const QString& key, int defaultValue = 0) const;
    // The rule of readInteger on a trimmed text; false leaves *value untouched.
    static bool parseInteger(QStringView text, int* value);
    bool readBool(const QString& section, const QString& key, bool defaultValue = false) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    // Names as written in the file, in file order (no duplicates).
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;

    // Removes every line of the section (its header included).
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

    // A value cut before its first ';' and trimmed (for files whose values
    // carry trailing remarks, where the caller wants that rule).
    static QString cutAtSemicolon(const QString& value);

    bool isModified() const { return m_modified; }
    void clear();

private:
    enum class Kind { Other, Comment, Section, Key };
    struct Line {
        Kind kind = Kind::Other;
        QString raw;      // the line as read (without its line end)
        QString name;     // section or key name (trimmed)
        QString value;    // key value (trimmed, quotes kept)
        bool dirty = false;
    };
    static QString fold(const QString& s);
    int findSection(const QString& section) const;          // index of header line or -1
    int sectionEnd(int headerIndex) const;                   // index after the section's last line
    int findKey(int headerIndex, const QString& key) const;  // index or -1
    static QString renderLine(const Line& l);
    // Names of the lines of `kind` in [from, to), each once (compared without case).
    QStringList namesOf(Kind kind, std::size_t from, std::size_t to) const;

    std::vector<Line> m_lines;
    QString m_path;
    QString m_error;
    bool m_modified = false;
};

