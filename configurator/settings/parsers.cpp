/*
 * Finds values behind keys in a controller reply or a configuration file text, turns them into
 * numbers, letters or text, and converts the operator's edit texts. ParseIntField,
 * ParseFloatField, ParseRealAsWritten and ParseLetterField all go through locateValue. It narrows
 * the text to its search area (searchArea), finds the key and skips the blanks behind it
 * (valueStart). The position then goes to readInt32 or readDouble, which read a prefix and move
 * the position only on success. A missing key fails silently, while a found but bad value is
 * reported by showPlain through the source's gate. No reader keeps state between calls.
 */
#include "parsers.h"

#include "cp1251.h"
#include "session.h"
#include "usergate.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace conf {

const char* const kIntInputError = "Ошибка при вводе целочисленного значения!";
const char* const kFloatInputError = "Ошибка при вводе значения с плавающей точкой!";
const char* const kLetterInputError = "Ошибка при вводе буквенного значения профиля!";

namespace {

// The search area: a reply from its first CR LF on, or the whole text.
// `ok` is false when a reply has no CR LF.
std::string_view searchArea(const ParseSource& src, bool& ok)
{
    // ok starts true, so a file source, which needs no CR LF, always gets its whole text.
    ok = true;
    if (!src.reply)
        return src.text;
    const std::size_t crlf = src.text.find("\r\n");
    if (crlf == std::string_view::npos) {
        ok = false;
        return {};
    }
    // The area begins at the CR LF itself, so the echoed request line before it is never searched.
    // A key is still matched on any later line.
    return src.text.substr(crlf);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
// Unlike isBlank, this also counts line ends and the other C white-space characters, as scanf
// skips them before a number.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Finds the key and skips the blanks behind it. Returns npos when the key is
// absent or nothing but blanks follows.
std::size_t valueStart(std::string_view area, const std::string& key)
{
    // An empty key would match at position 0 of any text, so it is treated as absent.
    if (key.empty())
        return std::string_view::npos;
    std::size_t p = area.find(key);
    if (p == std::string_view::npos)
        return p;
    p += key.size();
    while (p < area.size() && isBlank(area[p]))
        ++p;
    // Example: the area "X=  " with key "X=" leaves p at the end, so the value counts as absent
    // and no message is shown.
    if (p >= area.size())
        return std::string_view::npos;
    return p;
}

// The value behind the key in the search area of `text` (blanks skipped);
// npos when the reply has no CR LF, the key is absent or only blanks follow.
std::size_t locateValue(const std::string& key, const ParseSource& src, std::string_view& area)
{
    bool ok = false;
    area = searchArea(src, ok);
    // npos stands for all three causes. Callers cannot tell them apart, and none of them shows a
    // message.
    return ok ? valueStart(area, key) : std::string_view::npos;
}

// A plain box with the program's title, through the source's gate.
void showPlain(const ParseSource& src, const char* text)
{
    // Without a gate the message is dropped, and the caller still returns its failure.
    if (!src.gate)
        return;
    BoxRequest req;
    req.source = QStringLiteral("QMessageBox");
    req.title = ProgramTitle();
    req.text = QString::fromUtf8(text);
    req.kind = BoxKind::Plain;
    src.gate->Ask(req);
}

} // namespace

// Reads a decimal integer as scanf "%d" would (white space, optional sign,
// digits), starting at `pos`; advances `pos` past it. Values outside 32 bits
// and the no-value marker are refused.
static bool readInt32(std::string_view s, std::size_t& pos, std::int32_t& out, bool allowSign = true,
                      bool skipSpace = true)
{
    std::size_t p = pos;
    if (skipSpace)
        while (p < s.size() && isSpace(s[p]))
            ++p;
    bool neg = false;
    if (allowSign && p < s.size() && (s[p] == '+' || s[p] == '-')) {
        neg = s[p] == '-';
        ++p;
    }
    const std::size_t digits = p;
    std::int64_t v = 0;
    bool overflow = false;
    while (p < s.size() && isDigit(s[p])) {
        if (!overflow) {
            v = v * 10 + (s[p] - '0');
            // The limit is one above INT32_MAX so that "-2147483648" reaches the sign step, where
            // it is refused as the no-value marker. "2147483648" without a sign is refused as too
            // big. Digits after the overflow are still consumed, but v stops growing.
            if (v > INT64_C(2147483648))
                overflow = true;
        }
        ++p;
    }
    if (p == digits || overflow)
        return false;
    if (neg)
        v = -v;
    if (v > INT32_MAX || v <= INT32_MIN)
        return false;
    out = static_cast<std::int32_t>(v);
    pos = p;
    return true;
}

// Reads a real as scanf "%lf" would for decimal notation; non-finite values
// ("nan", "inf", overflow) are refused. The point is the only separator.
static bool readDouble(std::string_view s, std::size_t& pos, double& out, bool skipSpace = true)
{
    std::size_t p = pos;
    if (skipSpace)
        while (p < s.size() && isSpace(s[p]))
            ++p;
    std::string tok;
    // A plus sign is consumed but left out of the token, because std::from_chars does not accept a
    // leading '+'.
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        if (s[p] == '-')
            tok.push_back('-');
        ++p;
    }
    std::size_t mant = 0;
    while (p < s.size() && isDigit(s[p])) {
        tok.push_back(s[p++]);
        ++mant;
    }
    if (p < s.size() && s[p] == '.') {
        tok.push_back('.');
        ++p;
        while (p < s.size() && isDigit(s[p])) {
            tok.push_back(s[p++]);
            ++mant;
        }
    }
    // At least one digit is needed before or after the point, so ".5" and "5." are read, but ".",
    // "nan" and "inf" are not.
    if (mant == 0)
        return false;
    // When no digit follows the 'e', p stays at the 'e': "1e" reads as 1 with the 'e' left unread.
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        std::size_t q = p + 1;
        std::string ex = "e";
        if (q < s.size() && (s[q] == '+' || s[q] == '-'))
            ex.push_back(s[q++]);
        const std::size_t ed = q;
        while (q < s.size() && isDigit(s[q]))
            ex.push_back(s[q++]);
        if (q > ed) {   // an exponent only when digits follow
            tok += ex;
            p = q;
        }
    }
    double v = 0.0;
    const char* b = tok.data();
    const char* e = tok.data() + tok.size();
    // The token holds only sign, digits, point and exponent, so a complete parse must end at its
    // end. from_chars ignores the locale, so the point is always the separator.
    const auto res = std::from_chars(b, e, v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != e || !std::isfinite(v))
        return false;
    out = v;
    pos = p;
    return true;
}

ParseSource ReplySource(const Session& s)
{
    // The view points into the session's reply buffer, so the source holds only until the next
    // exchange empties or replaces the reply.
    return ParseSource {ReplyText(s), true, s.gate};
}

ParseSource FileSource(const std::string& text, UserGate* gate)
{
    return ParseSource {std::string_view(text), false, gate};
}

bool ParseIntField(const std::string& key, int& out, const ParseSource& src)
{
    std::string_view area;
    std::size_t p = locateValue(key, src, area);
    if (p == std::string_view::npos)
        return false;
    std::int32_t v = 0;
    // A found key followed by no valid 32-bit number is the only case that shows kIntInputError.
    if (!readInt32(area, p, v)) {
        showPlain(src, kIntInputError);
        return false;
    }
    out = v;
    return true;
}

bool ParseFloatField(const std::string& key, double& out, const ParseSource& src, int* decimals)
{
    // Set to -1 first, so a missing key or a file source leaves -1.
    if (decimals)
        *decimals = -1;
    std::string_view area;
    std::size_t p = locateValue(key, src, area);
    if (p == std::string_view::npos)
        return false;
    // The count comes from the raw text and is set even if the read then fails. "12.345" gives 3,
    // ".25" gives 2, and "-1.5" gives 0 because the sign stops the scan before the point.
    if (src.reply && decimals) {
        std::size_t q = p;
        while (q < area.size() && isDigit(area[q]))
            ++q;
        int count = 0;
        if (q < area.size() && area[q] == '.') {
            ++q;
            while (q < area.size() && isDigit(area[q])) {
                ++q;
                ++count;
            }
        }
        *decimals = count;
    }
    double v = 0.0;
    if (!readDouble(area, p, v)) {
        showPlain(src, kFloatInputError);
        return false;
    }
    out = v;
    return true;
}

namespace {

// The decimals of the number text s[from, to) as readDouble took it.
int numberDecimals(std::string_view s, std::size_t from, std::size_t to)
{
    const std::string_view num = s.substr(from, to - from);
    int decimals = 0;
    std::size_t p = num.find('.');
    const std::size_t e = num.find_first_of("eE");
    if (p != std::string_view::npos) {
        for (++p; p < num.size() && isDigit(num[p]); ++p)
            ++decimals;
    }
    if (e != std::string_view::npos) {
        std::size_t q = e + 1;
        const bool negative = q < num.size() && num[q] == '-';
        if (q < num.size() && (num[q] == '+' || num[q] == '-'))
            ++q;
        int exponent = 0;
        // Once the exponent reaches 1000 it stops growing, so a long digit run cannot overflow the
        // int.
        for (; q < num.size() && isDigit(num[q]) && exponent < 1000; ++q)
            exponent = exponent * 10 + (num[q] - '0');
        // Examples: "1.5e-3" has 1 digit behind the point plus 3 from the negative exponent, which
        // gives 4. "1.25e1" gives 2 - 1 = 1. "5e2" gives -2, which is raised to 0 below.
        decimals += negative ? exponent : -exponent;
    }
    return decimals < 0 ? 0 : decimals;
}

} // namespace

bool ParseRealAsWritten(const std::string& key, double& out, int& decimals, const ParseSource& src)
{
    std::string_view area;
    std::size_t p = locateValue(key, src, area);
    if (p == std::string_view::npos)
        return false;
    // Kept before readDouble moves p, so numberDecimals sees exactly the span that was read.
    const std::size_t from = p;
    double v = 0.0;
    if (!readDouble(area, p, v)) {
        showPlain(src, kFloatInputError);
        return false;
    }
    out = v;
    decimals = numberDecimals(area, from, p);
    return true;
}

bool ParseLetterField(const std::string& key, char& out, const ParseSource& src, bool report)
{
    std::string_view area;
    const std::size_t p = locateValue(key, src, area);
    // valueStart returns only positions inside the area, so area[p] is valid. A value starting
    // with a digit is refused. Any other byte, a sign included, is taken as the letter.
    if (p == std::string_view::npos || isDigit(area[p])) {
        if (report)
            showPlain(src, kLetterInputError);
        return false;
    }
    out = area[p];
    return true;
}

bool ParseSignedIntField(const std::string& key, int& out, bool& plus, bool& minus, const ParseSource& src)
{
    bool ok = false;
    const std::string_view area = searchArea(src, ok);
    // Unlike locateValue, this does not skip the blanks behind the key, so a sign must come
    // directly after it to set a flag.
    if (!ok || key.empty())
        return false;
    std::size_t p = area.find(key);
    if (p == std::string_view::npos)
        return false;
    p += key.size();
    // The flags are cleared only once the key is found, so an absent key leaves them as the caller
    // had them.
    plus = false;
    minus = false;
    std::int32_t v = 0;
    if (p < area.size() && (area[p] == '+' || area[p] == '-')) {
        const bool isPlus = area[p] == '+';
        std::size_t q = p + 1;
        // The sign is already consumed, so a second sign is refused, while white space before the
        // digits is still skipped. "P=+5" sets plus and "P=-5" sets minus, each with out = 5.
        if (readInt32(area, q, v, false)) {
            (isPlus ? plus : minus) = true;
            out = v;
            return true;
        }
    } else {
        std::size_t q = p;
        // Here the sign goes into the value: "P= -5" gives out = -5 with both flags false.
        if (readInt32(area, q, v)) {
            out = v;
            return true;
        }
    }
    showPlain(src, kIntInputError);
    return false;
}

int ParseTextField(const std::string& key, std::string& out, std::string_view r)
{
    // Searches r directly rather than a search area, so the echoed request line can match too.
    if (key.empty())
        return 0;
    std::size_t p = r.find(key);
    if (p == std::string_view::npos)
        return 0;
    p += key.size();
    while (p < r.size() && r[p] == ' ')
        ++p;
    if (p >= r.size())
        return 0;
    // "*" is searched from the value start: "N=  abc*" copies "abc", while "N=*" assigns an empty
    // out and returns 0, just like a failure.
    const std::size_t star = r.find('*', p);
    if (star == std::string_view::npos)
        return 0;
    out.assign(r.substr(p, star - p));
    return static_cast<int>(out.size());
}

bool ReplyContains(const std::string& key, const ParseSource& src)
{
    if (!src.reply)
        return false;
    return FindInReply(key, src.text) >= 0;
}

int FindInReply(const std::string& key, std::string_view r)
{
    const std::size_t crlf = r.find("\r\n");
    if (crlf == std::string_view::npos || key.empty())
        return -1;
    // The search starts at the CR LF rather than past it, so a key that itself begins with CR LF
    // can match the first line break.
    const std::size_t p = r.find(key, crlf);
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

std::string GetReplyLine(const std::string& key, std::string_view r)
{
    const int p = FindInReply(key, r);
    if (p < 0)
        return std::string();
    const std::size_t end = r.find_first_of("\r\n\x1b", static_cast<std::size_t>(p));
    return std::string(r.substr(p, end == std::string_view::npos ? std::string_view::npos : end - p));
}

QString ReplyLineText(const QString& key, std::string_view reply)
{
    // The key is encoded to Windows-1251 because the reply is searched as raw bytes.
    const std::string line = GetReplyLine(toCp1251(key).toStdString(), reply);
    const QString decoded = fromCp1251(QByteArray::fromStdString(line));
    QString out;
    out.reserve(decoded.size());
    for (const QChar c : decoded) {
        const ushort u = c.unicode();
        // Drops C0 controls, DEL and the C1 range 0x80–0x9F after decoding.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            continue;
        out.append(c);
    }
    return out;
}

bool ScanInt(const char* text, int& out)
{
    if (!text)
        return false;
    std::size_t p = 0;
    std::int32_t v = 0;
    // Trailing text after the number is ignored: "12abc" gives 12.
    if (!readInt32(std::string_view(text), p, v))
        return false;
    out = v;
    return true;
}

bool TextToInt(const QString& text, int& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Non-ASCII characters are refused before toStdString, so no multi-byte UTF-8 sequence reaches
    // the byte reader.
    for (const QChar c : t)
        if (c.unicode() > 127)
            return false;
    const std::string s = t.toStdString();
    std::size_t p = 0;
    std::int32_t v = 0;
    // White space is not skipped, and the read must end at the text's end: "12abc" and "1 2" are
    // refused, while "+7" gives 7.
    if (!readInt32(s, p, v, true, false) || p != s.size())
        return false;
    out = v;
    return true;
}

bool TextToFloat(const QString& text, double& out)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // After the replacement, "1,5" reads as 1.5, and "1,000" becomes "1.000", which reads as 1.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    for (const QChar c : t)
        if (c.unicode() > 127)
            return false;
    const std::string s = t.toStdString();
    std::size_t p = 0;
    double v = 0.0;
    if (!readDouble(s, p, v, false) || p != s.size())
        return false;
    out = v;
    return true;
}

} // namespace conf
