#pragma once
// Progress window of the service program (TFormWait) and the wait cursor of
// a command.
//
// The window is shown without being modal while the main window is disabled
// and a download runs on the console's status thread. While it is up, an
// application-wide event filter of its own sees every key press: Esc raises
// the window's cancel, which the download reads after each request; the key
// then goes on to its normal handling (in a retry question it answers "Нет").
// The window's close box raises the cancel too.
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>

class QLabel;
class QProgressBar;

namespace svc {

// The wait cursor for the life of a scope (restored on every way out).
struct WaitCursor {
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

class TFormWait : public QWidget {
    Q_OBJECT
public:
    // mode: 0 check, 1 read (text = the archive's word), 2 write, 3 read tables.
    explicit TFormWait(QWidget* owner, uint8_t mode = 0, const QString& text = QString());
    ~TFormWait() override;

    uint8_t mode() const { return m_mode; }
    // Raised by Esc or the close box; read by the download (any thread).
    std::shared_ptr<const std::atomic<bool>> cancel() const { return m_cancel; }
    bool cancelled() const { return m_cancel->load(); }
    // The window shows centred on this one (the main window), like the other
    // dialogs, though it is not its child.
    void setCentreOn(QWidget* w) { m_centreOn = w; }
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // The close box acts as Esc; the window stays until the flow frees it.
    void closeEvent(QCloseEvent* e) override;

private:
    class EscapeFilter;
    uint8_t m_mode = 0;
    QPointer<QWidget> m_centreOn;
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<EscapeFilter> m_filter;
};

} // namespace svc
