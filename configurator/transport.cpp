/*
 * Drives the serial exchange with the controller: opening and listing COM ports, sending the
 * request in SendBuffer, collecting the reply into ReplyBuffer, and showing the progress window
 * meanwhile. Exchange is the entry point. It spaces requests by DelayReq, then makes up to three
 * attempts through Transact (SendFrame, then ReceiveReply). It logs each request and reply and
 * grades the reply against the expected echo and marker. All of them share the one open port
 * g_port, which OpenSerialPort sets. Replies are read byte by byte while window messages are
 * pumped, and Escape, caught by the application-wide hook, cancels an exchange.
 */
#include "transport.h"

#include "comport.h"
#include "confstate.h"
#include "cp1251.h"
#include "exchangelog.h"
#include "msgservice.h"
#include "parsers.h"
#include "smalldialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QSerialPortInfo>
#include <QSet>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

namespace conf {

// Timing read by the port set-up, ReceiveReply and Exchange: first-byte and gap limits, poll
// slice, and the pause after a failed exchange.
ExchangeTimeouts ExchangeTiming;
// While this is null, exchanges run without a progress window.
TNowOprosForm* NowOprosForm = nullptr;

namespace {

ComHandle g_port = nullptr;

// Steady clock of the exchange: nanoseconds since the first use.
qint64 nowNs()
{
    // Static, so every call measures from the same start; the first call starts it and returns
    // about zero.
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.nsecsElapsed();
}

// This sentinel means no exchange has started yet, so the first exchange, and the first after
// ResetExchangePacing, skips the pacing wait.
constexpr qint64 kNoExchangeYet = std::numeric_limits<qint64>::min();
qint64 g_lastExchangeStart = kNoExchangeYet;
bool g_inExchange = false;

// Requests the controller declared dropped (DeclareNoAnswer), and their count
// when the last request was sent: a newer declaration is about that request.
std::atomic<quint64> g_dropped{0};
// SendFrame sets this snapshot. If DeclareNoAnswer then moves the counter from 5 to 6, the
// snapshot of 5 no longer matches, and ReceiveReply stops waiting for a first byte.
quint64 g_droppedAtSend = 0;

const char kEndMarker[] = "\x1b[?25h";
const char kHideCursor[] = "\x1b[?25l";

void pumpMessages()
{
    // Events are processed only when an application object exists. Handlers run from here may try
    // to start another Exchange, which the g_inExchange guard refuses.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

class EscHook : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every Escape key press that reaches any object of the application sets EscPressed. The
        // base filter's result is returned, so the key still goes on to its target.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            EscPressed = 1;
        return QObject::eventFilter(watched, event);
    }
};

bool contains(const char* hay, int hayLen, const QByteArray& needle)
{
    // An empty needle always counts as found; for example, an empty echo never fails an attempt.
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
    // Skips the leading CR and LF bytes, so CR LF CR LF "MD" gives "MD".
    int i = 0;
    while (i < marker.size() && (marker[i] == '\r' || marker[i] == '\n'))
        ++i;
    return marker.mid(i);
}

void appendLog(ExchangeLog* log, const QString& text)
{
    if (log)
        log->AppendLog(text);
}

// Shows the progress window for the lifetime of one exchange.
class ProgressScope {
public:
    ProgressScope()
    {
        if (NowOprosForm) {
            // While busy is set, closeEvent refuses to close the window.
            NowOprosForm->busy = true;
            NowOprosForm->show();
        }
    }
    ~ProgressScope()
    {
        if (NowOprosForm) {
            NowOprosForm->busy = false;
            NowOprosForm->hide();
        }
    }
    void attempt(int n)
    {
        if (!NowOprosForm)
            return;
        NowOprosForm->Label1->setText((WriteInProgress ? QStringLiteral("Записываю информацию. Попытка: ")
                                                       : QStringLiteral("Читаю информацию. Попытка: "))
                                      + QString::number(n));
        // Repaints at once, because the send and the wait that follow may pass before the event
        // loop paints.
        NowOprosForm->repaint();
        NowOprosForm->raise();
        NowOprosForm->activateWindow();
    }
};

} // namespace

// ---- progress window ------------------------------------------------------------

TNowOprosForm::TNowOprosForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("NowOprosForm"));
    setWindowTitle(QStringLiteral("Обращение к устройству"));
    // Not modal, so it does not block the exchange that shows it.
    setModal(false);
    setFixedSize(426, 78);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    auto* lay = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Запрос к  устройству ..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setTextFormat(Qt::PlainText);
    lay->addWidget(Label1);
    Label2 = new QLabel(QStringLiteral(" "), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(QStringLiteral(" "), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4 = new QLabel(QStringLiteral(" "), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    lay->addWidget(Label2);
    lay->addWidget(Label3);
    lay->addWidget(Label4);
}

void TNowOprosForm::closeEvent(QCloseEvent* e)
{
    // During an exchange the window's own close button is ignored; ProgressScope hides it when the
    // exchange ends.
    if (busy)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

void TNowOprosForm::keyPressEvent(QKeyEvent* e)
{
    // Esc must not close the window: the hook has already cancelled the exchange.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- port -----------------------------------------------------------------------

QString PortOpenFailureText(const ComOpenError& e)
{
    // For example, Busy with system code 32 gives "Порт занят другой программой. Код ошибки
    // системы: 32."; with code 0 only the first sentence remains.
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

int OpenSerialPort(QWidget* parent, int portNumber)
{
    // The previous port is closed first, so a failed open leaves no port open. The result is 1 on
    // failure, with a box already shown, and 0 on success.
    ClosePort();
    // Port 0 is the "none chosen" entry that ListComPorts puts first.
    if (portNumber == 0) {
        MsgRequest req;
        req.source = QStringLiteral("MessageBox");
        req.title = BoxTitle(MsgIcon::Warning);
        req.text = QStringLiteral("COM-порт не выбран!");
        req.icon = MsgIcon::Warning;
        MessageService::ask(nullptr, req);
        return 1;
    }
    const QString path = QString::fromStdString(ComDevicePath(portNumber));
    ComHandle h = OpenComPort(portNumber, BaudRate, 8, 0, 0, 600, 600, 0, 0);
    // The error is taken right after the open, so it describes this attempt.
    ComOpenError failure = LastComOpenError();
    if (h) {
        // A read returns after one byte or after a short slice, so the reply
        // loop can pump window messages between bytes.
        if (!SetReadTimeouts(h, 0, 0, uint32_t(std::max(1, ExchangeTiming.pollSliceMs)))
            || !SetWriteTimeouts(h, 0, 2000)) {
            CloseComPort(h);
            h = nullptr;
            // A set-up failure has system code 0, so its text is only "Не удалось установить
            // параметры порта."
            failure = {ComOpenFailure::Setup, 0, {}};
        } else {
            SetDtr(h, true);
            PurgeCom(h);
        }
    }
    if (!h) {
        MsgRequest req;
        req.source = QStringLiteral("MessageBox");
        req.title = QStringLiteral("Ошибка при открытии порта COM") + QString::number(portNumber)
                    + QStringLiteral(" (") + path + QStringLiteral(") !");
        req.text = PortOpenFailureText(failure);
        req.icon = MsgIcon::Error;
        MessageService::ask(parent, req);
        return 1;
    }
    // The port is kept only after open and set-up both succeeded.
    g_port = h;
    return 0;
}

void ClosePort()
{
    if (g_port) {
        CloseComPort(g_port);
        g_port = nullptr;
    }
}

bool IsPortOpen() { return g_port != nullptr; }

namespace {
QSet<QString> systemPortLocations()
{
    QSet<QString> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        // Both the listed location and its resolved path are kept, so a port can match through a
        // link or through its target.
        out.insert(info.systemLocation());
        const QString canon = QFileInfo(info.systemLocation()).canonicalFilePath();
        if (!canon.isEmpty())
            out.insert(canon);
    }
    return out;
}

bool portPresent(int n, const QSet<QString>& listed)
{
    const QString envName = QStringLiteral("COM") + QString::number(n);
    const QString path = QString::fromStdString(ComDevicePath(n));
    // When an environment variable COMn is set, port n counts as present whenever its device path
    // exists, whatever the system lists.
    if (qEnvironmentVariableIsSet(envName.toLatin1().constData()))
        return QFileInfo::exists(path);
    if (listed.contains(path))
        return true;
    const QString canon = QFileInfo(path).canonicalFilePath();
    return !canon.isEmpty() && listed.contains(canon);
}
} // namespace

bool ProbeComPort(int portNumber)
{
    // The range 1 to 255 matches the numbers ListComPorts scans.
    if (portNumber <= 0 || portNumber > 255)
        return false;
    return portPresent(portNumber, systemPortLocations());
}

void ListComPorts()
{
    const QSet<QString> listed = systemPortLocations();
    ComPorts.clear();
    // ComPorts always starts with 0, then the present ports in ascending order. With ports 1 and 3
    // it is {0, 1, 3}, and ComPortIndex 2 means port 3.
    ComPorts.push_back(0);
    for (int n = 1; n <= 255; ++n) {
        if (portPresent(n, listed))
            ComPorts.push_back(n);
    }
}

bool OpenDeviceLink(MainView* form)
{
    UserCancelled = 0;
    EscPressed = 0;
    // OpenSerialPort reads BaudRate, so the rate is set before the open.
    BaudRate = 19200;
    OpenSerialPort(form ? form->BoxParent() : nullptr, ChosenPortNumber());
    // Success is judged by IsPortOpen, not by OpenSerialPort's return value; on failure a box has
    // already been shown.
    if (!IsPortOpen())
        return false;
    if (form)
        form->StartLog();
    return true;
}

int ChosenPortNumber()
{
    // An index out of range gives 0, which makes OpenSerialPort show "COM-порт не выбран!".
    if (ComPortIndex < 0 || size_t(ComPortIndex) >= ComPorts.size())
        return 0;
    return ComPorts[size_t(ComPortIndex)];
}

// ---- Esc hook ---------------------------------------------------------------------

void InstallEscHook()
{
    static EscHook* hook = nullptr;
    // The static pointer makes later calls do nothing. Because the hook is the application's
    // child, it goes away with the application.
    if (hook || !QCoreApplication::instance())
        return;
    hook = new EscHook(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(hook);
}

// ---- exchange ---------------------------------------------------------------------

void DeclareNoAnswer()
{
    // The counter only grows; ReceiveReply compares it with the snapshot taken at the send.
    g_dropped.fetch_add(1);
}

void SendFrame(int length, const char* buffer)
{
    // With no port or nothing to send, the snapshot stays as it was.
    if (!g_port || length <= 0)
        return;
    // The snapshot is taken before sending, so only declarations made after this send end the wait
    // for the first byte.
    g_droppedAtSend = g_dropped.load();
    // RTS is held high around the write and the drain and lowered only after both.
    SetRts(g_port, true);
    uint32_t done = 0;
    WriteCom(g_port, buffer, uint32_t(length), &done);
    DrainCom(g_port);
    SetRts(g_port, false);
}

int ReceiveReply(int firstByteMs, int gapMs)
{
    ClearReply();
    // The limits are converted from milliseconds to nanoseconds, so firstByteMs 500 becomes
    // 500000000.
    const qint64 firstLimit = qint64(firstByteMs) * 1000000;
    const qint64 gapLimit = qint64(gapMs) * 1000000;
    const qint64 start = nowNs();
    qint64 last = start;
    int count = 0;
    for (;;) {
        pumpMessages();
        if (EscPressed)
            break;
        char byte = 0;
        uint32_t done = 0;
        // Without a port the loop only sleeps a slice at a time, so it waits out the first-byte
        // limit and returns 0.
        if (!g_port) {
            QThread::msleep(uint32_t(std::max(1, ExchangeTiming.pollSliceMs)));
        } else if (!ReadCom(g_port, &byte, 1, &done)) {
            // After a failed read the port error is cleared; the loop sleeps only when no byte
            // came.
            ClearComError(g_port);
            if (done == 0)
                QThread::msleep(uint32_t(std::max(1, ExchangeTiming.pollSliceMs)));
        }
        const qint64 now = nowNs();
        if (done == 0) {
            // Before the first byte, the wait ends at the first-byte limit counted from the start,
            // or on a newer DeclareNoAnswer. After that, it ends when no byte came for gapMs since
            // the last one.
            if (count == 0 && (now - start > firstLimit || g_dropped.load() != g_droppedAtSend))
                break;
            if (count > 0 && now - last > gapLimit)
                break;
            continue;
        }
        ReplyBuffer[count++] = byte;
        // The reply ends when its last six bytes are the end marker.
        if (count >= 6 && std::memcmp(ReplyBuffer + count - 6, kEndMarker, 6) == 0)
            break;
        if (count >= kMaxReply)
            break;
        // Only an arriving byte moves this mark, so the gap is measured between bytes.
        last = now;
    }
    ReplyLength = count;
    return count;
}

int Transact(int length, int* received)
{
    // Both flags are cleared, so an earlier Escape does not cancel this send.
    EscPressed = 0;
    UserCancelled = 0;
    SendFrame(length, SendBuffer);
    const int n = ReceiveReply(ExchangeTiming.firstByteMs, ExchangeTiming.gapMs);
    if (received)
        *received = n;
    // The result is 4 only for Escape, otherwise 0, even for an empty reply; Exchange judges the
    // reply by its content.
    if (EscPressed) {
        UserCancelled = 1;
        return 4;
    }
    return 0;
}

void ResetExchangePacing() { g_lastExchangeStart = kNoExchangeYet; }

QString ControllerTextForScreen(const QByteArray& bytes)
{
    // Decodes the bytes as CP1251 and turns CR LF and a lone CR into LF. It keeps only LF, tab and
    // printable characters, dropping DEL and 0x80 to 0x9F, so "A", CR, LF, "B", 0x07 becomes "A",
    // LF, "B".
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

// Returns 0 for failure, cancellation or a refused second exchange; 1 when echo, hide-cursor
// sequence and marker were found; 2 for a shortened-marker match.
uint8_t Exchange(ExchangeLog* log, const QByteArray& echo, const QByteArray& marker, bool partialOk)
{
    if (g_inExchange) {
        // Only one exchange at a time: a second one started from a pumped
        // message gets nothing.
        qWarning("Exchange: already in progress");
        return 0;
    }
    g_inExchange = true;
    struct Leave {
        // Clears the guard on every return path.
        ~Leave() { g_inExchange = false; }
    } leave;

    ClearReply();
    ProgressScope progress;

    // Waits until DelayReq milliseconds have passed since the previous exchange began. With
    // DelayReq 200 and a start 150 ms ago, it waits about 50 ms, pumping messages and leaving
    // early on Escape.
    if (DelayReq != 0 && g_lastExchangeStart != kNoExchangeYet) {
        const qint64 wait = qint64(DelayReq) * 1000000;
        while (nowNs() - g_lastExchangeStart < wait) {
            pumpMessages();
            if (EscPressed)
                break;
            QThread::msleep(1);
        }
    }
    // Recorded before the attempts, so the next exchange's pacing counts from here even when this
    // one is cancelled.
    g_lastExchangeStart = nowNs();

    if (EscPressed) {
        // An Esc pressed before the first attempt (for instance to close a
        // message box) cancels the exchange: nothing is sent.
        UserCancelled = 1;
        return 0;
    }

    // The request ends at the first NUL in SendBuffer and is at most kMaxReply bytes long.
    const int length = int(strnlen(SendBuffer, kMaxReply));
    uint8_t result = 0;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        progress.attempt(attempt);
        appendLog(log, QString());
        appendLog(log, QStringLiteral("Запрос:"));
        appendLog(log, ControllerTextForScreen(QByteArray(SendBuffer, length)));

        ClearReply();
        int received = 0;
        const int rc = Transact(length, &received);
        // The terminator makes contains' NUL-bounded search stop at the reply's end.
        ReplyBuffer[std::min(received, kMaxReply)] = 0;
        ReplyLength = received;

        appendLog(log, QStringLiteral("Ответ:"));
        appendLog(log, ControllerTextForScreen(QByteArray(ReplyBuffer, received)));
        if (log)
            log->ScrollLogToEnd();

        // A non-zero result means Escape; no further attempt is made and the result stays 0.
        if (rc != 0)
            break;
        // A reply without the echo or without the hide-cursor sequence uses up this attempt, and
        // the next one is made.
        if (!contains(ReplyBuffer, received, echo) || !contains(ReplyBuffer, received, QByteArray(kHideCursor)))
            continue;
        // With a null marker, the echo and the hide-cursor sequence are enough for full success.
        if (marker.isNull() || contains(ReplyBuffer, received, marker)) {
            result = 1;
            break;
        }
        // Drops the marker's last byte only for a name of more than one letter: CR LF CR LF "MD"
        // accepts a reply with CR LF CR LF "M" and gives 2.
        if (partialOk && markerName(marker).size() > 1
            && contains(ReplyBuffer, received, marker.left(marker.size() - 1))) {
            result = 2;
            break;
        }
    }
    // The pause follows every result but 1, including partial matches and cancellations.
    if (result != 1 && ExchangeTiming.failPauseMs > 0)
        QThread::msleep(uint32_t(ExchangeTiming.failPauseMs));
    return result;
}

} // namespace conf
