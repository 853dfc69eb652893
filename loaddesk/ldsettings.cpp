/*
 * Reads and writes the two posts' link settings, plus the report titles, in an INI file. Sections
 * "Left" and "Right" hold posts 1 and 2. Loading starts from each post's defaults, reads left
 * before right, stops at the first value that is not a whole number, and optionally lists values
 * outside LinkValueRanges without changing them. Saving rewrites each section in a fixed key
 * order, and nothing reaches the disk until IniFile::save is called.
 */
#include "ldsettings.h"

#include "inifile.h"

#include <QFileInfo>

namespace ld {

PostSettings PostSettings::defaults(int post)
{
    PostSettings s;
    // Only post 1 gets port 1 and the first title; any other post number gets the second post's
    // defaults.
    s.port = post == 1 ? 1 : 2;
    s.title = post == 1 ? QStringLiteral("Наливной пост №1") : QStringLiteral("Наливной пост №2");
    return s;
}

QString CutAtSemicolon(const QString& text)
{
    // Text from the first ';' onward is dropped as a comment, then at most 79 characters are kept
    // and trimmed. For example, "COM3 ; left" becomes "COM3".
    const int semi = text.indexOf(QLatin1Char(';'));
    QString s = semi >= 0 ? text.left(semi) : text;
    return s.left(79).trimmed();
}

const std::array<LinkValueRange, 4>& LinkValueRanges()
{
    // Retries has no member pointer because PostSettings::retries is a byte field; LinkValue reads
    // it directly when field is null.
    static const std::array<LinkValueRange, 4> r{{
        {"ReplyTimeout_sec", "Время ожидания первого байта ответа", 1, 120, &PostSettings::replyTimeout},
        {"ByteTimeout_msec", "Время ожидания следующих байтов ответа", 55, 5000, &PostSettings::byteTimeout},
        {"Retries", "Число попыток обмена", 1, 50, nullptr},
        {"Pause_msec", "Пауза между запросами", 10, 10000, &PostSettings::pause},
    }};
    return r;
}

uint32_t LinkValue(const PostSettings& s, const LinkValueRange& r)
{
    return r.field ? s.*(r.field) : uint32_t(s.retries);
}

QString RangeText(const LinkValueRange& r)
{
    // The range is printed with both ends, for example "1...120".
    return QStringLiteral("%1...%2").arg(r.lo).arg(r.hi);
}

QString SettingsRangeError(const PostSettings& s)
{
    // Ranges are checked in table order and only the first one broken is reported; an empty string
    // means every value is within its range.
    for (const LinkValueRange& r : LinkValueRanges()) {
        const uint32_t v = LinkValue(s, r);
        if (v < r.lo || v > r.hi)
            return QStringLiteral("%1: %2 вне допустимого диапазона %3")
                .arg(QString::fromUtf8(r.name))
                .arg(v)
                .arg(RangeText(r));
    }
    return QString();
}

namespace {

QString section(int post) { return post == 1 ? QStringLiteral("Left") : QStringLiteral("Right"); }

// A whole number; otherwise *error names the place and the value as written.
bool toUIntAt(const QString& text, uint32_t& out, QString* error, const QString& where, const QString& written)
{
    bool ok = false;
    // A negative value, a value above 32 bits or any non-numeric text is refused, and out is
    // written only on success.
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < 0 || v > 0xFFFFFFFFLL) {
        if (error)
            *error = QStringLiteral("%1: '%2' не является целым числом").arg(where, written);
        return false;
    }
    out = uint32_t(v);
    return true;
}

bool loadOne(const IniFile& ini, int post, PostSettings& s, QString* error, QStringList* outOfRange)
{
    // Messages name the file by its name only, without the folder.
    const QString file = QFileInfo(ini.path()).fileName();
    const PostSettings d = PostSettings::defaults(post);
    const QString sec = section(post);
    auto get = [&](const char* key, const QString& def) {
        return CutAtSemicolon(ini.readString(sec, QString::fromLatin1(key), def));
    };
    uint32_t v = 0;
    // The place text is built per key, and written defaults to the converted text itself. Port
    // passes the full "COMn" text so the message shows what the file says.
    auto toUInt = [&](const QString& text, uint32_t& out, QString* err, const char* key,
                      const QString& written = QString()) {
        return ld::toUIntAt(text, out, err,
                            QStringLiteral("Файл настроек %1, раздел [%2], ключ %3").arg(file, sec, QLatin1String(key)),
                            written.isNull() ? text : written);
    };
    if (!toUInt(get("ModbusAddr", QStringLiteral("1")), v, error, "ModbusAddr")) return false;
    // The address is clamped to a byte: 300 is stored as 255.
    s.slaveAddress = uint8_t(qMin<uint32_t>(v, 255));
    const QString port = get("Port", QStringLiteral("COM%1").arg(d.port));
    if (!toUInt(port.mid(3), v, error, "Port", port)) return false;   // "COM7" gives 7
    s.port = v;
    if (!toUInt(get("Baudrate", QStringLiteral("19200")), v, error, "Baudrate")) return false;
    s.baud = v;
    if (!toUInt(get("Retries", QStringLiteral("2")), v, error, "Retries")) return false;
    // Retries is clamped the same way, so a written 300 is stored as 255 but is still reported as
    // 300 below.
    s.retries = uint8_t(qMin<uint32_t>(v, 255));
    if (!toUInt(get("Pause_msec", QStringLiteral("10")), v, error, "Pause_msec")) return false;
    s.pause = v;
    if (!toUInt(get("ByteTimeout_msec", QStringLiteral("200")), v, error, "ByteTimeout_msec")) return false;
    s.byteTimeout = v;
    if (!toUInt(get("ReplyTimeout_sec", QStringLiteral("2")), v, error, "ReplyTimeout_sec")) return false;
    s.replyTimeout = v;
    s.setTitle(get("Title", d.title));
    // Whole numbers outside the link dialog's ranges are kept as read; the
    // text names the value as written (a byte field keeps at most 255).
    if (outOfRange) {
        for (const LinkValueRange& r : LinkValueRanges()) {
            // The key is read again with the post's default as fallback. The check uses the text
            // as written, not the clamped field, so a byte value above 255 is still reported.
            const QString written = get(r.key, QString::number(LinkValue(d, r)));
            const qlonglong v = written.toLongLong();   // a whole number: converted above
            if (v < qlonglong(r.lo) || v > qlonglong(r.hi))
                *outOfRange << QStringLiteral("Файл настроек %1, раздел [%2], ключ %3: значение %4 вне допустимого "
                                              "диапазона %5")
                                   .arg(file, sec, QString::fromLatin1(r.key), written, RangeText(r));
        }
    }
    return true;
}

void saveOne(IniFile& ini, int post, const PostSettings& s)
{
    const QString sec = section(post);
    // Erasing first drops any keys the file held that are not written back below.
    ini.eraseSection(sec);   // rewritten in this order
    // The 32-bit fields are unsigned: written as such, so that what was read reads again.
    ini.writeInteger(sec, QStringLiteral("ModbusAddr"), s.slaveAddress);
    ini.writeString(sec, QStringLiteral("Port"), QStringLiteral("COM%1").arg(s.port));
    ini.writeString(sec, QStringLiteral("Baudrate"), QString::number(s.baud));
    ini.writeInteger(sec, QStringLiteral("Retries"), s.retries);
    ini.writeString(sec, QStringLiteral("ByteTimeout_msec"), QString::number(s.byteTimeout));
    ini.writeString(sec, QStringLiteral("ReplyTimeout_sec"), QString::number(s.replyTimeout));
    ini.writeString(sec, QStringLiteral("Pause_msec"), QString::number(s.pause));
    ini.writeString(sec, QStringLiteral("Title"), s.title);
}

} // namespace

bool LoadPostSettings(const QString& iniPath, PostSettings& left, PostSettings& right, QString* error,
                      QStringList* outOfRange)
{
    // Both posts are reset first, so a post not yet reached keeps its defaults when loading fails.
    left = PostSettings::defaults(1);
    right = PostSettings::defaults(2);
    if (outOfRange)
        outOfRange->clear();
    IniFile ini(iniPath);
    PostSettings l = left, r = right;
    // Left is read before right; when right fails, left stays fully loaded, and right holds
    // whatever was read before the failing key.
    if (!loadOne(ini, 1, l, error, outOfRange)) {
        left = l;
        return false;
    }
    left = l;
    if (!loadOne(ini, 2, r, error, outOfRange)) {
        right = r;
        return false;
    }
    right = r;
    return true;
}

bool SavePostSettings(const QString& iniPath, const PostSettings& left, const PostSettings& right)
{
    IniFile ini(iniPath);
    saveOne(ini, 1, left);
    saveOne(ini, 2, right);
    // Both sections are written into the in-memory file first; the return value is that of the
    // single save.
    return ini.save(iniPath);
}

void ReadReportTitles(const QString& iniPath, QString& title1, QString& title2)
{
    IniFile ini(iniPath);
    // The current values act as defaults, so a missing key leaves the caller's text unchanged.
    title1 = ini.readString(QStringLiteral("Report"), QStringLiteral("Title1"), title1);
    title2 = ini.readString(QStringLiteral("Report"), QStringLiteral("Title2"), title2);
}

bool WriteReportTitles(const QString& iniPath, const QString& title1, const QString& title2)
{
    IniFile ini(iniPath);
    ini.writeString(QStringLiteral("Report"), QStringLiteral("Title1"), title1);
    ini.writeString(QStringLiteral("Report"), QStringLiteral("Title2"), title2);
    return ini.save(iniPath);
}

} // namespace ld
