#pragma once
// Progress window of the service program (TFormWait), the download flags and
// the wait cursor of a command.
//
// The window is shown without being modal while the main window is disabled.
// When it is activated it installs WaitHook, an application-wide event filter:
// an Esc key press while DownloadRunning is set raises StopRead, which the
// download tests after each request; the key then goes on to its normal
// handling.
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cstdint>

class QLabel;
class QProgressBar;

namespace svc {

// Raised by the archive flows while a download runs.
extern std::atomic<bool> DownloadRunning;
// Raised by Esc in the progress window; cleared by a flow before its download.
extern std::atomic<bool> StopRead;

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
    // The window shows centred on this one (the main window), like the other
    // dialogs, though it is not its child.
    void setCentreOn(QWidget* w) { m_centreOn = w; }
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // The close box during a download acts as Esc; the window stays until
    // the flow frees it.
    void closeEvent(QCloseEvent* e) override;

private:
    uint8_t m_mode = 0;
    QPointer<QWidget> m_centreOn;
};

} // namespace svc
