/*
 * Implements the per-session counterparts of the program-wide helpers. Session::Reset clears the
 * transport buffers, the port choice, the program settings, the flags and the identification. The
 * text helpers clean identification texts, build file-name parts and word the cancel message. The
 * buffer functions fill the send buffer and read the reply held by a given session, so several
 * sessions never share a buffer.
 */
#include "session.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace conf {

Session::Session() = default;
Session::~Session() = default;

void Session::Reset()
{
    std::memset(SendBuffer, 0, sizeof SendBuffer);
    ClearReply(*this);
    // The exchange time limits go back to their defaults, undoing any shortening made by a test.
    ExchangeTiming = ExchangeTimeouts {};
    // Marks that no exchange of this session has started yet.
    lastExchangeStart = kNoExchangeYet;
    ComPorts.clear();
    ComPortIndex = 0;
    BaudRate = 0;
    DelayReq = 0;
    TypeMes = 0;
    DoCheck = 1;
    EscPressed = 0;
    UserCancelled = 0;
    WriteInProgress = 0;
    SettingsFromFile = 0;
    DeviceIdentified = 0;
    DeviceProbed = 0;
    LastTry = 1;
    WriteAllMode = 1;
    WriteProtocol = nullptr;
    MaxInputNumber = 15;
    ControllerNumber.clear();
    FirmwareVersion.clear();
}

QString CleanControllerText(const QString& text)
{
    QString line = text;
    // Only the text before the first CR or LF is kept.
    const int cut = line.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    if (cut >= 0)
        line.truncate(cut);
    QString out;
    out.reserve(line.size());
    for (QChar ch : line) {
        const ushort u = ch.unicode();
        // Drops C0 controls, DEL, C1 controls and format characters before trimming, so blanks
        // that these drops leave at either end are removed too.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || ch.category() == QChar::Other_Format)
            continue;
        out.append(ch);
    }
    out = out.trimmed();
    if (out.size() > kMaxIdentText)
        out.truncate(kMaxIdentText);
    return out;
}

QString FileNameSafe(const QString& text)
{
    QString out = text;
    for (QChar& ch : out) {
        if (!(ch.isLetterOrNumber() || ch == u'.' || ch == u'_' || ch == u'-'))
            ch = u'_';
    }
    // A name made only of points would climb folders ("..").
    if (!out.isEmpty() && out.count(u'.') == out.size())
        out.fill(u'_');
    return out;
}

QString CancelText(const Session& s)
{
    return s.WriteInProgress ? QStringLiteral("Отмена записи пользователем!")
                             : QStringLiteral("Отмена чтения пользователем!");
}

void ClearReply(Session& s)
{
    std::memset(s.ReplyBuffer, 0, sizeof s.ReplyBuffer);
    s.ReplyLength = 0;
}

void SetSendBuffer(Session& s, const QByteArray& request)
{
    std::memset(s.SendBuffer, 0, sizeof s.SendBuffer);
    // At most 1600 bytes are copied; the last of the 1601 bytes stays zero, so the request is
    // always NUL-terminated.
    const int n = std::min<int>(int(request.size()), kMaxReply);
    std::memcpy(s.SendBuffer, request.constData(), size_t(n));
}

std::string_view ReplyText(const Session& s)
{
    // The length stops at the first NUL and never exceeds 1600, so a reply with a NUL inside
    // yields only the bytes before it, even when ReplyLength is larger.
    return std::string_view(s.ReplyBuffer, ::strnlen(s.ReplyBuffer, sizeof s.ReplyBuffer - 1));
}

} // namespace conf
