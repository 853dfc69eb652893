#pragma once
// Link settings and titles of the two posts, kept in the program's INI file
// (folder "INI", named after the program, Windows-1251): section "Left" for
// post 1, "Right" for post 2; section "Report" holds the report header texts.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace ld {

struct PostSettings {
    uint8_t slaveAddress = 1;
    uint32_t port = 1;
    uint32_t baud = 19200;
    uint8_t retries = 2;
    uint32_t pause = 10;            // ms after each attempt
    uint32_t byteTimeout = 200;     // ms
    uint32_t replyTimeout = 2;      // s
    QString title;                  // at most 63 characters

    // Getters and setters the link dialog uses.
    uint8_t getSlaveAddress() const { return slaveAddress; }
    void setSlaveAddress(uint8_t v) { slaveAddress = v; }
    uint32_t getPort() const { return port; }
    void setPort(uint8_t v) { port = v; }
    uint32_t getBaud() const { return baud; }
    void setBaud(uint32_t v) { baud = v; }
    uint8_t getRetries() const { return retries; }
    void setRetries(uint8_t v) { retries = v; }
    uint32_t getPause() const { return pause; }
    void setPause(uint32_t v) { pause = v; }
    uint32_t getByteTimeout() const { return byteTimeout; }
    void setByteTimeout(uint32_t v) { byteTimeout = v; }
    uint32_t getReplyTimeout() const { return replyTimeout; }
    void setReplyTimeout(uint32_t v) { replyTimeout = v; }
    void setTitle(const QString& v) { title = v.left(63); }

    static PostSettings defaults(int post);
};

// The text up to its first ';', trimmed (at most 79 characters before the ';').
QString CutAtSemicolon(const QString& text);

// The ranges of the link values, as the link dialog accepts them: reply
// time-out 1..120 s, next-byte time-out 55..5000 ms, retries 1..50, pause
// 10..10000 ms (in the dialog's order of checks).
struct LinkValueRange {
    const char* key;        // INI key
    const char* name;       // the dialog's name of the value
    uint32_t lo, hi;
    uint32_t PostSettings::*field;   // null: retries (a byte)
};
const std::array<LinkValueRange, 4>& LinkValueRanges();
uint32_t LinkValue(const PostSettings& s, const LinkValueRange& r);
// The range as the dialog's labels write it: "1...120".
QString RangeText(const LinkValueRange& r);
// The first link value of a post outside its range, named with its value and
// range ("Время ожидания первого байта ответа: 1000 вне допустимого диапазона
// 1...120"); empty when every value lies inside. A post is not connected on
// such a value.
QString SettingsRangeError(const PostSettings& s);

// Reads both posts' sections. On a value that is not a whole number returns
// false with the conversion error text in *error (the settings read so far
// are kept, the rest keep their defaults). A whole number outside the link
// dialog's range is kept as read (the link dialog shows it whole and refuses
// it; the post is not connected on it): *outOfRange then receives one text per
// such value, naming the file, the section, the key, the value and the range.
bool LoadPostSettings(const QString& iniPath, PostSettings& left, PostSettings& right, QString* error,
                      QStringList* outOfRange = nullptr);
// Writes both sections in the key order ModbusAddr, Port, Baudrate, Retries,
// ByteTimeout_msec, ReplyTimeout_sec, Pause_msec, Title.
bool SavePostSettings(const QString& iniPath, const PostSettings& left, const PostSettings& right);

// Section "Report".
void ReadReportTitles(const QString& iniPath, QString& title1, QString& title2);
bool WriteReportTitles(const QString& iniPath, const QString& title1, const QString& title2);

} // namespace ld
