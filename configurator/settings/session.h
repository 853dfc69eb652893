#pragma once
// One session of the configurator with its controller: everything the
// program holds while it runs, grouped by what it belongs to (the link, the
// exchange under way, the program's settings, the write under way, what the
// settings hold besides their items, the groups' roles), in one object that
// is passed to the code that needs it. The program's main() owns its session
// and the main window shows it; sessions may live side by side (their links,
// replies, items and pending writes never meet). A session owns what it
// opens: its port is closed by the session alone (transport.h: when a
// command closes it, when a port is chosen, and at the latest when the
// session ends).
//
// A session's work (its exchanges and the workflows around them) runs on one
// thread at a time; in the program that is the main window's command thread
// (commandthread.h), never the window's own. What the window's thread may
// change meanwhile is atomic: the cancel flags of the exchange and the
// program's settings. The window side of each partner does its work on the
// window's thread.
//
// Its partners are set by the side that shows it: the user gate (every box,
// question and file choice, the progress of an exchange), the main view (log
// pane and caption), the settings form and the two small dialogs whose
// entries the clock and the profile read. Each may be null: a session without
// them asks nobody (a question is answered No, a box OK, a file choice
// cancelled, a dialog closed).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comport.h"

namespace conf {

class AllParamsClass;
class BaseElementItem;
class DialogView;
class MainView;
class NamedControls;
class Session;
class SettingsView;
class UserGate;
struct GroupDef;
struct ParamDef;

// ---- what the settings groups keep in a session -------------------------------

// One value that a validator put into a pending write request.
struct SentValue {
    std::string name;       // registered parameter name
    bool isFloat = false;
    std::int32_t intValue = 0;
    double floatValue = 0.0;    // reals: the item's value
    std::string text;       // the value as it went into the request (a
                            // portion at its bound goes out above it)
};

struct PendingWrite {
    std::string command;    // finished request (prefix ... CR) or empty
    std::string echoKey;    // reply key the write reply must contain
    std::vector<SentValue> sent;
    void clear() { command.clear(); sent.clear(); }   // the echo key stays
};

// The roles a workflow calls for one id (groupengine.h); a role left empty is
// not part of that workflow.
struct Family {
    std::string id;
    std::function<bool(Session&, bool fromDevice, const std::string& text)> read;
    std::function<bool(Session&)> validate;
    std::function<bool(Session&)> write;
};

// The controller's clock and the summer and winter switch rules
// (clockgroup.h).
struct DeviceClockRec {
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Day = 1;
    int Month = 1;    // 1..12
    int Year = 1970;
};

struct DstSwitch {
    int Month = 0;
    int Day = 0;               // day of the month, or weekday 0 = Sunday .. 6
    std::uint8_t FromFirst = 0;   // "+": the first such weekday of the month
    std::uint8_t FromLast = 0;    // "-": the last such weekday
    int SwitchHour = 0;        // T
    int HourAfter = 0;         // N
    bool operator==(const DstSwitch&) const = default;
};
struct DstSwitchSettingsRec {
    DstSwitch Summer;
    DstSwitch Winter;
};
// A rule the controller is known to hold.
struct KnownRule {
    DstSwitch rule;
    bool known = false;
};


// ---- requests and replies ------------------------------------------------------
constexpr int kMaxReply = 1600;            // longest request and reply, in bytes
// Five backslashes: the prefix of every read request.
inline const char ReadPrefix[] = "\\\\\\\\\\";
// Three backslashes: the prefix of every write request.
inline const char WritePrefix[] = "\\\\\\";

// Time limits of one exchange. The program uses the defaults; a session that
// talks to a controller which is slow or fails on purpose may change them.
struct ExchangeTimeouts {
    int firstByteMs = 1000;   // no byte within this time: no answer
    int gapMs = 500;          // silence after a byte that ends the reply
    int failPauseMs = 300;    // pause after an exchange that did not fully succeed
    int pollSliceMs = 2;      // longest single wait for a byte before Esc is looked at again
};

// Why a validation of every group failed: an entry, or a conflict of the
// assignment checks.
enum class ValidationFailure { None, Input, Conflict };

// Makes the item of a parameter for the registry (null: it could not be
// made; the maker has said why). The window side makes items bound to the
// settings form's controls; without a maker the items are values alone.
using ItemMaker = std::function<BaseElementItem*(Session&, const ParamDef&)>;

// ---- the parts of a session ------------------------------------------------------

// An open COM port and the one who owns it: the port is closed when its
// owner closes it, takes another in its place or goes. Moved, never copied.
class OwnedPort {
public:
    OwnedPort() = default;
    explicit OwnedPort(ComHandle h) noexcept : m_h(h) {}
    ~OwnedPort() { close(); }
    OwnedPort(OwnedPort&& other) noexcept : m_h(std::exchange(other.m_h, nullptr)) {}
    OwnedPort& operator=(OwnedPort&& other) noexcept
    {
        if (this != &other) {
            close();
            m_h = std::exchange(other.m_h, nullptr);
        }
        return *this;
    }
    OwnedPort(const OwnedPort&) = delete;
    OwnedPort& operator=(const OwnedPort&) = delete;

    // The handle to read and write through (null: no port open); it stays
    // the owner's.
    ComHandle get() const noexcept { return m_h; }
    explicit operator bool() const noexcept { return m_h != nullptr; }
    void close() noexcept
    {
        if (m_h)
            CloseComPort(std::exchange(m_h, nullptr));
    }

private:
    ComHandle m_h = nullptr;
};

// The link: the port chosen and open, and what the controller on it said of
// itself. Identification and probe hold until another port is chosen.
struct Link {
    // Positions of the port list: entry 0 is always 0 ("None"), then the
    // numbers of the ports found present, ascending.
    std::vector<int> ComPorts;
    int ComPortIndex = 0;   // chosen position in ComPorts; 0 = no port
    int BaudRate = 0;       // set to 19200 before every opening
    // The port open for the session's commands (transport.h opens and
    // closes it); the session's own: it is closed at the latest when the
    // session ends.
    OwnedPort port;
    bool DeviceIdentified = false;   // identification succeeded since the port was chosen
    bool DeviceProbed = false;       // the probe reached the controller since the port was chosen
    int MaxInputNumber = 15;         // highest input number the controller accepts
    // Texts from the identification reply, already cleaned (one line, no
    // control characters, bounded length). Use FileNameSafe() before putting
    // them into a file name.
    QString ControllerNumber;
    QString FirmwareVersion;

    // A port was chosen: what the last controller said is forgotten.
    void ForgetController();
};

// The exchange under way, and the cancel flags around it. The exchange runs
// on one thread (the session's); the window's thread raises EscPressed and
// closing. Together they are the command's cancel request: the exchange
// looks at it and never forgets it.
struct ExchangeState {
    // The request Exchange() sends (read or write prefix, the command, CR);
    // callers put it here (SetSendBuffer). It ends at its first NUL byte.
    QByteArray request;
    // The last reply, at most kMaxReply received bytes; the transport
    // empties it before each attempt. A NUL byte inside is kept; ReplyText()
    // ends at it.
    QByteArray reply;
    ExchangeTimeouts timing;
    static constexpr qint64 kNoExchangeYet = std::numeric_limits<qint64>::min();
    qint64 lastStart = kNoExchangeYet;   // steady-clock ns when the last exchange began
    // The operator pressed Esc while the command ran (the window's Esc hook
    // raises it). It holds until the window forgets it: when a command
    // starts, and when the operator hands a waiting command a new action
    // (a button of the settings form, a dialog closed).
    std::atomic<bool> EscPressed {false};
    // The window is closing (or has gone): every exchange ends at once, as
    // cancelled, and no form or dialog of the command comes again.
    std::atomic<bool> closing {false};
    bool UserCancelled = false;   // the last exchange was ended by Esc
    // Requests the peer declared dropped (DeclareNoAnswer, any thread), and
    // their count when the last request was sent: a newer declaration is
    // about that request.
    std::atomic<quint64> dropped {0};
    quint64 droppedAtSend = 0;
};

// The program's settings (file "mc_odor_cnf.ini", section "rs 232",
// progsettings.h). The window may change them while an exchange runs; the
// exchange takes them as they are when it needs them.
struct ProgramSettings {
    std::atomic<int> DelayReq {0};   // ms between the starts of two exchanges
    std::atomic<int> TypeMes {0};    // 1: validation errors also in a message box (ShowWriteError)
    std::atomic<int> DoCheck {1};    // non-zero: run the assignment conflict check
    // Where they are kept; empty: the default place.
    QString path;
};

// The write being prepared and sent: its mode, the pending request of every
// family, the protocol of the values that went into them.
struct WriteState {
    // true: write every parameter that has a value ("Записать всё", also
    // before a configuration file is saved); false: only the changed ones
    // (items.h).
    bool WriteAllMode = true;
    // A write sequence runs (the wording of the progress window and of the
    // cancel text).
    bool WriteInProgress = false;
    // Every family's pending write by its id ("C", "MX", "SI1", "MF3", "R",
    // "RS", "RW", "P", "clock.time", "clock.date"). All empty at start.
    std::map<std::string, PendingWrite> pendingWrites;
    // "protocol key=value" of every value put into a pending write since the
    // last validation of every group began (its result carries them).
    QStringList protocol;
};

// What the settings hold besides their items: where they came from, the
// clock, the summer and winter switch rules, the profile, the tube's bound.
struct HeldValues {
    bool SettingsFromFile = false;   // the form's settings came from a file
    // The clock last read from the controller or last accepted from the operator.
    DeviceClockRec DeviceClock;
    // The rules as the form holds them after the last read or validation; the
    // configuration file is written from here.
    DstSwitchSettingsRec DstSwitchSettings;
    // What the controller is known to hold for each rule (set by a read and
    // by a verified write, forgotten by a file load), and what the last
    // validation put into each rule's pending command.
    KnownRule ConfirmedSummer;
    KnownRule ConfirmedWinter;
    DstSwitch SentSummer;
    DstSwitch SentWinter;
    // The letter of the last reading that found one, or the letter just typed;
    // ProfileIsLetter: the last reading found a letter, not a number.
    char ProfileLetter = 0;
    bool ProfileIsLetter = false;
    // The measuring tube's upper bound in millimetres, as the geometry reader
    // (group PM) last loaded it (in range or not) or its validator last
    // accepted it; the upper bound of the working levels. 2500 until then.
    int TubeUpperBound = 2500;
};

// The families the workflows call, and the defs a read-back finds, by id
// (groupengine.h).
struct GroupRoles {
    std::map<std::string, Family> families;
    std::map<std::string, const GroupDef*> defs;
};

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ---- partners (not owned; null: none) ---------------------------------
    UserGate* gate = nullptr;
    MainView* view = nullptr;
    SettingsView* form = nullptr;
    DialogView* clockDialog = nullptr;        // "Корректировка времени устройства"
    DialogView* profileDialog = nullptr;      // "Профиль"

    Link link;
    ExchangeState exchange;
    ProgramSettings program;
    WriteState write;
    HeldValues values;
    GroupRoles groups;

    // The registry of the parameters (allparams.h), made on first use by the
    // item maker (set it before). (Defined with the registry.)
    AllParamsClass& Params();
    ItemMaker itemMaker;

private:
    std::shared_ptr<AllParamsClass> m_params;
};

// Longest identification text kept from a reply.
constexpr int kMaxIdentText = 64;
// Keeps only the first line of a controller text, drops control characters,
// trims blanks and cuts it to kMaxIdentText characters.
QString CleanControllerText(const QString& text);
// Replaces every character other than a letter, a digit, '.', '_' and '-' by
// '_' (for file names built from controller texts). An empty text stays empty.
QString FileNameSafe(const QString& text);

// The cancel text by the current wording: "Отмена записи пользователем!" while
// a write sequence runs, otherwise "Отмена чтения пользователем!".
QString CancelText(const Session& s);

// Empties the last reply.
void ClearReply(Session& s);
// Puts a request (Windows-1251 bytes, e.g. ReadPrefix + "R.TD\r") in place
// for Exchange(), cut to kMaxReply bytes.
void SetSendBuffer(Session& s, const QByteArray& request);
// The last reply as bytes (up to its first NUL).
std::string_view ReplyText(const Session& s);

} // namespace conf
