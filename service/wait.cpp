/*
 * Provides a wait cursor tied to a scope and the progress window of a long command. The window
 * owns a shared cancel flag, raised by Esc through an application-wide filter or by the close box.
 * The filter is made in the constructor and removed when the window goes. The mode chosen at
 * construction fixes the label texts.
 */
#include "wait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace svc {

// Override cursors stack, and each constructor pairs with one restore in the destructor, so nested
// WaitCursors unwind in order.
WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

// Sees every key press of the application while the window is up.
class TFormWait::EscapeFilter : public QObject {
public:
    explicit EscapeFilter(std::shared_ptr<std::atomic<bool>> cancel) : m_cancel(std::move(cancel))
    {
        // Without an application object no filter is installed, and Esc cannot cancel.
        if (qApp)
            qApp->installEventFilter(this);
    }
    ~EscapeFilter() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            m_cancel->store(true);
        // Returning false lets the key reach its normal receiver as well.
        return false;
    }

private:
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

TFormWait::TFormWait(QWidget* owner, uint8_t mode, const QString& text)
    : QWidget(owner, Qt::Dialog), m_mode(mode)
{
    setObjectName("FormWait");
    setWindowTitle(QStringLiteral("Ожидайте"));
    setWindowModality(Qt::NonModal);
    auto* lay = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Ожидайте..."), this);
    Label1->setObjectName("Label1");
    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    Label3 = new QLabel(this);
    Label3->setObjectName("Label3");
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    // A range of 0..0 makes the bar a busy indicator with no percentage.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setValue(0);
    for (QLabel* l : {Label1, Label2, Label3}) {
        l->setAlignment(Qt::AlignCenter);
        l->setTextFormat(Qt::PlainText);
        lay->addWidget(l);
    }
    lay->addWidget(ProgressBar1);
    switch (mode) {
    case 1:
        Label2->setText(QStringLiteral("Выполняется чтение ") + text);
        Label3->setText(QStringLiteral("ESCAPE - прервать чтение"));
        break;
    case 2:
        Label2->setText(QStringLiteral("Выполняется запись параметров"));
        Label3->setText(QStringLiteral("конфигурации в контроллер"));
        break;
    case 3:
        Label2->setText(QStringLiteral("Выполняется чтение"));
        Label3->setText(QStringLiteral("таблиц параметров конфигурации"));
        break;
    // Mode 0, and any value above 3, shows the check texts.
    default:
        Label2->setText(QStringLiteral("Выполняется проверка"));
        Label3->setText(QStringLiteral("всех параметров конфигурации"));
        break;
    }
    resize(322, 127);
    // Made last, once m_cancel exists; the filter keeps its own reference to the flag.
    m_filter = std::make_unique<EscapeFilter>(m_cancel);
}

TFormWait::~TFormWait() = default;

void TFormWait::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // m_centreOn is a QPointer, so a window destroyed meanwhile reads as null and the position is
    // left alone. Example: an 800x600 frame at (100,50) and a 322x127 frame give a move to
    // (339,286).
    if (m_centreOn) {
        const QRect g = m_centreOn->frameGeometry();
        const QSize own = frameGeometry().size();
        move(g.x() + (g.width() - own.width()) / 2, g.y() + (g.height() - own.height()) / 2);
    }
}

void TFormWait::closeEvent(QCloseEvent* e)
{
    m_cancel->store(true);
    // Ignoring the close keeps the window up; only its owner's code removes it.
    e->ignore();
}

void TFormWait::keyPressEvent(QKeyEvent* e)
{
    // Esc is the filter's business; the window itself never closes on it.
    e->accept();
}

} // namespace svc
