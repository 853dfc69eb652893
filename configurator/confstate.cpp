/*
 * Helpers over the program-wide variables of confstate.h. They clean identification texts and make
 * them usable in file names, choose the cancel wording from WriteInProgress, and reset every
 * variable to its start value. They also clear the reply buffer and fill the send buffer.
 */
#include "confstate.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace conf {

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
        // Drops C0 controls, DEL, C1 controls and format characters; trimming runs afterwards, so
        // blanks that these drops leave at either end go too.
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
        // For example, "12/3 A" becomes "12_3_A".
        if (!(ch.isLetterOrNumber() || ch == u'.' || ch == u'_' || ch == u'-'))
            ch = u'_';
    }
    // A name made only of points would climb folders ("..").
    if (!out.isEmpty() && out.count(u'.') == out.size())
        out.fill(u'_');
    return out;
}

QString CancelText()
{
    return WriteInProgress ? QStringLiteral("Отмена записи пользователем!")
                           : QStringLiteral("Отмена чтения пользователем!");
}

void ResetProgramState()
{
    std::memset(SendBuffer, 0, sizeof SendBuffer);
    ClearReply();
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
    // -1 is the value ParseFloatField sets at every call.
    LastFloatDecimals = -1;
    WriteAllMode = 1;
    WriteProtocol = nullptr;
    MaxInputNumber = 15;
    ControllerNumber.clear();
    FirmwareVersion.clear();
}

void ClearReply()
{
    std::memset(ReplyBuffer, 0, sizeof ReplyBuffer);
    ReplyLength = 0;
}

void SetSendBuffer(const QByteArray& request)
{
    std::memset(SendBuffer, 0, sizeof SendBuffer);
    // At most 1600 bytes are copied, and the 1601st byte stays zero, so the request is always
    // NUL-terminated.
    const int n = std::min<int>(int(request.size()), kMaxReply);
    std::memcpy(SendBuffer, request.constData(), size_t(n));
}

} // namespace conf
