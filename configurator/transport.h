#pragma once
// The configurator's serial text protocol: the port, the Esc hook, the progress
// window and Exchange(), the one request/reply routine every read, query and
// write passes through.
//
// A request is put into SendBuffer (confstate.h) by the caller: five
// backslashes + command + CR for a read or query, three backslashes + group +
// fields + CR for a write. A reply counts when it holds the echo text, ESC
// "[?25l" and the group marker (CR LF CR LF + group name), and ends with ESC
// "[?25h". Echo and marker are Windows-1251 bytes (use toCp1251 for
// Cyrillic texts).
//
// Everything runs on the GUI thread. While an exchange waits it lets pending
// window messages run, so the progress window repaints and the Esc key reaches
// the application-wide hook, which raises EscPressed.
#include <QByteArray>
#include <QDialog>
#include <QString>
#include <cstdint>

#include "comport.h"

class QLabel;
class QWidget;

namespace conf {

class ExchangeLog;
class MainView;

// Time limits of one exchange. Tests may shorten them; the program uses the
// defaults.
struct ExchangeTimeouts {
    int firstByteMs = 1000;   // no byte within this time: no answer
    int gapMs = 500;          // silence after a byte that ends the reply
    int failPauseMs = 300;    // pause after an exchange that did not fully succeed
    int pollSliceMs = 2;      // longest single wait for a byte between message pumps
};
extern ExchangeTimeouts ExchangeTiming;

// Progress window "Обращение к устройству": shown without blocking while an
// exchange runs; Label1 tells the attempt. It has no close box and refuses to
// close while an exchange is in progress (Esc cancels the exchange instead).
class TNowOprosForm : public QDialog {
    Q_OBJECT
public:
    explicit TNowOprosForm(QWidget* parent = nullptr);
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    // Set by Exchange while it runs.
    bool busy = false;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};
extern TNowOprosForm* NowOprosForm;

// ---- port -------------------------------------------------------------------

// Opens COM port `portNumber` (not the list position) at BaudRate, 8N1, DTR
// raised, queues purged: 0 when open, 1 on failure (a message was shown,
// over `parent`: "COM-порт не выбран!" for 0, else the system's reason).
int OpenSerialPort(QWidget* parent, int portNumber);
// The text of that box: why the port did not open, in the program's words
// (no such device, busy, access denied, ...), with the system's code.
QString PortOpenFailureText(const ComOpenError& failure);
// Closes the port when it is open.
void ClosePort();
bool IsPortOpen();
// Whether COM port n is present: its device is listed by the system, or the
// environment variable COMn names an existing device (pseudo-terminals).
bool ProbeComPort(int portNumber);
// Rebuilds ComPorts: 0 ("None"), then every present port number 1..255.
void ListComPorts();
// The port number at ComPortIndex (0 when the index is not a valid position).
int ChosenPortNumber();

// Link set-up of every device command: clears UserCancelled and EscPressed,
// opens the chosen port at 19200 baud, shows and empties the main window's
// log (`form`, when not null). False when the port did not open (a message
// was shown).
bool OpenDeviceLink(MainView* form);

// ---- Esc hook -----------------------------------------------------------------

// Installs the application-wide hook: every Esc key press raises EscPressed.
// The key still reaches its window. Safe to call more than once.
void InstallEscHook();

// ---- exchange -------------------------------------------------------------------

// Raises RTS, writes `length` bytes, waits until they are sent and drops RTS
// again. Nothing when the port is closed.
void SendFrame(int length, const char* buffer);
// Collects a reply into ReplyBuffer until it ends with ESC "[?25h", 1600 bytes
// have come, no byte came within firstByteMs, gapMs passed after the last byte,
// or EscPressed is set. Returns the number of bytes stored.
int ReceiveReply(int firstByteMs, int gapMs);
// Tests: the controller has dropped the request sent last, so no byte of a
// reply will come; a first-byte wait for it ends at once, as if its limit had
// passed (time that must pass is not waited out). Any thread may call it.
void DeclareNoAnswer();
// Clears EscPressed and UserCancelled, sends SendBuffer's first `length`
// bytes and collects the reply; 4 when Esc ended it (UserCancelled is then
// set), otherwise 0. The count goes to *received.
int Transact(int length, int* received);

// One exchange with the request in SendBuffer: pacing (DelayReq ms since the
// previous exchange began), then up to three attempts. Result: 1 the reply
// holds echo, ESC "[?25l" and marker (or marker is null); 2 with partialOk and
// only the marker without its last character, for markers whose group name
// has more than one letter (CR LF CR LF "MD" accepts CR LF CR LF "M"; a
// one-letter name such as CR LF CR LF "R" is never shortened); 0 failed. An Esc seen before the first attempt or during a reply
// ends the exchange as cancelled: result 0 with UserCancelled set. Every
// attempt is logged into `log` (when not null). Any result but 1 is followed
// by a short pause (ExchangeTiming.failPauseMs).
uint8_t Exchange(ExchangeLog* log, const QByteArray& echo, const QByteArray& marker, bool partialOk);

// Forgets the start of the previous exchange, so the next one does not wait.
void ResetExchangePacing();

// Text of bytes from the controller for the screen: Windows-1251 decoded, CR LF
// and lone CR made line breaks, other control characters dropped. Shown as
// plain text only.
QString ControllerTextForScreen(const QByteArray& bytes);

} // namespace conf
