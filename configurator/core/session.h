#pragma once
// One session of the configurator with its controller: everything the
// program holds while it runs, in one object that is passed to the code that
// needs it. The program's main() owns its session and the main window shows
// it; a test may make as many as it likes, side by side (their links, replies, items and pending
// writes never meet).
//
// A session runs on one thread; only one exchange of a session is ever in
// progress. Nothing here is guarded by a lock.
//
// Its partners are set by the side that shows it (the window side, or a
// test): the user gate (every box, question, the progress of an exchange),
// the main view (log pane and caption), the settings form and the two small
// dialogs whose entries the clock and the profile read. Each may be null: a
// session without them asks nobody (a question is answered No, a box OK).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "comport.h"

namespace conf {

class AllParamsClass;
class BaseElementItem;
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
    double sentNumber = 0.0;    // reals: the number the request carries
    std::string text;       // the value as it went into the request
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


// ---- transport buffers -------------------------------------------------------
constexpr int kBufferSize = 1601;          // 1600 bytes of text and a NUL
constexpr int kMaxReply = 1600;
// Five backslashes: the prefix of every read request.
inline const char ReadPrefix[] = "\\\\\\\\\\";
// Three backslashes: the prefix of every write request.
inline const char WritePrefix[] = "\\\\\\";

// Time limits of one exchange. Tests may shorten them; the program uses the
// defaults.
struct ExchangeTimeouts {
    int firstByteMs = 1000;   // no byte within this time: no answer
    int gapMs = 500;          // silence after a byte that ends the reply
    int failPauseMs = 300;    // pause after an exchange that did not fully succeed
    int pollSliceMs = 2;      // longest single wait for a byte between keep-alives
};

// Why the last ValidateAllGroups failed: an entry, or a conflict of the
// assignment checks.
enum class ValidationFailure { None, Input, Conflict };

// Makes the item of a parameter for the registry (null: it could not be
// made; the maker has said why). The window side makes items bound to the
// settings form's controls; without a maker the items are values alone.
using ItemMaker = std::function<BaseElementItem*(Session&, const ParamDef&)>;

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
    NamedControls* clockDialog = nullptr;     // "Корректировка времени устройства"
    NamedControls* profileDialog = nullptr;   // "Профиль"

    // ---- transport -----------------------------------------------------------
    // The request that Exchange() sends, NUL-terminated (read prefix or write
    // prefix, the command, CR). Callers fill it (SetSendBuffer) before they
    // call Exchange().
    char SendBuffer[kBufferSize] = {};
    // The last reply, at most 1600 received bytes, always NUL-terminated; the
    // transport empties it before each attempt and fills it on reception. A
    // NUL byte inside a reply is kept; C-string searches stop at it.
    char ReplyBuffer[kBufferSize] = {};
    // Number of bytes of the last reply actually stored in ReplyBuffer.
    int ReplyLength = 0;
    ExchangeTimeouts ExchangeTiming;
    ComHandle port = nullptr;
    static constexpr qint64 kNoExchangeYet = std::numeric_limits<qint64>::min();
    qint64 lastExchangeStart = kNoExchangeYet;   // steady-clock ns
    bool inExchange = false;

    // ---- port -----------------------------------------------------------------
    // Positions of the port list: entry 0 is always 0 ("None"), then the
    // numbers of the ports found present, ascending.
    std::vector<int> ComPorts;
    int ComPortIndex = 0;   // chosen position in ComPorts; 0 = no port
    int BaudRate = 0;       // set to 19200 before every opening

    // ---- program settings (file "mc_odor_cnf.ini", section "rs 232") ---------
    int DelayReq = 0;       // ms between the starts of two exchanges
    int TypeMes = 0;        // 1: validation errors also in a message box (ShowWriteError)
    int DoCheck = 1;        // non-zero: run the assignment conflict check
    // Where they are kept (progsettings.h); empty: the default place.
    QString settingsPath;

    // ---- flags ------------------------------------------------------------------
    std::uint8_t EscPressed = 0;       // the operator pressed Esc
    std::uint8_t UserCancelled = 0;    // the last exchange was ended by Esc
    std::uint8_t WriteInProgress = 0;  // a write sequence runs (wording of texts)
    std::uint8_t SettingsFromFile = 0; // the form's settings came from a file
    std::uint8_t DeviceIdentified = 0; // identification succeeded since the port was chosen
    std::uint8_t DeviceProbed = 0;     // the probe reached the controller since the port was chosen
    // The message gate of the retry loops: they set it before each pass, 1 on
    // the last pass, 0 before; LastTryMessageDlg shows its box only while it
    // is 1.
    unsigned char LastTry = 1;

    // ---- write mode and write protocol ----------------------------------------
    // 1 = write every parameter that has a value ("Записать всё", also before
    // a configuration file is saved); 0 = only the changed ones (items.h).
    unsigned char WriteAllMode = 1;
    // Non-null only while a settings-form button collects a write protocol;
    // CollectForWrite adds "protocol key=value" for every value it appends.
    QStringList* WriteProtocol = nullptr;
    // The reply key of the item CollectForWrite appended last; validators
    // copy it as the echo key of their pending command.
    std::string LastKey;

    // ---- identification and probe results --------------------------------------
    int MaxInputNumber = 15;   // highest input number the controller accepts
    // Texts from the identification reply, already cleaned (one line, no
    // control characters, bounded length). Use FileNameSafe() before putting
    // them into a file name.
    QString ControllerNumber;
    QString FirmwareVersion;

    // ---- the clock, the switch rules and the profile ---------------------------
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
    // ProfileIsLetter: 1 when the last reading found a letter, 0 for a number.
    char ProfileLetter = 0;
    unsigned char ProfileIsLetter = 0;

    // ---- settings groups -------------------------------------------------------
    // Every family's pending write by its id ("C", "MX", "SI1", "MF3", "R",
    // "RS", "RW", "P", "clock.time", "clock.date"). All empty at start.
    std::map<std::string, PendingWrite> pendingWrites;
    // The families the workflows call, and the defs a read-back finds, by id
    // (groupengine.h).
    std::map<std::string, Family> families;
    std::map<std::string, const GroupDef*> defs;
    ValidationFailure lastValidationFailure = ValidationFailure::None;
    // The measuring tube's upper bound in millimetres, as the geometry reader
    // (group PM) last loaded it (in range or not) or its validator last
    // accepted it; the upper bound of the working levels. 2500 until then.
    int TubeUpperBound = 2500;

    // The registry of the parameters (allparams.h), made on first use by the
    // item maker (set it before). (Defined with the registry.)
    AllParamsClass& Params();
    ItemMaker itemMaker;

    // Puts the transport, the port, the program settings, the flags, the
    // write mode and the identification back to their start. The partners,
    // the registry and the items, the families and what the groups keep (the
    // clock, the rules, the profile, the pending writes, TubeUpperBound) stay.
    // (Tests call it before each case.)
    void Reset();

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

// Zero-fills the reply buffer (and its length).
void ClearReply(Session& s);
// Copies a request (Windows-1251 bytes, e.g. ReadPrefix + "R.TD\r") into
// SendBuffer, cut to 1600 bytes.
void SetSendBuffer(Session& s, const QByteArray& request);
// The last reply as bytes (up to its first NUL).
std::string_view ReplyText(const Session& s);

} // namespace conf
