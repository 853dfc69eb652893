/*
 * Helpers of the session: forgetting the controller's identity, cleaning controller texts for
 * display and file names, choosing the cancel wording, and filling or viewing the request and
 * reply buffers.
 */
#include "session.h"

#include <QRegularExpression>
#include <cstring>

namespace conf {

Session::Session() = default;
Session::~Session() = default;

void Link::ForgetController()
{
    DeviceProbed = false;
    DeviceIdentified = false;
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
        // Format characters such as zero-width marks are dropped along with the C0, DEL and C1
        // controls.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || ch.category() == QChar::Other_Format)
            continue;
        out.append(ch);
    }
    // Trimming comes before the cut, so the kMaxIdentText characters are counted without
    // surrounding blanks.
    out = out.trimmed();
    if (out.size() > kMaxIdentText)
        out.truncate(kMaxIdentText);
    return out;
}

QString FileNameSafe(const QString& text)
{
    QString out = text;
    for (QChar& ch : out) {
        // Letters and digits of any script pass: "v1/2" becomes "v1_2", and ".." becomes "__"
        // below.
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
    return s.write.WriteInProgress ? QStringLiteral("Отмена записи пользователем!")
                             : QStringLiteral("Отмена чтения пользователем!");
}

void ClearReply(Session& s) { s.exchange.reply.clear(); }

void SetSendBuffer(Session& s, const QByteArray& request) { s.exchange.request = request.left(kMaxReply); }

std::string_view ReplyText(const Session& s)
{
    const QByteArray& r = s.exchange.reply;
    // strnlen is bounded by the array size, so the view ends at the first NUL or at the end, never
    // beyond.
    return std::string_view(r.constData(), ::strnlen(r.constData(), size_t(r.size())));
}

} // namespace conf
