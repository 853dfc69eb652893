#pragma once
// One route for every message box and question the programs show.
//
// Production code calls MessageService::ask()/info() (or passes its own dialog
// through MessageService::run()); tests install a responder that answers
// instead of a person and can read what would have been shown, and a check
// that sees every request first.
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class QWidget;

enum class MsgIcon { None, Info, Warning, Error, Question };

struct MsgRequest {
    QString source;        // which dialog asks, e.g. "TFormQues", "QMessageBox"
    QString title;         // window caption
    QString text;          // main text (plain text, never markup)
    QStringList lines;     // further lines, where the dialog has several labels
    MsgIcon icon = MsgIcon::None;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

class MessageService {
public:
    // Returns the button pressed (a QMessageBox::StandardButton value, or a
    // dialog result of the caller's own dialog).
    using Responder = std::function<int(const MsgRequest&)>;
    // Sees every request before the responder: returns the answer to give,
    // or nothing to leave the request to the responder (or the real dialog).
    using Check = std::function<std::optional<int>(const MsgRequest&)>;

    // Shows `req` through `realDialog` unless a responder is installed; the
    // responder's answer is returned instead. Every request is recorded.
    static int run(const MsgRequest& req, const std::function<int()>& realDialog);

    // A standard box (QMessageBox) with the given buttons; plain text only.
    // Long words (file paths) wrap at the box's edge (see breakable()).
    static int ask(QWidget* parent, const MsgRequest& req);
    // The text as a box shows it: a word longer than kLongWord characters
    // gets zero-width break opportunities after its path separators, points,
    // underscores and hyphens, and every kLongWord characters where it has
    // none, so that it wraps instead of running past the box's edge.
    static QString breakable(const QString& text);
    static constexpr int kLongWord = 30;
    static void info(QWidget* parent, const QString& title, const QString& text,
                     MsgIcon icon = MsgIcon::Info);
    static bool question(QWidget* parent, const QString& title, const QString& text);

    // Test hooks.
    static void setResponder(Responder r);
    static void clearResponder();
    static bool hasResponder();
    static void setCheck(Check c);
    static std::vector<MsgRequest> history();
    static void clearHistory();
};

// Installs a responder for the lifetime of the object.
class ScopedResponder {
public:
    explicit ScopedResponder(MessageService::Responder r) { MessageService::setResponder(std::move(r)); }
    ~ScopedResponder() { MessageService::clearResponder(); }
    ScopedResponder(const ScopedResponder&) = delete;
    ScopedResponder& operator=(const ScopedResponder&) = delete;
};

