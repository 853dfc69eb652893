/*
 * Opens and closes the serial link to the controller and runs request-reply exchanges over it.
 * OpenDeviceLink clears the cancel flags, sets 19200 baud and opens the port picked by
 * ComPortIndex from the list ListComPorts builds; any failure is shown through the gate as a
 * message box. Exchange is the main entry point. It waits out the DelayReq pacing, then makes up
 * to three attempts. In each attempt Transact sends SendBuffer with RTS raised, and ReceiveReply
 * collects bytes into ReplyBuffer until the end marker, a timeout or Esc. Each request and reply
 * goes to the session's log view, and a reply is accepted only when it holds the echo, the
 * kHideCursor bytes and the marker.
 */
#include "transport.h"

#include "comport.h"
#include "cp1251.h"
#include "exchangelog.h"
#include "session.h"
#include "usergate.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace conf {

namespace {

// Steady clock of the exchange: nanoseconds since the first use.
qint64 nowNs()
{
    // The timer starts on the first call, so the first value is near zero and later values grow
    // from it; only differences between values are used.
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.nsecsElapsed();
}

// Requests the controller declared dropped (DeclareNoAnswer), and their count
// when the last request was sent: a newer declaration is about that request.
std::atomic<quint64> g_dropped{0};
// Written by SendFrame. While no byte has come, ReceiveReply stops waiting as soon as g_dropped
// moves past this snapshot, so a DeclareNoAnswer made before the send does not cut the next reply
// short.
quint64 g_droppedAtSend = 0;

// Six bytes without the terminating NUL, which is why ReceiveReply compares exactly 6 bytes at the
// tail.
const char kEndMarker[] = "\x1b[?25h";
// Exchange requires these bytes somewhere in a reply, besides the echo, before it looks for the
// marker.
const char kHideCursor[] = "\x1b[?25l";

// Called on every pass of the wait loops so the gate can keep the window alive while the exchange
// blocks; with no gate it does nothing.
void keepAlive(Session& s)
{
    if (s.gate)
        s.gate->KeepAlive();
}

bool contains(const char* hay, int hayLen, const QByteArray& needle)
{
    // An empty needle matches any reply, so an empty echo key accepts whatever came back.
    if (needle.isEmpty())
        return true;
    // The reply is searched as a C string: a NUL byte ends it.
    const int len = int(strnlen(hay, size_t(hayLen)));
    return QByteArrayView(hay, len).indexOf(needle) >= 0;
}

// The group name of a marker, without the CR LF pairs in front of it. Only a
// name of more than one letter may be shortened (CR LF CR LF "MD" accepts
// CR LF CR LF "M"; CR LF CR LF "R" accepts nothing shorter).
QByteArray markerName(const QByteArray& marker)
{
    // Skips the leading CR and LF bytes only: "\r\n\r\nMD" gives "MD" (size 2, so a partial match
    // is allowed), while "\r\n\r\nR" gives "R" (size 1, not allowed).
    int i = 0;
    while (i < marker.size() && (marker[i] == '\r' || marker[i] == '\n'))
        ++i;
    return marker.mid(i);
}

void appendLog(Session& s, const QString& text)
{
    if (s.view)
        s.view->AppendLog(text);
}

// Tells the gate of one exchange, from its beginning to its end.
class ProgressScope {
public:
    // Sends Begin in the constructor and End in the destructor, so End reaches the gate on every
    // return path of Exchange, including the early cancel; every step carries whether a write is
    // in progress.
    explicit ProgressScope(Session& s) : m_s(s)
    {
        if (m_s.gate)
            m_s.gate->Progress(ExchangeStep::Begin, 0, m_s.WriteInProgress != 0);
    }
    ~ProgressScope()
    {
        if (m_s.gate)
            m_s.gate->Progress(ExchangeStep::End, 0, m_s.WriteInProgress != 0);
    }
    void attempt(int n)
    {
        if (m_s.gate)
            m_s.gate->Progress(ExchangeStep::Attempt, n, m_s.WriteInProgress != 0);
    }

private:
    Session& m_s;
};

} // namespace

// ---- port -----------------------------------------------------------------------

QString PortOpenFailureText(const ComOpenError& e)
{
    // Builds the message from the failure kind, then appends the system code when it is nonzero.
    // Example: Busy with code 5 gives the busy text plus " Код ошибки системы: 5.", with no system
    // words, because only Other, Setup and None quote them.
    QString text;
    switch (e.kind) {
    case ComOpenFailure::NoDevice: text = QStringLiteral("Порт не найден: устройство отсутствует или отключено."); break;
    case ComOpenFailure::Busy: text = QStringLiteral("Порт занят другой программой."); break;
    case ComOpenFailure::AccessDenied: text = QStringLiteral("Доступ к порту запрещён."); break;
    case ComOpenFailure::NotAPort: text = QStringLiteral("Устройство не является последовательным портом."); break;
    case ComOpenFailure::Setup: text = QStringLiteral("Не удалось установить параметры порта."); break;
    case ComOpenFailure::None:
    case ComOpenFailure::Other: text = QStringLiteral("Порт недоступен."); break;
    }
    if (e.systemCode != 0) {
        text += QStringLiteral(" Код ошибки системы: ") + QString::number(e.systemCode);
        // Where the kind says little, the system's own words follow.
        const bool plain = e.kind == ComOpenFailure::Other || e.kind == ComOpenFailure::Setup
                           || e.kind == ComOpenFailure::None;
        const QString system = QString::fromLocal8Bit(e.systemText.c_str()).trimmed();
        if (plain && !system.isEmpty())
            text += QStringLiteral(" (") + system + u')';
        text += u'.';
    }
    return text;
}

int OpenSerialPort(Session& s, int portNumber)
{
    // Any port already open is closed first, so a failed open leaves no port open at all.
    ClosePort(s);
    // Number 0 is the "no port" entry that ListComPorts puts first in the list; choosing it brings
    // up a warning instead of an open attempt.
    if (portNumber == 0) {
        BoxRequest req;
        req.source = QStringLiteral("MessageBox");
        req.title = BoxTitle(BoxKind::Warning);
        req.text = QStringLiteral("COM-порт не выбран!");
        req.kind = BoxKind::Warning;
        if (s.gate)
            s.gate->Ask(req);
        return 1;
    }
    const QString path = QString::fromStdString(ComDevicePath(portNumber));
    ComHandle h = OpenComPort(portNumber, s.BaudRate, 8, 0, 0, 600, 600, 0, 0);
    // The open error is taken right after OpenComPort, before the timeout calls below run.
    ComOpenError failure = LastComOpenError();
    if (h) {
        // A read returns after one byte or after a short slice, so the reply
        // loop can pump window messages between bytes.
        if (!SetReadTimeouts(h, 0, 0, uint32_t(std::max(1, s.ExchangeTiming.pollSliceMs)))
            || !SetWriteTimeouts(h, 0, 2000)) {
            CloseComPort(h);
            h = nullptr;
            // A timeout set-up failure replaces the error with kind Setup and code 0, so the
            // message shows only the Setup text and no system code.
            failure = {ComOpenFailure::Setup, 0, {}};
        } else {
            // DTR is raised and the buffers purged only on a port that is fully set up.
            SetDtr(h, true);
            PurgeCom(h);
        }
    }
    if (!h) {
        BoxRequest req;
        req.source = QStringLiteral("MessageBox");
        req.title = QStringLiteral("Ошибка при открытии порта COM") + QString::number(portNumber)
                    + QStringLiteral(" (") + path + QStringLiteral(") !");
        req.text = PortOpenFailureText(failure);
        req.kind = BoxKind::Error;
        req.owner = BoxOwner::MainWindow;
        if (s.gate)
            s.gate->Ask(req);
        return 1;
    }
    // The session keeps the handle only on success. The result is 0 for success and 1 for every
    // failure, and each failure has already been shown to the operator.
    s.port = h;
    return 0;
}

void ClosePort(Session& s)
{
    if (s.port) {
        CloseComPort(s.port);
        s.port = nullptr;
    }
}

bool IsPortOpen(const Session& s) { return s.port != nullptr; }

namespace {
// Each port's reported location and, when it resolves, its canonical path are added, so a device
// name reached through a link still matches.
QSet<QString> systemPortLocations()
{
    QSet<QString> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        out.insert(info.systemLocation());
        const QString canon = QFileInfo(info.systemLocation()).canonicalFilePath();
        if (!canon.isEmpty())
            out.insert(canon);
    }
    return out;
}

bool portPresent(int n, const QSet<QString>& listed)
{
    // When an environment variable COMn is set, only the existence of the device path decides and
    // the system list is ignored; otherwise the path must be listed directly or through its
    // canonical form.
    const QString envName = QStringLiteral("COM") + QString::number(n);
    const QString path = QString::fromStdString(ComDevicePath(n));
    if (qEnvironmentVariableIsSet(envName.toLatin1().constData()))
        return QFileInfo::exists(path);
    if (listed.contains(path))
        return true;
    const QString canon = QFileInfo(path).canonicalFilePath();
    return !canon.isEmpty() && listed.contains(canon);
}
} // namespace

void ListComPorts(Session& s)
{
    const QSet<QString> listed = systemPortLocations();
    // Entry 0 is always 0 (no port), followed by each present number from 1 to 255 in ascending
    // order; ComPortIndex indexes this list.
    s.ComPorts.clear();
    s.ComPorts.push_back(0);
    for (int n = 1; n <= 255; ++n) {
        if (portPresent(n, listed))
            s.ComPorts.push_back(n);
    }
}

bool OpenDeviceLink(Session& s)
{
    s.UserCancelled = 0;
    s.EscPressed = 0;
    s.BaudRate = 19200;
    // The open result is not used; IsPortOpen decides instead, and the log pane is started only
    // for an open link.
    OpenSerialPort(s, ChosenPortNumber(s));
    if (!IsPortOpen(s))
        return false;
    if (s.view)
        s.view->StartLog();
    return true;
}

int ChosenPortNumber(const Session& s)
{
    // An index outside the list gives 0, which OpenSerialPort answers with the "port not chosen"
    // warning.
    if (s.ComPortIndex < 0 || size_t(s.ComPortIndex) >= s.ComPorts.size())
        return 0;
    return s.ComPorts[size_t(s.ComPortIndex)];
}

// ---- exchange ---------------------------------------------------------------------

void DeclareNoAnswer()
{
    g_dropped.fetch_add(1);
}

void SendFrame(Session& s, int length, const char* buffer)
{
    // Without a port or with a non-positive length nothing is sent and no snapshot is taken, so
    // the following ReceiveReply simply waits out its first-byte limit.
    if (!s.port || length <= 0)
        return;
    // The snapshot is taken before writing, so a DeclareNoAnswer made during this exchange ends
    // its wait.
    g_droppedAtSend = g_dropped.load();
    // RTS stays high across the write and the DrainCom call and is lowered only after both.
    SetRts(s.port, true);
    uint32_t done = 0;
    WriteCom(s.port, buffer, uint32_t(length), &done);
    DrainCom(s.port);
    SetRts(s.port, false);
}

int ReceiveReply(Session& s, int firstByteMs, int gapMs)
{
    ClearReply(s);
    // Milliseconds become nanoseconds to match nowNs: firstByteMs 500 gives 500,000,000.
    const qint64 firstLimit = qint64(firstByteMs) * 1000000;
    const qint64 gapLimit = qint64(gapMs) * 1000000;
    const qint64 start = nowNs();
    qint64 last = start;
    int count = 0;
    for (;;) {
        keepAlive(s);
        if (s.EscPressed)
            break;
        char byte = 0;
        uint32_t done = 0;
        // With no port, each pass sleeps one poll slice, so the loop ends on the first-byte limit
        // or on Esc.
        if (!s.port) {
            QThread::msleep(uint32_t(std::max(1, s.ExchangeTiming.pollSliceMs)));
        } else if (!ReadCom(s.port, &byte, 1, &done)) {
            // After a failed read the port error is cleared, and the loop sleeps only when no byte
            // arrived.
            ClearComError(s.port);
            if (done == 0)
                QThread::msleep(uint32_t(std::max(1, s.ExchangeTiming.pollSliceMs)));
        }
        const qint64 now = nowNs();
        // Before the first byte the limit counts from the start, or the wait ends early on a new
        // drop declaration. After that the limit counts from the last byte: with gapMs 50, a
        // silence of 51 ms ends the reply.
        if (done == 0) {
            if (count == 0 && (now - start > firstLimit || g_dropped.load() != g_droppedAtSend))
                break;
            if (count > 0 && now - last > gapLimit)
                break;
            continue;
        }
        s.ReplyBuffer[count++] = byte;
        // The reply ends when its last six bytes are the end marker.
        if (count >= 6 && std::memcmp(s.ReplyBuffer + count - 6, kEndMarker, 6) == 0)
            break;
        // Stops at kMaxReply bytes even without the end marker.
        if (count >= kMaxReply)
            break;
        last = now;
    }
    // The buffer is not NUL-terminated here; Exchange terminates it after Transact.
    s.ReplyLength = count;
    return count;
}

// Clears both flags, sends, and waits with the session's timings. It returns 4 with UserCancelled
// set when Esc ended the wait; otherwise it returns 0, whatever number of bytes came back.
int Transact(Session& s, int length, int* received)
{
    s.EscPressed = 0;
    s.UserCancelled = 0;
    SendFrame(s, length, s.SendBuffer);
    const int n = ReceiveReply(s, s.ExchangeTiming.firstByteMs, s.ExchangeTiming.gapMs);
    if (received)
        *received = n;
    if (s.EscPressed) {
        s.UserCancelled = 1;
        return 4;
    }
    return 0;
}

// The next Exchange then skips the DelayReq wait.
void ResetExchangePacing(Session& s) { s.lastExchangeStart = Session::kNoExchangeYet; }

// Decodes cp1251 and turns CR LF and lone CR into LF. It then keeps only LF, tab and printable
// characters, dropping other controls, DEL and 0x80 to 0x9F: "A\r\nB\x07" becomes "A\nB".
QString ControllerTextForScreen(const QByteArray& bytes)
{
    QString t = fromCp1251(bytes);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    QString out;
    out.reserve(t.size());
    for (QChar c : t) {
        const ushort u = c.unicode();
        if (u == '\n' || u == '\t' || (u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0)))
            out.append(c);
    }
    return out;
}

// The result is 0 when no reply was accepted, when the exchange was cancelled or when an exchange
// was already running; 1 when the marker (or a null marker) matched; and 2 for a partial marker
// when partialOk allows it.
uint8_t Exchange(Session& s, const QByteArray& echo, const QByteArray& marker, bool partialOk)
{
    if (s.inExchange) {
        // Only one exchange at a time: a second one started from a pumped
        // message gets nothing.
        qWarning("Exchange: already in progress");
        return 0;
    }
    s.inExchange = true;
    // Clears inExchange on every return, including the cancel return below.
    struct Leave {
        Session& s;
        ~Leave() { s.inExchange = false; }
    } leave {s};

    ClearReply(s);
    ProgressScope progress(s);

    // Paces the starts of consecutive exchanges DelayReq ms apart. With DelayReq 100 and the last
    // start 30 ms ago, it waits about 70 ms in 1 ms sleeps; Esc cuts the wait short.
    if (s.DelayReq != 0 && s.lastExchangeStart != Session::kNoExchangeYet) {
        const qint64 wait = qint64(s.DelayReq) * 1000000;
        while (nowNs() - s.lastExchangeStart < wait) {
            keepAlive(s);
            if (s.EscPressed)
                break;
            QThread::msleep(1);
        }
    }
    // The start time is recorded before the cancel check, so even a cancelled exchange counts for
    // the next pacing wait.
    s.lastExchangeStart = nowNs();

    if (s.EscPressed) {
        // An Esc pressed before the first attempt (for instance to close a
        // message box) cancels the exchange: nothing is sent.
        s.UserCancelled = 1;
        return 0;
    }

    // SendBuffer is read as a C string of at most kMaxReply bytes.
    const int length = int(strnlen(s.SendBuffer, kMaxReply));
    uint8_t result = 0;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        progress.attempt(attempt);
        appendLog(s, QString());
        appendLog(s, QStringLiteral("Запрос:"));
        appendLog(s, ControllerTextForScreen(QByteArray(s.SendBuffer, length)));

        ClearReply(s);
        int received = 0;
        const int rc = Transact(s, length, &received);
        // The NUL ends the reply for the strnlen in contains().
        s.ReplyBuffer[std::min(received, kMaxReply)] = 0;
        s.ReplyLength = received;

        appendLog(s, QStringLiteral("Ответ:"));
        appendLog(s, ControllerTextForScreen(QByteArray(s.ReplyBuffer, received)));
        if (s.view)
            s.view->ScrollLogToEnd();

        // A nonzero rc means Esc was pressed: no further attempts are made and the result stays 0.
        if (rc != 0)
            break;
        // A reply without the echo or the kHideCursor bytes uses up this attempt and the next one
        // starts.
        if (!contains(s.ReplyBuffer, received, echo) || !contains(s.ReplyBuffer, received, QByteArray(kHideCursor)))
            continue;
        if (marker.isNull() || contains(s.ReplyBuffer, received, marker)) {
            result = 1;
            break;
        }
        // The partial match drops the marker's last byte: with marker "\r\n\r\nMD", a reply
        // holding "\r\n\r\nM" gives 2.
        if (partialOk && markerName(marker).size() > 1
            && contains(s.ReplyBuffer, received, marker.left(marker.size() - 1))) {
            result = 2;
            break;
        }
    }
    // The pause follows every outcome except 1, which includes a partial reply and a cancel.
    if (result != 1 && s.ExchangeTiming.failPauseMs > 0)
        QThread::msleep(uint32_t(s.ExchangeTiming.failPauseMs));
    return result;
}

} // namespace conf
