#pragma once
// Blinking warning of a post ("Внимание"): the label blinks white on red /
// black on green once a second with a beep; Esc closes it.
#include <QDialog>

class QLabel;
class QTimer;
class QFrame;

namespace ld {

class TFormGosNo : public QDialog {
    Q_OBJECT
public:
    // post 1 places the window at the left edge, post 2 further right.
    TFormGosNo(int post, const QString& text, QWidget* mainWindow);
    // Width of the window: post 2's left edge (508) less post 1's (4) and a gap.
    static constexpr int kWidth = 496;
    // Left edge of a post's warning.
    static int leftEdge(int post) { return post == 1 ? 4 : 508; }
    QLabel* Label1 = nullptr;
    QFrame* Panel1 = nullptr;
    QTimer* Timer1 = nullptr;

    // Shows the warning modally through the message service.
    static void showWarning(int post, const QString& text, QWidget* mainWindow);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Timer1Timer();
    void paint();
    int m_post;
    bool m_red = false;
    QWidget* m_main;
};

} // namespace ld
