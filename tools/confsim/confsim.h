#pragma once
// Simulated odorization controller that answers the configurator's serial text
// protocol on a pseudo-terminal.
//
// Requests end with CR. Five backslashes start a read or query, three a write:
//   \\\\\C.BSADIZXRL      read fields B, S, A, ... of group C
//   \\\\\0                identification
//   \\\\\PZA=999          query (the controller names the highest input number)
//   \\\\\MDE              read field E of group MD (no point)
//   \\\C.B=1S=2           write fields of group C
//   \\\RT=12:0:0          write field T of group R (no point)
//   \\\P.Pb               write the profile letter b
// Every reply, in Windows-1251, has the form of a terminal's output: the echo of
// the request line, CR LF, ESC "[?25l", CR LF CR LF and the group name, then one
// "K=value" line (CR LF) per field, and finally ESC "[?25h".
//
// The value store is generic: any group (with its instance, as MF1 or MHT) and
// any field letter; fields never set answer with a plausible default (values
// the configurator accepts for the settings groups it checks). Values are
// texts, so a test can store garbage or many decimals as well.
// Two groups answer in their own way: a pulse meter is written as
// "MC.C=n..." and keeps its values under "MCn" (its portion and minimum flow
// as written, shown with the field's own decimals; a portion that is not
// above the meter's lower bound as a 32-bit float, which the controller
// holds, is refused and the reply shows the old one); group PD names a
// disconnected output (-1) by an annotation line ("#Дозатор: Выход
// отключен") instead of its field.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "ptypair.h"

namespace confsim {

using Clock = std::chrono::steady_clock;

// Fault switches. They act on every following reply until changed.
struct Faults {
    bool silence = false;          // answer nothing
    int firstByteDelayMs = 0;      // wait this long before the first byte of a reply
    int gapAfterBytes = -1;        // after this many bytes of a reply ...
    int gapMs = 0;                 // ... pause this long (one gap per reply)
    bool noHideCursor = false;     // leave out ESC "[?25l"
    bool noEcho = false;           // leave out the echoed request line
    bool noEndMarker = false;      // leave out ESC "[?25h"
    QString markerOverride;        // group line to send instead of the group name ("" = name)
    int padReplyTo = 0;            // pad the reply with filler lines to at least this many bytes
    QByteArray trailing;           // bytes sent after the end marker
    std::set<int> failRequests;    // 1-based numbers of requests that get no answer
    int chunkSize = 0;             // send the reply in pieces of this many bytes ...
    int chunkDelayMs = 0;          // ... with this pause between them
};

struct LogEntry {
    QByteArray request;            // the request line as received, CR excluded
    Clock::time_point arrival;     // when its CR arrived
    int number = 0;                // 1-based
    bool answered = false;
};

class ConfSim {
public:
    ConfSim();
    ~ConfSim();
    ConfSim(const ConfSim&) = delete;
    ConfSim& operator=(const ConfSim&) = delete;

    // Opens a pseudo-terminal pair (linked at linkPath when given) and starts
    // answering on a thread of its own.
    bool start(const QString& linkPath = QString());
    void stop();
    // What the program opens as its port.
    QString devicePath() const;

    // Value store: group as written in requests ("C", "MF1", "MHT", "RS"), one field letter.
    void setValue(const QString& group, QChar field, const QString& value);
    QString value(const QString& group, QChar field) const;
    bool hasValue(const QString& group, QChar field) const;
    // What the controller holds inside: a pulse meter keeps its portion and
    // minimum flow as written, to every digit, though its replies show them
    // with the field's own decimals (value()); elsewhere the same as value().
    QString exactValue(const QString& group, QChar field) const;
    // Fields left out of every reply of the group.
    void omitField(const QString& group, QChar field, bool omit = true);
    // Writes of this field keep the old value (the reply shows the old value).
    void rejectWrites(const QString& group, QChar field, bool reject = true);
    // Writes of this field are held and shown rounded to this many decimals
    // (a fixed-point value); -1 holds them as written again.
    void holdWithDecimals(const QString& group, QChar field, int decimals);
    // A value kept with fewer decimals than it was written with (a field held
    // with fixed decimals, the odorization rates, a meter's portion and
    // minimum flow) is cut to them instead of rounded: "12.39" kept with one
    // decimal is "12.3".
    void cutDecimals(bool cut = true);
    // Writes of this field are clamped to [lo, hi] (integers or reals).
    void clampWrites(const QString& group, QChar field, double lo, double hi);
    // Reads of the group get the partial answer of a controller without it:
    // the group line is the group name less its last letter, and no fields
    // follow ("\r\n\r\nM" for ML).
    void setPartialReply(const QString& group, bool partial = true);
    // Writes of this field are refused: the value is not stored, the write
    // reply leaves the field out and carries `errorLine` instead (the
    // controller's own error line, e.g. "Аварийное давление ...").
    void refuseWrites(const QString& group, QChar field, const QString& errorLine);
    // Extra text lines put into every reply of the group, after its fields
    // (e.g. "#Профиль: ..." for group P).
    void setExtraLines(const QString& group, const QStringList& lines);

    // Identification texts ("Версия прошивки:" and "№ контроллера:"). An empty
    // number leaves the number line out.
    void setIdentification(const QString& version, const QString& number);
    // The highest input number that the "PZA=999" query names.
    void setMaxInputNumber(int n);
    // The whole line that answers the "PZA=999" query (overrides the default).
    void setInputQueryText(const QString& text);

    void setFaults(const Faults& f);
    Faults faults() const;
    // Replaces the reply to the next request (or every request with `sticky`)
    // by these raw bytes.
    void setRawReply(const QByteArray& bytes, bool sticky = false);
    // A hook that may supply the whole reply: return nullopt for the normal one.
    void setReplyHook(std::function<std::optional<QByteArray>(const QByteArray& request)> hook);
    // Called (on the simulator's thread) for every request it leaves
    // unanswered on purpose (silence, failRequests), with the request's number.
    void setDropHook(std::function<void(int number)> hook);

    std::vector<LogEntry> log() const;
    int requestCount() const;
    void clearLog();
    // Waits until at least n requests have arrived (false on time-out).
    bool waitForRequests(int n, int timeoutMs) const;
    // Waits until the reply to the n-th request has been sent in full.
    bool waitForAnswered(int n, int timeoutMs) const;

    // Builds the reply to one request line (without CR), ignoring the fault
    // switches that concern timing; empty when the request gets no answer.
    QByteArray buildReply(const QByteArray& requestLine);

private:
    void run();
    void handleRequest(const QByteArray& line);
    bool sendBytes(const QByteArray& bytes, const Faults& f);
    bool sleepMs(int ms);
    QByteArray buildReplyLocked(const QByteArray& requestLine);
    QString valueLocked(const QString& group, QChar field) const;
    QString defaultValue(const QString& group, QChar field) const;
    QByteArray readReply(const QString& requestText, const QString& group, const QString& fields);
    QByteArray writeReply(const QString& requestText, const QString& group, const QString& body);
    QByteArray frame(const QString& requestText, const QString& groupLine, const QStringList& lines, const Faults& f);
    QString applyWrite(const QString& group, QChar field, const QString& value);

    sim::PtyPair m_pty;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cond;
    bool m_stop = false;
    bool m_running = false;

    std::map<QString, std::map<QChar, QString>> m_values;
    std::map<std::pair<QString, QChar>, QString> m_exact;   // meters' P and X as written
    std::set<std::pair<QString, QChar>> m_omit;
    std::set<std::pair<QString, QChar>> m_reject;
    std::map<std::pair<QString, QChar>, std::pair<double, double>> m_clamp;
    std::map<std::pair<QString, QChar>, int> m_heldDecimals;
    bool m_cutDecimals = false;
    std::map<QString, QStringList> m_extra;
    std::set<QString> m_partial;
    std::map<std::pair<QString, QChar>, QString> m_refuse;
    QString m_version = QStringLiteral("2.1");
    QString m_number = QStringLiteral("0123");
    int m_maxInput = 15;
    QString m_inputQueryText;
    Faults m_faults;
    QByteArray m_raw;
    bool m_rawSticky = false;
    std::function<std::optional<QByteArray>(const QByteArray&)> m_hook;
    std::function<void(int)> m_dropHook;
    std::vector<LogEntry> m_log;
};

} // namespace confsim
