/*
 * Reads and writes the two posts' link settings and titles, and the report titles, in an INI file
 * through IniFile. LinkLimits gives each link key its range and prefix. wholeNumber,
 * LinkValueError and LinkValue check a written value against it, while SetLinkValue and StoredText
 * map keys to PostSettings fields and back. Loading starts each post from defaults, reads each key
 * with the default's text as fallback, and keeps a value that fails its check in refused instead
 * of its field. Saving erases a post's section and writes it again in a fixed key order.
 */
#include "ldsettings.h"

#include "inifile.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <limits>
#include <optional>

namespace ld {

PostSettings PostSettings::defaults(int post)
{
    PostSettings s;
    // Post 1 takes port 1; any other post number takes port 2.
    s.port = post == 1 ? 1 : 2;
    s.title = post == 1 ? QStringLiteral("Наливной пост №1") : QStringLiteral("Наливной пост №2");
    return s;
}

QString CutAtSemicolon(const QString& text)
{
    const int semi = text.indexOf(QLatin1Char(';'));
    QString s = semi >= 0 ? text.left(semi) : text;
    // Cutting to 79 happens before trimming, so leading blanks count toward the 79 and the result
    // can be shorter.
    return s.left(79).trimmed();
}

const std::array<LinkLimit, 7>& LinkLimits()
{
    // loadOne and RefusedTexts walk the keys in this order, so messages follow it.
    static const std::array<LinkLimit, 7> l{{
        {"ModbusAddr", 0, 4294967295LL, ""},
        {"Port", 1, 2147483647, "COM"},
        {"Baudrate", 1, 2147483647, ""},
        {"Retries", 1, 255, ""},
        {"Pause_msec", 0, 86400000, ""},
        {"ByteTimeout_msec", 0, 86400000, ""},
        {"ReplyTimeout_sec", 1, 86400, ""},
    }};
    return l;
}

namespace {

const LinkLimit* limitOf(const QString& key)
{
    // A linear search; an unknown key gives nullptr, which every caller treats as no limit.
    for (const LinkLimit& l : LinkLimits())
        if (key == QLatin1String(l.key))
            return &l;
    return nullptr;
}

// Post 1 maps to "Left"; every other number maps to "Right".
QString section(int post) { return post == 1 ? QStringLiteral("Left") : QStringLiteral("Right"); }

// The number of a value as written: none when it is no whole number; a
// whole number too long for 64 bits counts as one far outside every limit.
std::optional<qint64> wholeNumber(const LinkLimit& l, const QString& written)
{
    const QString prefix = QString::fromLatin1(l.prefix);
    // "COM7" gives 7: the number after the first three characters.
    const QString digits = prefix.isEmpty() ? written : written.mid(prefix.size());
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(digits).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    // The pattern admits only a sign and digits, so a failing toLongLong here can only mean the
    // number is too long.
    if (ok)
        return v;
    // Saturating keeps such a value a number, so it is refused with the range message:
    // "99999999999999999999" becomes the maximum, above every hi.
    return digits.startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min()
                                                : std::numeric_limits<qint64>::max();
}

} // namespace

QString LinkValueError(const QString& key, const QString& written)
{
    const LinkLimit* l = limitOf(key);
    // A key without a limit raises no error.
    if (!l)
        return QString();
    const std::optional<qint64> v = wholeNumber(*l, written);
    if (!v)
        return QStringLiteral("'%1' не является целым числом").arg(written);
    // Bounds print with the key's prefix, e.g. "COM0" against "COM1...COM2147483647".
    if (*v < l->lo || *v > l->hi)
        return QStringLiteral("значение %1 вне допустимого диапазона %2%3...%2%4")
            .arg(written, QString::fromLatin1(l->prefix))
            .arg(l->lo)
            .arg(l->hi);
    return QString();
}

std::optional<qint64> LinkValue(const QString& key, const QString& written)
{
    const LinkLimit* l = limitOf(key);
    // An unknown key or a refused value gives none, so SetLinkValue only ever receives checked
    // numbers.
    if (!l || !LinkValueError(key, written).isEmpty())
        return std::nullopt;
    return wholeNumber(*l, written);
}

QString StoredText(const PostSettings& s, const QString& key)
{
    // A refused value is shown as written, ahead of its field's default.
    if (s.refused.contains(key))
        return s.refused.value(key);
    // Any key other than the six named falls through to replyTimeout.
    const qint64 v = key == QLatin1String("ModbusAddr")         ? qint64(s.slaveAddress)
                     : key == QLatin1String("Port")             ? qint64(s.port)
                     : key == QLatin1String("Baudrate")         ? qint64(s.baud)
                     : key == QLatin1String("Retries")          ? qint64(s.retries)
                     : key == QLatin1String("Pause_msec")       ? qint64(s.pause)
                     : key == QLatin1String("ByteTimeout_msec") ? qint64(s.byteTimeout)
                                                                : qint64(s.replyTimeout);
    const LinkLimit* l = limitOf(key);
    // The prefix comes from the limit table, so the port gives "COM7" and reads back through
    // wholeNumber.
    return (l ? QString::fromLatin1(l->prefix) : QString()) + QString::number(v);
}

void SetLinkValue(PostSettings& s, const QString& key, qint64 v)
{
    // Nothing is checked here; the value must have passed LinkValue, and an unknown key changes
    // nothing.
    if (key == QLatin1String("ModbusAddr"))
        s.slaveAddress = uint32_t(v);
    else if (key == QLatin1String("Port"))
        s.port = uint32_t(v);
    else if (key == QLatin1String("Baudrate"))
        s.baud = uint32_t(v);
    else if (key == QLatin1String("Retries"))
        s.retries = uint8_t(v);
    else if (key == QLatin1String("Pause_msec"))
        s.pause = uint32_t(v);
    else if (key == QLatin1String("ByteTimeout_msec"))
        s.byteTimeout = uint32_t(v);
    else if (key == QLatin1String("ReplyTimeout_sec"))
        s.replyTimeout = uint32_t(v);
}

QStringList RefusedTexts(const PostSettings& s)
{
    QStringList out;
    // In the order of the file's keys.
    for (const LinkLimit& l : LinkLimits()) {
        const QString key = QString::fromLatin1(l.key);
        if (s.refused.contains(key))
            out << QStringLiteral("ключ %1: %2").arg(key, LinkValueError(key, s.refused.value(key)));
    }
    return out;
}

namespace {

void loadOne(const IniFile& ini, int post, PostSettings& s, QStringList* refused)
{
    // Messages name only the file, not its folder.
    const QString file = QFileInfo(ini.path()).fileName();
    const QString sec = section(post);
    const PostSettings d = PostSettings::defaults(post);
    // Clearing first drops refused entries left from an earlier load.
    s.refused.clear();
    // Each link value: used as read when the link can run with it, else kept
    // as written among the refused ones (the field keeps its default).
    for (const LinkLimit& l : LinkLimits()) {
        const QString k = QString::fromLatin1(l.key);
        // A missing key falls back to the default's own text, which passes, so only written values
        // can be refused.
        const QString written = CutAtSemicolon(ini.readString(sec, k, StoredText(d, k)));
        if (const std::optional<qint64> v = LinkValue(k, written)) {
            SetLinkValue(s, k, *v);
            continue;
        }
        // The field keeps the default set by LoadPostSettings, which the post then runs with.
        s.refused.insert(k, written);
        if (refused)
            *refused << QStringLiteral("Файл настроек %1, раздел [%2], ключ %3: %4")
                            .arg(file, sec, k, LinkValueError(k, written));
    }
    // The title goes through setTitle and so is cut to 63 characters.
    s.setTitle(CutAtSemicolon(ini.readString(sec, QStringLiteral("Title"), d.title)));
}

void saveOne(IniFile& ini, int post, const PostSettings& s)
{
    const QString sec = section(post);
    ini.eraseSection(sec);   // rewritten in this order
    // The 32-bit fields are unsigned: written as such, so that what was read reads again.
    ini.writeString(sec, QStringLiteral("ModbusAddr"), QString::number(s.slaveAddress));
    // The port is written with its prefix so that loadOne's check accepts it again.
    ini.writeString(sec, QStringLiteral("Port"), QStringLiteral("COM%1").arg(s.port));
    ini.writeString(sec, QStringLiteral("Baudrate"), QString::number(s.baud));
    // Retries fits a byte and is written as an integer.
    ini.writeInteger(sec, QStringLiteral("Retries"), s.retries);
    ini.writeString(sec, QStringLiteral("ByteTimeout_msec"), QString::number(s.byteTimeout));
    ini.writeString(sec, QStringLiteral("ReplyTimeout_sec"), QString::number(s.replyTimeout));
    ini.writeString(sec, QStringLiteral("Pause_msec"), QString::number(s.pause));
    // Refused texts are not written: their fields hold defaults, so saving puts the defaults in
    // their place.
    ini.writeString(sec, QStringLiteral("Title"), s.title);
}

} // namespace

bool LoadPostSettings(const QString& iniPath, PostSettings& left, PostSettings& right, QStringList* refused)
{
    // Both posts start from defaults, so a refused key leaves its field at the default.
    left = PostSettings::defaults(1);
    right = PostSettings::defaults(2);
    // Messages from an earlier call are dropped.
    if (refused)
        refused->clear();
    IniFile ini(iniPath);
    loadOne(ini, 1, left, refused);
    loadOne(ini, 2, right, refused);
    // True only when neither post refused any value.
    return left.refused.isEmpty() && right.refused.isEmpty();
}

bool SavePostSettings(const QString& iniPath, const PostSettings& left, const PostSettings& right)
{
    IniFile ini(iniPath);
    saveOne(ini, 1, left);
    saveOne(ini, 2, right);
    // Returns the result of IniFile::save alone.
    return ini.save(iniPath);
}

void ReadReportTitles(const QString& iniPath, QString& title1, QString& title2)
{
    IniFile ini(iniPath);
    // The titles passed in serve as the fallback when a key is absent.
    title1 = ini.readString(QStringLiteral("Report"), QStringLiteral("Title1"), title1);
    title2 = ini.readString(QStringLiteral("Report"), QStringLiteral("Title2"), title2);
}

bool WriteReportTitles(const QString& iniPath, const QString& title1, const QString& title2)
{
    IniFile ini(iniPath);
    // Only the two title keys are set before saving.
    ini.writeString(QStringLiteral("Report"), QStringLiteral("Title1"), title1);
    ini.writeString(QStringLiteral("Report"), QStringLiteral("Title2"), title2);
    return ini.save(iniPath);
}

} // namespace ld
