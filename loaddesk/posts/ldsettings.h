#pragma once
// Link settings and titles of the two posts, kept in the program's INI file
// (folder "INI", named after the program, Windows-1251): section "Left" for
// post 1, "Right" for post 2; section "Report" holds the report header texts.
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace ld {

struct PostSettings {
    // As read: an address no controller can have (0, above 247) is kept, and
    // its post tells "Адрес вне допустимого диапазона" at every attempt to
    // connect until the link dialog sets another.
    uint32_t slaveAddress = 1;
    uint32_t port = 1;
    uint32_t baud = 19200;
    uint8_t retries = 2;
    uint32_t pause = 10;            // ms after each attempt
    uint32_t byteTimeout = 200;     // ms
    uint32_t replyTimeout = 2;      // s
    QString title;                  // at most 63 characters
    // Values of the settings file the link cannot run with, by INI key, as
    // written (their fields keep the defaults): the post is not connected
    // while any is here. The link dialog shows them as written and clears
    // them when it stores values that pass.
    QMap<QString, QString> refused;

    // The fields are read and set as they are (the link dialog sets the link
    // values through SetLinkValue()); a title goes in cut to its 63
    // characters, as the settings file's reader and the main window take it.
    void setTitle(const QString& v) { title = v.left(63); }

    static PostSettings defaults(int post);
};

// The text up to its first ';', trimmed (at most 79 characters before the ';').
QString CutAtSemicolon(const QString& text);

// What the line allows for each link value of the settings file: a whole
// number; a port and a baud rate the serial layer takes (its port number and
// rate are an int: a port from 1, a rate above 0, which it sets within
// 110...256000); at least one attempt (of at most 255) and a reply time-out;
// no time beyond a day; an address the field holds (one no controller can
// have is the connection's own concern: "Адрес вне допустимого диапазона").
// A post connects on any value inside (the link dialog asks for its narrower
// ranges only for a value the operator changes).
struct LinkLimit {
    const char* key;        // INI key
    qint64 lo, hi;
    const char* prefix;     // written before the number ("COM" for the port)
};
const std::array<LinkLimit, 7>& LinkLimits();
// Why a value of the key, as written (after its ";"), is refused: "'x' не
// является целым числом" or "значение x вне допустимого диапазона lo...hi";
// empty when the link can run with it.
QString LinkValueError(const QString& key, const QString& written);
// The number of a value as written when the link can run with it ("COM7"
// gives 7); none when it is refused.
std::optional<qint64> LinkValue(const QString& key, const QString& written);
// The key's value as the post holds it, as the settings file writes it: a
// refused value as written, else its number ("COM7" for the port).
QString StoredText(const PostSettings& s, const QString& key);
// Sets the key's field to a number that passed LinkValue().
void SetLinkValue(PostSettings& s, const QString& key, qint64 value);
// The post's refused values, one text each: "ключ Port: значение COM0 вне
// допустимого диапазона COM1...COM2147483647".
QStringList RefusedTexts(const PostSettings& s);
// An address a controller can have (1...247); the post connects only on one.
inline bool SlaveAddressInRange(uint32_t address) { return address >= 1 && address <= 247; }

// Reads both posts' sections. Every value the link cannot run with is
// refused: it is kept as written in the post's `refused` (its field keeps
// the default) and *refused receives one text per such value, naming the
// file, the section, the key, the value and why. Every other value is used
// as read. True when nothing was refused.
bool LoadPostSettings(const QString& iniPath, PostSettings& left, PostSettings& right, QStringList* refused = nullptr);
// Writes both sections in the key order ModbusAddr, Port, Baudrate, Retries,
// ByteTimeout_msec, ReplyTimeout_sec, Pause_msec, Title.
bool SavePostSettings(const QString& iniPath, const PostSettings& left, const PostSettings& right);

// Section "Report".
void ReadReportTitles(const QString& iniPath, QString& title1, QString& title2);
bool WriteReportTitles(const QString& iniPath, const QString& title1, const QString& title2);

} // namespace ld
