#pragma once
// Program-wide state of the configurator, all in one place, with one reset
// (ResetProgramState) that the tests use.
//
// Everything here lives on the GUI thread: the exchange, the settings
// families and the workflows read and write these variables directly, and only
// one exchange is ever in progress. Nothing here is guarded by a lock.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace conf {

// --- transport buffers -------------------------------------------------------
constexpr int kBufferSize = 1601;          // 1600 bytes of text and a NUL
constexpr int kMaxReply = 1600;
// The request that Exchange() sends, NUL-terminated (read prefix or write
// prefix, the command, CR). Callers fill it before they call Exchange().
inline char SendBuffer[kBufferSize] = {};
// The last reply, at most 1600 received bytes, always NUL-terminated; the
// transport empties it before each attempt and fills it on reception, the
// parsers (parsers.h) search it. A NUL byte inside a reply is kept; C-string
// searches stop at it.
inline char ReplyBuffer[kBufferSize] = {};
// Number of bytes of the last reply actually stored in ReplyBuffer.
inline int ReplyLength = 0;
// Five backslashes: the prefix of every read request.
inline const char ReadPrefix[] = "\\\\\\\\\\";
// Three backslashes: the prefix of every write request.
inline const char WritePrefix[] = "\\\\\\";

// --- port --------------------------------------------------------------------
// Positions of the port list: entry 0 is always 0 ("None"), then the numbers
// of the ports found present, ascending.
inline std::vector<int> ComPorts;
inline int ComPortIndex = 0;   // chosen position in ComPorts; 0 = no port
inline int BaudRate = 0;       // set to 19200 before every opening

// --- program settings (file "mc_odor_cnf.ini", section "rs 232") -------------
inline int DelayReq = 0;       // ms between the starts of two exchanges
inline int TypeMes = 0;        // 1: validation errors also in a message box (ShowWriteError)
inline int DoCheck = 1;        // non-zero: run the assignment conflict check

// --- flags ---------------------------------------------------------------------
inline uint8_t EscPressed = 0;       // the operator pressed Esc
inline uint8_t UserCancelled = 0;    // the last exchange was ended by Esc
inline uint8_t WriteInProgress = 0;  // a write sequence runs (wording of texts)
inline uint8_t SettingsFromFile = 0; // the form's settings came from a file
inline uint8_t DeviceIdentified = 0; // identification succeeded since the port was chosen
inline uint8_t DeviceProbed = 0;     // the probe reached the controller since the port was chosen
// The message gate of the retry loops: they set it before each pass, 1 on the
// last pass, 0 before; LastTryMessageDlg shows its box only while it is 1.
inline unsigned char LastTry = 1;

// --- reply parsing -------------------------------------------------------------
// ParseFloatField: -1 at every call; after reading the reply, the count of
// digits directly behind the point of the number's leading digit run (0 when
// there is none or the number begins with a sign). Clamp before use: readers
// give it to ItemFloat::SetDecimals, which clamps to 0..8.
inline int LastFloatDecimals = -1;

// --- write mode and write protocol --------------------------------------------
// 1 = write every parameter that has a value ("Записать всё", also before a
// configuration file is saved); 0 = only the changed ones (items.h).
inline unsigned char WriteAllMode = 1;
// Non-null only while a settings-form button collects a write protocol;
// CollectForWrite adds "protocol key=value" for every value it appends.
inline QStringList* WriteProtocol = nullptr;

// --- identification and probe results ------------------------------------------
inline int MaxInputNumber = 15;      // highest input number the controller accepts
// Texts from the identification reply, already cleaned (one line, no control
// characters, bounded length). Use FileNameSafe() before putting them into a
// file name.
inline QString ControllerNumber;
inline QString FirmwareVersion;

// Folder of the program file, ending with a directory separator ('/').
inline QString ProgramDir;

// True while a workflow that talks to the controller runs (see
// TReadPortForm::BusyScope). Commands that talk to the controller or change the
// port are disabled meanwhile.
inline int WorkflowDepth = 0;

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
QString CancelText();

// Puts every variable above back to its value at program start, except the
// two the main window keeps while it exists: ProgramDir and WorkflowDepth.
// (Tests call it before each case.)
void ResetProgramState();

// Zero-fills the reply buffer (and its length).
void ClearReply();
// Copies a request (Windows-1251 bytes, e.g. ReadPrefix + "R.TD\r") into
// SendBuffer, cut to 1600 bytes.
void SetSendBuffer(const QByteArray& request);

} // namespace conf
