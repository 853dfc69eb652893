#pragma once
// The configurator's serial text protocol: the port and Exchange(), the one
// request/reply routine every read, query and write passes through. (The Esc
// hook and the progress window are the window side's, windowgate.h.)
//
// A request is put in place (SetSendBuffer, session.h) by the caller: five
// backslashes + command + CR for a read or query, three backslashes + group +
// fields + CR for a write. A reply counts when it holds the echo text, ESC
// "[?25l" and the group marker (CR LF CR LF + group name), and ends with ESC
// "[?25h". Echo and marker are Windows-1251 bytes (use toCp1251 for
// Cyrillic texts).
//
// The session's state (link, request and reply, pacing, flags) is in
// session.h. An exchange blocks its thread (the session's command thread, off
// the window's) until it ends; it looks at the cancel request (EscPressed,
// which the window's Esc hook raises, and closing) before every attempt and
// between two reads of at most ExchangeTimeouts::pollSliceMs. Nothing here
// forgets a cancel request. It tells the gate when it begins, makes an
// attempt and ends.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "comport.h"

namespace conf {

class Session;

// ---- port -------------------------------------------------------------------

// Opens COM port `portNumber` (not the list position) at BaudRate, 8N1, DTR
// raised, queues purged: 0 when open, 1 on failure (a message was shown:
// "COM-порт не выбран!" for 0, else the system's reason over the main window).
int OpenSerialPort(Session& s, int portNumber);
// The text of that box: why the port did not open, in the program's words
// (no such device, busy, access denied, ...), with the system's code.
QString PortOpenFailureText(const ComOpenError& failure);
// Closes the port when it is open. (The session owns the port: it is closed
// also when the session ends.)
void ClosePort(Session& s);
bool IsPortOpen(const Session& s);
// Rebuilds ComPorts: 0 ("None"), then every present port number 1..255 (its
// device is listed by the system, or the environment variable COMn names an
// existing device: pseudo-terminals).
void ListComPorts(Session& s);
// The port number at ComPortIndex (0 when the index is not a valid position).
int ChosenPortNumber(const Session& s);
// The operator has closed the port dialog. With OK, `position` becomes the
// chosen port (a position outside ComPorts: none, 0) and what the last
// controller said is forgotten; cancelled (no position), both stay. Either
// way the open port is closed: the next command opens the port as chosen.
void ChoosePort(Session& s, std::optional<int> position);

// Link set-up of every device command: clears UserCancelled (not EscPressed:
// a cancel requested during the command holds), opens the chosen port at
// 19200 baud, shows and empties the main view's log. False when the port did
// not open (a message was shown).
bool OpenDeviceLink(Session& s);

// ---- exchange -------------------------------------------------------------------

// Raises RTS, writes the frame, waits until it is sent and drops RTS again.
// Nothing when the port is closed.
void SendFrame(Session& s, const QByteArray& frame);
// Collects a reply into the session's reply until it ends with ESC "[?25h", 1600 bytes
// have come, no byte came within firstByteMs, gapMs passed after the last byte,
// or a cancel is requested (EscPressed, closing). Returns the number of bytes
// stored.
int ReceiveReply(Session& s, int firstByteMs, int gapMs);
// The peer on the line (a simulated controller) tells that it has dropped the
// request sent last, so no byte of a reply will come: the wait for its first
// byte ends at once, as if its limit had passed. Any thread may call it.
void DeclareNoAnswer(Session& s);
// Clears UserCancelled, sends the request and collects the reply; 4 when a
// cancel request (Esc, closing) ended it, or came before it (nothing is sent
// then): UserCancelled is then set; otherwise 0. The count goes to
// *received.
int Transact(Session& s, const QByteArray& request, int* received);

// One exchange with the session's request (SetSendBuffer): pacing (DelayReq ms since the
// previous exchange began), then up to three attempts. Result: 1 the reply
// holds echo, ESC "[?25l" and marker (or marker is null); 2 with partialOk and
// only the marker without its last character, for markers whose group name
// has more than one letter (CR LF CR LF "MD" accepts CR LF CR LF "M"; a
// one-letter name such as CR LF CR LF "R" is never shortened); 0 failed. A
// cancel request (an Esc, the closing) seen before the first attempt, between
// two attempts, during a reply or as the last attempt ends ends the exchange
// as cancelled: result 0 with UserCancelled set, nothing more sent. Every
// attempt is logged into the session's main view (when it has one). Any
// result but 1 is followed by a short pause (ExchangeTiming.failPauseMs),
// which the closing skips.
uint8_t Exchange(Session& s, const QByteArray& echo, const QByteArray& marker, bool partialOk);

// Forgets the start of the previous exchange, so the next one does not wait.
void ResetExchangePacing(Session& s);

// Text of bytes from the controller for the screen: Windows-1251 decoded, CR LF
// and lone CR made line breaks, other control characters dropped. Shown as
// plain text only.
QString ControllerTextForScreen(const QByteArray& bytes);

} // namespace conf
