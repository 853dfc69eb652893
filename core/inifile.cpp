/*
 * Keeps an INI file as a vector of Line records, one per physical line, each holding its raw text
 * and its parsed kind, name and value. setContents splits and classifies the text. Lookups fold
 * case and scan linearly: findSection finds the first header and sectionEnd the next one. Writers
 * edit or insert lines and mark them dirty, and contents renders untouched lines from raw and
 * dirty ones from name and value. save writes through QSaveFile and clears the modified flag only
 * on success.
 */
#include "inifile.h"

#include "cp1251.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Only space and tab count as blanks; other whitespace stays part of names and values.
bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

// Both ends must be the same quote and the text at least two long; "\"a'" and a lone "\"" are
// returned unchanged.
QString unquote(const QString& v)
{
    if (v.size() >= 2) {
        const QChar f = v.front();
        if ((f == u'"' || f == u'\'') && v.back() == f)
            return v.mid(1, v.size() - 2);
    }
    return v;
}

} // namespace

IniFile::IniFile(const QString& path)
{
    load(path);
}

// Names are compared after trimming and case folding, so " Mb " finds "MB".
QString IniFile::fold(const QString& s)
{
    return trimBlanks(s).toCaseFolded();
}

QString IniFile::cutAtSemicolon(const QString& value)
{
    const qsizetype i = value.indexOf(u';');
    // "12 ; rem" gives "12"; a value without ';' is only trimmed.
    return trimBlanks(i < 0 ? value : value.left(i));
}

void IniFile::clear()
{
    m_lines.clear();
    m_modified = false;
}

bool IniFile::load(const QString& path)
{
    m_path = path;
    m_error.clear();
    // clear() leaves m_path alone, so a load that fails still remembers the path set just above.
    clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = f.errorString();
        return false;
    }
    setContents(f.readAll());
    return true;
}

void IniFile::setContents(const QByteArray& bytes)
{
    clear();
    const QString text = fromCp1251(bytes);
    // Split on CR LF, LF or a lone CR.
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Lines before the first header can never become keys; they stay Other and are written back as
    // read.
    bool inSection = false;
    auto addLine = [&](const QString& raw) {
        Line l;
        l.raw = raw;
        const QString t = trimBlanks(raw);
        // The comment test comes first, so ";[x]" is a comment and not a section.
        if (t.startsWith(u';')) {
            l.kind = Kind::Comment;
        } else if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            // A '[' with no ']' leaves the line as Other; text after ']' is ignored for the name
            // but kept in raw.
            if (close > 0) {
                l.kind = Kind::Section;
                l.name = trimBlanks(t.mid(1, close - 1));
                inSection = true;
            }
        } else if (inSection) {
            const qsizetype eq = t.indexOf(u'=');
            // A line starting with '=' has no name and stays Other.
            if (eq > 0) {
                l.kind = Kind::Key;
                l.name = trimBlanks(t.left(eq));
                l.value = trimBlanks(t.mid(eq + 1));
                if (l.name.isEmpty())
                    l.kind = Kind::Other;
            }
        }
        m_lines.push_back(std::move(l));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            addLine(text.mid(start, i - start));
            // CR LF counts as one line end; a lone CR or LF each end a line, and blank lines are
            // kept as Other lines.
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // A last line without a line end is still added; text that ends in a line end adds no empty
    // line.
    if (start < n)
        addLine(text.mid(start));
    // A trailing (Ctrl-Z) end-of-file mark is not a line of its own worth keeping.
    if (!m_lines.empty() && m_lines.back().raw == QStringLiteral("\x1a"))
        m_lines.pop_back();
}

QString IniFile::renderLine(const Line& l)
{
    // Untouched lines come back byte for byte from raw, comments and quotes included; dirty ones
    // are rebuilt with no blanks around '='.
    if (!l.dirty)
        return l.raw;
    if (l.kind == Kind::Section)
        return u'[' + l.name + u']';
    return l.name + u'=' + l.value;
}

QByteArray IniFile::contents() const
{
    QByteArray out;
    for (const Line& l : m_lines) {
        out += toCp1251(renderLine(l));
        out += "\r\n";
    }
    return out;
}

bool IniFile::save(const QString& path)
{
    if (!path.isEmpty())
        m_path = path;
    m_error.clear();
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("no file name");
        return false;
    }
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = f.errorString();
        return false;
    }
    const QByteArray bytes = contents();
    // On a short write or a failed commit, cancelWriting discards the pending file, so the old one
    // stays as it was.
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        m_error = f.errorString();
        f.cancelWriting();
        return false;
    }
    m_modified = false;
    return true;
}

int IniFile::findSection(const QString& section) const
{
    const QString s = fold(section);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line& l = m_lines[i];
        // The first matching header wins; later duplicate sections are never seen by reads or
        // writes.
        if (l.kind == Kind::Section && l.name.toCaseFolded() == s)
            return int(i);
    }
    return -1;
}

int IniFile::sectionEnd(int headerIndex) const
{
    std::size_t i = std::size_t(headerIndex) + 1;
    // A section runs up to the next header or the end, so its comments and blank lines belong to
    // it.
    while (i < m_lines.size() && m_lines[i].kind != Kind::Section)
        ++i;
    return int(i);
}

int IniFile::findKey(int headerIndex, const QString& key) const
{
    if (headerIndex < 0)
        return -1;
    const QString k = fold(key);
    const int end = sectionEnd(headerIndex);
    for (int i = headerIndex + 1; i < end; ++i) {
        const Line& l = m_lines[std::size_t(i)];
        if (l.kind == Kind::Key && l.name.toCaseFolded() == k)
            return i;
    }
    return -1;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const int k = findKey(findSection(section), key);
    if (k < 0)
        return defaultValue;
    // Quotes are removed here, but a ';' remark stays part of the value.
    return unquote(m_lines[std::size_t(k)].value);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    int r = 0;
    // A missing key reads as an empty string, which parseInteger refuses, so defaultValue is
    // returned.
    return parseInteger(readString(section, key).trimmed(), &r) ? r : defaultValue;
}

bool IniFile::parseInteger(QStringView text, int* value)
{
    // One optional sign, then decimal digits, or hexadecimal digits after
    // "$" or "0x"; the value must fit a signed 32-bit integer.
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    // "-$1F": the sign is taken, '$' selects base 16, "1F" gives 31, and the result is -31.
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A text that is only a sign or a prefix ("-", "$", "0x") has no digits and fails.
    if (i == n)
        return false;
    // The limit is one larger for negatives so that -2147483648 fits; checking after every digit
    // keeps magnitude far below qint64 overflow.
    const qint64 limit = negative ? qint64(2147483648LL) : qint64(2147483647LL);
    qint64 magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return false;
    }
    *value = int(negative ? -magnitude : magnitude);
    return true;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Any nonzero number is true, so "2" reads true; a non-numeric text such as "yes" gives
    // defaultValue.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString sec = trimBlanks(section);
    const QString k = trimBlanks(key);
    // Line ends inside a value would break the file apart.
    QString v = trimBlanks(value);
    // With CR and LF turned into spaces, the value stays on one line.
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    int h = findSection(sec);
    if (h < 0) {
        // A blank line before a new section, unless the file is empty or ends in one.
        if (!m_lines.empty() && !trimBlanks(m_lines.back().raw).isEmpty()) {
            Line blank;
            m_lines.push_back(blank);
        }
        Line head;
        head.kind = Kind::Section;
        head.name = sec;
        head.dirty = true;
        m_lines.push_back(head);
        h = int(m_lines.size()) - 1;
    }
    const int idx = findKey(h, k);
    if (idx >= 0) {
        Line& l = m_lines[std::size_t(idx)];
        // An equal value leaves the line clean, so its raw spelling, quotes included, is kept on
        // save.
        if (l.value != v) {
            l.value = v;
            l.dirty = true;
            m_modified = true;
        }
        return;
    }
    Line nl;
    nl.kind = Kind::Key;
    nl.name = k;
    nl.value = v;
    nl.dirty = true;
    // After the section's last key line (blank lines and comments that
    // follow it stay between this section and the next one).
    int pos = h + 1;
    const int end = sectionEnd(h);
    for (int i = h + 1; i < end; ++i) {
        // Inserted lines have an empty raw, so the dirty test is what keeps several new keys in
        // insertion order. With header 0, "a=1" at 1, a blank at 2 and a comment at 3, pos is 2.
        if (m_lines[std::size_t(i)].kind == Kind::Key || m_lines[std::size_t(i)].kind == Kind::Other)
            if (!trimBlanks(m_lines[std::size_t(i)].raw).isEmpty() || m_lines[std::size_t(i)].dirty)
                pos = i + 1;
    }
    m_lines.insert(m_lines.begin() + pos, nl);
    m_modified = true;
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// The first spelling seen is kept; later case variants of the same name are skipped.
QStringList IniFile::namesOf(Kind kind, std::size_t from, std::size_t to) const
{
    QStringList out;
    QStringList folded;
    for (std::size_t i = from; i < to && i < m_lines.size(); ++i) {
        const Line& l = m_lines[i];
        if (l.kind != kind)
            continue;
        const QString f = l.name.toCaseFolded();
        if (!folded.contains(f)) {
            folded.append(f);
            out.append(l.name);
        }
    }
    return out;
}

QStringList IniFile::sections() const
{
    return namesOf(Kind::Section, 0, m_lines.size());
}

QStringList IniFile::keys(const QString& section) const
{
    const int h = findSection(section);
    if (h < 0)
        return QStringList();
    // Keys come only from the first occurrence of the section.
    return namesOf(Kind::Key, std::size_t(h) + 1, std::size_t(sectionEnd(h)));
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return findKey(findSection(section), key) >= 0;
}

void IniFile::eraseSection(const QString& section)
{
    // Every occurrence of the section goes.
    for (int h = findSection(section); h >= 0; h = findSection(section)) {
        const int end = sectionEnd(h);
        m_lines.erase(m_lines.begin() + h, m_lines.begin() + end);
        m_modified = true;
    }
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    const int h = findSection(section);
    // Only keys in the first occurrence of the section are removed; a missing section gives -1 and
    // nothing happens.
    for (int k = findKey(h, key); k >= 0; k = findKey(h, key)) {
        m_lines.erase(m_lines.begin() + k);
        m_modified = true;
    }
}

