#include "transport.h"

#include "comport.h"
#include "cp1251.h"
#include "exchangelog.h"
#include "session.h"
#include "usergate.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>

namespace conf {

namespace {

// Steady clock of the exchange, in nanoseconds.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char kEndMarker[] = "\x1b[?25h";
const char kHideCursor[] = "\x1b[?25l";

// The reply is searched as a C string: a NUL byte ends it.
bool contains(std::string_view reply, const QByteArray& needle)
{
    return needle.isEmpty() || reply.find(std::string_view(needle.constData(), size_t(needle.size()))) != std::string_view::npos;
}

// The group name of a marker, without the CR LF pairs in front of it. Only a
// name of more than one letter may be shortened (CR LF CR LF "MD" accepts
// CR LF CR LF "M"; CR LF CR LF "R" accepts nothing shorter).
QByteArray markerName(const QByteArray& marker)
{
    int i = 0;
    while (i < marker.size() && (marker[i] == '\r' || marker[i] == '\n'))
        ++i;
    return marker.mid(i);
}

// The operator pressed Esc during the command, or the window is closing.
bool cancelRequested(const ExchangeState& x) { return x.EscPressed || x.closing; }

void appendLog(Session& s, const QString& text)
{
    if (s.view)
        s.view->AppendLog(text);
}

// Tells the gate of one exchange, from its beginning to its end.
class ProgressScope {
public:
    explicit ProgressScope(Session& s) : m_s(s)
    {
        if (m_s.gate)
            m_s.gate->Progress(ExchangeStep::Begin, 0, m_s.write.WriteInProgress);
    }
    ~ProgressScope()
    {
        if (m_s.gate)
            m_s.gate->Progress(ExchangeStep::End, 0, m_s.write.WriteInProgress);
    }
    void attempt(int n)
    {
        if (m_s.gate)
            m_s.gate->Progress(ExchangeStep::Attempt, n, m_s.write.WriteInProgress);
    }

private:
    Session& m_s;
};

} // namespace

// ---- port -----------------------------------------------------------------------

QString PortOpenFailureText(const ComOpenError& e)
{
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
    ClosePort(s);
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
    OwnedPort opened(OpenComPort(portNumber, s.link.BaudRate, 8, 0, 0, 600, 600, 0, 0));
    ComOpenError failure = LastComOpenError();
    if (const ComHandle h = opened.get()) {
        // A read returns after one byte or after a short slice, so the reply
        // loop can look at the cancel request between bytes.
        if (!SetReadTimeouts(h, 0, 0, uint32_t(std::max(1, s.exchange.timing.pollSliceMs)))
            || !SetWriteTimeouts(h, 0, 2000)) {
            opened.close();
            failure = {ComOpenFailure::Setup, 0, {}};
        } else {
            SetDtr(h, true);
            PurgeCom(h);
        }
    }
    if (!opened) {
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
    s.link.port = std::move(opened);
    return 0;
}

void ClosePort(Session& s) { s.link.port.close(); }

bool IsPortOpen(const Session& s) { return bool(s.link.port); }

namespace {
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
    s.link.ComPorts.clear();
    s.link.ComPorts.push_back(0);
    for (int n = 1; n <= 255; ++n) {
        if (portPresent(n, listed))
            s.link.ComPorts.push_back(n);
    }
}

bool OpenDeviceLink(Session& s)
{
    // An Esc pressed while the command runs is not forgotten here (it is
    // forgotten when a command starts and when the operator hands it a new
    // action): the link is opened again in the middle of a command too.
    s.exchange.UserCancelled = false;
    s.link.BaudRate = 19200;
    OpenSerialPort(s, ChosenPortNumber(s));
    if (!IsPortOpen(s))
        return false;
    if (s.view)
        s.view->StartLog();
    return true;
}

void ChoosePort(Session& s, std::optional<int> position)
{
    if (position) {
        const bool listed = *position >= 0 && size_t(*position) < s.link.ComPorts.size();
        s.link.ComPortIndex = listed ? *position : 0;
        s.link.ForgetController();
    }
    ClosePort(s);
}

int ChosenPortNumber(const Session& s)
{
    if (s.link.ComPortIndex < 0 || size_t(s.link.ComPortIndex) >= s.link.ComPorts.size())
        return 0;
    return s.link.ComPorts[size_t(s.link.ComPortIndex)];
}

// ---- exchange ---------------------------------------------------------------------

void DeclareNoAnswer(Session& s)
{
    s.exchange.dropped.fetch_add(1);
}

void SendFrame(Session& s, const QByteArray& frame)
{
    const ComHandle port = s.link.port.get();
    if (!port || frame.isEmpty())
        return;
    s.exchange.droppedAtSend = s.exchange.dropped.load();
    SetRts(port, true);
    uint32_t done = 0;
    WriteCom(port, frame.constData(), uint32_t(frame.size()), &done);
    DrainCom(port);
    SetRts(port, false);
}

int ReceiveReply(Session& s, int firstByteMs, int gapMs)
{
    ClearReply(s);
    QByteArray& reply = s.exchange.reply;
    reply.reserve(kMaxReply);
    const qint64 firstLimit = qint64(firstByteMs) * 1000000;
    const qint64 gapLimit = qint64(gapMs) * 1000000;
    const ComHandle port = s.link.port.get();
    const qint64 start = nowNs();
    qint64 last = start;
    for (;;) {
        if (cancelRequested(s.exchange))
            break;
        char byte = 0;
        uint32_t done = 0;
        if (!port) {
            QThread::msleep(uint32_t(std::max(1, s.exchange.timing.pollSliceMs)));
        } else if (!ReadCom(port, &byte, 1, &done)) {
            ClearComError(port);
            if (done == 0)
                QThread::msleep(uint32_t(std::max(1, s.exchange.timing.pollSliceMs)));
        }
        const qint64 now = nowNs();
        if (done == 0) {
            if (reply.isEmpty() && (now - start > firstLimit || s.exchange.dropped.load() != s.exchange.droppedAtSend))
                break;
            if (!reply.isEmpty() && now - last > gapLimit)
                break;
            continue;
        }
        reply.append(byte);
        // The reply ends when its last six bytes are the end marker.
        if (reply.endsWith(kEndMarker))
            break;
        if (reply.size() >= kMaxReply)
            break;
        last = now;
    }
    return int(reply.size());
}

int Transact(Session& s, const QByteArray& request, int* received)
{
    s.exchange.UserCancelled = false;
    if (received)
        *received = 0;
    // A cancel already requested sends nothing.
    if (cancelRequested(s.exchange)) {
        ClearReply(s);
        s.exchange.UserCancelled = true;
        return 4;
    }
    SendFrame(s, request);
    const int n = ReceiveReply(s, s.exchange.timing.firstByteMs, s.exchange.timing.gapMs);
    if (received)
        *received = n;
    if (cancelRequested(s.exchange)) {
        s.exchange.UserCancelled = true;
        return 4;
    }
    return 0;
}

void ResetExchangePacing(Session& s) { s.exchange.lastStart = ExchangeState::kNoExchangeYet; }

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

uint8_t Exchange(Session& s, const QByteArray& echo, const QByteArray& marker, bool partialOk)
{
    ExchangeState& x = s.exchange;
    ClearReply(s);
    ProgressScope progress(s);

    if (s.program.DelayReq != 0 && x.lastStart != ExchangeState::kNoExchangeYet) {
        const qint64 wait = qint64(s.program.DelayReq) * 1000000;
        while (nowNs() - x.lastStart < wait) {
            if (x.EscPressed || x.closing)
                break;
            QThread::msleep(1);
        }
    }
    x.lastStart = nowNs();

    if (x.closing) {
        // The window is closing: nothing more is sent.
        x.UserCancelled = true;
        return 0;
    }
    if (x.EscPressed) {
        // An Esc pressed before the first attempt (for instance to close a
        // message box) cancels the exchange: nothing is sent.
        x.UserCancelled = true;
        return 0;
    }

    // The request ends at its first NUL byte.
    const QByteArray request = x.request.left(qsizetype(::strnlen(x.request.constData(), size_t(x.request.size()))));
    uint8_t result = 0;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        progress.attempt(attempt);
        // An Esc (or the closing) that came as the attempt before ended:
        // cancelled, nothing more is sent.
        if (cancelRequested(x)) {
            x.UserCancelled = true;
            break;
        }
        appendLog(s, QString());
        appendLog(s, QStringLiteral("Запрос:"));
        appendLog(s, ControllerTextForScreen(request));

        int received = 0;
        const int rc = Transact(s, request, &received);

        appendLog(s, QStringLiteral("Ответ:"));
        appendLog(s, ControllerTextForScreen(x.reply));
        if (s.view)
            s.view->ScrollLogToEnd();

        if (rc != 0)
            break;
        const std::string_view reply = ReplyText(s);
        if (!contains(reply, echo) || !contains(reply, QByteArray(kHideCursor)))
            continue;
        if (marker.isNull() || contains(reply, marker)) {
            result = 1;
            break;
        }
        if (partialOk && markerName(marker).size() > 1 && contains(reply, marker.left(marker.size() - 1))) {
            result = 2;
            break;
        }
    }
    // An Esc that came as the last attempt ended still cancels.
    if (result == 0 && cancelRequested(x))
        x.UserCancelled = true;
    // The pause after a failure; none while the window closes, which also
    // cuts one short.
    if (result != 1 && x.timing.failPauseMs > 0) {
        const qint64 end = nowNs() + qint64(x.timing.failPauseMs) * 1000000;
        while (!x.closing && nowNs() < end)
            QThread::msleep(uint32_t(std::clamp<qint64>((end - nowNs()) / 1000000, 1, 10)));
    }
    return result;
}

} // namespace conf
