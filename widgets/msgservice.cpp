/*
 * Routes message boxes and questions through one function. run records each request in a shared
 * history, then offers it to the installed check, then to the responder, and only then to the real
 * dialog. ask, info and question build a QMessageBox as that real dialog. The responder, the check
 * and the history are file-level state guarded by one mutex.
 */
#include "msgservice.h"

#include <QWidget>

namespace {
std::mutex g_mutex;
MessageService::Responder g_responder;
MessageService::Check g_check;
std::vector<MsgRequest> g_history;

QMessageBox::Icon toQt(MsgIcon i)
{
    switch (i) {
    case MsgIcon::Info: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

int MessageService::run(const MsgRequest& req, const std::function<int()>& realDialog)
{
    Responder r;
    Check c;
    {
        // The hooks are copied under the lock and called after it is released, so a hook that
        // itself calls setResponder or history does not deadlock on the non-recursive mutex.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_history.push_back(req);
        r = g_responder;
        c = g_check;
    }
    if (c) {
        if (const std::optional<int> answer = c(req))
            return *answer;
    }
    if (r)
        return r(req);
    // Without a real dialog, the request counts as answered Ok.
    return realDialog ? realDialog() : int(QMessageBox::Ok);
}

QString MessageService::breakable(const QString& text)
{
    constexpr QChar kBreak(0x200B);   // zero-width space
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i].isSpace()) {
            out += text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        // Words of at most kLongWord characters are copied unchanged, and no break ever follows
        // the last character of a word.
        const bool longWord = end - i > kLongWord;
        int run = 0;   // characters since the last break opportunity
        for (; i < end; ++i) {
            const QChar c = text[i];
            out += c;
            ++run;
            if (!longWord || i + 1 == end)
                continue;
            // With kLongWord 30, a long path gets a break after each '/'. A 35-letter run without
            // separators gets one break after its 30th letter, since run counts from the last
            // break.
            if (c == u'/' || c == u'\\' || c == u'.' || c == u'_' || c == u'-' || run >= kLongWord) {
                out += kBreak;
                run = 0;
            }
        }
    }
    return out;
}

int MessageService::ask(QWidget* parent, const MsgRequest& req)
{
    return run(req, [&]() {
        QMessageBox box(toQt(req.icon), req.title,
                        breakable(req.lines.isEmpty() ? req.text : req.text + "\n" + req.lines.join("\n")),
                        req.buttons, parent);
        box.setTextFormat(Qt::PlainText);
        if (req.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(req.defaultButton);
        return box.exec();
    });
}

void MessageService::info(QWidget* parent, const QString& title, const QString& text, MsgIcon icon)
{
    MsgRequest req;
    req.source = "QMessageBox";
    req.title = title;
    req.text = text;
    req.icon = icon;
    ask(parent, req);
}

bool MessageService::question(QWidget* parent, const QString& title, const QString& text)
{
    MsgRequest req;
    req.source = "QMessageBox";
    req.title = title;
    req.text = text;
    req.icon = MsgIcon::Question;
    req.buttons = QMessageBox::Yes | QMessageBox::No;
    req.defaultButton = QMessageBox::Yes;
    // Any other answer, including a responder's, counts as no.
    return ask(parent, req) == QMessageBox::Yes;
}

void MessageService::setResponder(Responder r)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_responder = std::move(r);
}

void MessageService::clearResponder()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_responder = nullptr;
}

bool MessageService::hasResponder()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return bool(g_responder);
}

void MessageService::setCheck(Check c)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_check = std::move(c);
}

std::vector<MsgRequest> MessageService::history()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Returns a copy, so the caller reads it without holding the lock.
    return g_history;
}

void MessageService::clearHistory()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_history.clear();
}

