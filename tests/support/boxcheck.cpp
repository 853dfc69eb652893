#include "boxcheck.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <mutex>
#include <optional>

namespace vaxtest {

struct BoxCheckAccess {
    static std::vector<Box>& boxes(ExpectBoxes& e) { return e.m_boxes; }
};

namespace {

std::mutex& scopesMutex()
{
    static std::mutex m;
    return m;
}
std::vector<ExpectBoxes*>& scopes()
{
    static std::vector<ExpectBoxes*> s;
    return s;
}
// Failures of boxes shown where a test failure cannot be recorded at once
// (another thread); the main thread records them.
QStringList& pending()
{
    static QStringList p;
    return p;
}

// The whole text of a box as a person reads it (its further lines below).
QString boxText(const MsgRequest& r)
{
    return r.lines.isEmpty() ? r.text : r.text + u'\n' + r.lines.join(u'\n');
}

QString kindName(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Info: return QStringLiteral("information box");
    case MsgIcon::Warning: return QStringLiteral("warning box");
    case MsgIcon::Error: return QStringLiteral("error box");
    case MsgIcon::Question: return QStringLiteral("question");
    case MsgIcon::None: break;
    }
    return QStringLiteral("plain box");
}

// "error box \"Ошибка\" (MessageDlg): <text>"
QString describeBox(const MsgRequest& r)
{
    return QStringLiteral("%1 \"%2\" (%3): %4").arg(kindName(r.icon), r.title, r.source, boxText(r));
}

// Boxes the message service shows as standard message boxes (the others are
// the programs' own dialogs, which a test's driver may answer).
bool isStandardBox(const MsgRequest& r)
{
    static const QStringList standard {QStringLiteral("QMessageBox"), QStringLiteral("MessageBox"),
                                       QStringLiteral("MessageBoxA"), QStringLiteral("MessageDlg")};
    return standard.contains(r.source);
}

// The answer that closes a box without consent.
int closingAnswer(const MsgRequest& r)
{
    for (QMessageBox::StandardButton b : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok}) {
        if (r.buttons & b)
            return int(b);
    }
    return int(QMessageBox::Ok);
}

bool onMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void recordPending()
{
    QStringList failures;
    {
        std::lock_guard<std::mutex> lock(scopesMutex());
        failures.swap(pending());
    }
    for (const QString& f : failures) {
        if (QTest::currentTestFunction())
            QTest::qFail(qPrintable(f), __FILE__, __LINE__);
        else
            qWarning("%s", qPrintable(f));
    }
}

void fail(const MsgRequest& r)
{
    const QString text = QStringLiteral("unexpected ") + describeBox(r);
    if (!QCoreApplication::instance()) {
        qWarning("%s", qPrintable(text));
        return;
    }
    if (onMainThread()) {
        recordPending();
        if (QTest::currentTestFunction()) {
            QTest::qFail(qPrintable(text), __FILE__, __LINE__);
            return;
        }
        qWarning("%s", qPrintable(text));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(scopesMutex());
        pending() << text;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { recordPending(); }, Qt::QueuedConnection);
}

bool fits(const Box& b, const MsgRequest& r)
{
    return !b.part.isEmpty() && (r.source == b.part || boxText(r).contains(b.part));
}

} // namespace

std::optional<int> checkBox(const MsgRequest& r)
{
    Box::Answer answer;
    bool expected = false;
    {
        std::lock_guard<std::mutex> lock(scopesMutex());
        for (auto s = scopes().rbegin(); s != scopes().rend() && !expected; ++s) {
            std::vector<Box>& boxes = BoxCheckAccess::boxes(**s);
            const auto b = std::find_if(boxes.rbegin(), boxes.rend(), [&](const Box& x) { return fits(x, r); });
            if (b != boxes.rend()) {
                expected = true;
                answer = b->answer;
            }
        }
    }
    if (expected)
        return answer ? std::optional<int>(answer(r)) : std::nullopt;
    fail(r);
    if (!MessageService::hasResponder() && isStandardBox(r))
        return closingAnswer(r);
    return std::nullopt;
}

ExpectBoxes::ExpectBoxes(std::initializer_list<Box> boxes) : ExpectBoxes(std::vector<Box>(boxes)) {}

ExpectBoxes::ExpectBoxes(std::vector<Box> boxes) : m_boxes(std::move(boxes))
{
    std::lock_guard<std::mutex> lock(scopesMutex());
    scopes().push_back(this);
}

ExpectBoxes::ExpectBoxes(const QStringList& parts) : ExpectBoxes(std::vector<Box>(parts.begin(), parts.end())) {}

ExpectBoxes::~ExpectBoxes()
{
    std::lock_guard<std::mutex> lock(scopesMutex());
    auto& s = scopes();
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
}

void ExpectBoxes::add(const Box& box)
{
    std::lock_guard<std::mutex> lock(scopesMutex());
    m_boxes.push_back(box);
}

} // namespace vaxtest

namespace {
// Every test program checks its boxes from the start.
void installBoxCheck()
{
    MessageService::setCheck(vaxtest::checkBox);
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(installBoxCheck)
