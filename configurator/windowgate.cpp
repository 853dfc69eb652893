#include "windowgate.h"

#include "msgservice.h"
#include "radiogroup.h"
#include "session.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace conf {

TNowOprosForm* NowOprosForm = nullptr;

// ---- progress window ------------------------------------------------------------

TNowOprosForm::TNowOprosForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("NowOprosForm"));
    setWindowTitle(QStringLiteral("Обращение к устройству"));
    setModal(false);
    setFixedSize(426, 78);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    auto* lay = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Запрос к  устройству ..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setTextFormat(Qt::PlainText);
    lay->addWidget(Label1);
    Label2 = new QLabel(QStringLiteral(" "), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(QStringLiteral(" "), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4 = new QLabel(QStringLiteral(" "), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    lay->addWidget(Label2);
    lay->addWidget(Label3);
    lay->addWidget(Label4);
}

void TNowOprosForm::closeEvent(QCloseEvent* e)
{
    if (busy)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

void TNowOprosForm::keyPressEvent(QKeyEvent* e)
{
    // Esc must not close the window: the hook has already cancelled the exchange.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- the gate ---------------------------------------------------------------------

namespace {

MsgIcon iconOf(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Plain: return MsgIcon::None;
    case BoxKind::Info: return MsgIcon::Info;
    case BoxKind::Warning: return MsgIcon::Warning;
    case BoxKind::Error: return MsgIcon::Error;
    case BoxKind::Question: return MsgIcon::Question;
    }
    return MsgIcon::None;
}

QWidget* activeParent()
{
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
}

} // namespace

BoxAnswer WindowGate::Ask(const BoxRequest& box)
{
    MsgRequest req;
    req.source = box.source;
    req.title = box.title;
    req.text = box.text;
    req.icon = iconOf(box.kind);
    if (box.buttons == BoxButtons::YesNo) {
        req.buttons = QMessageBox::Yes | QMessageBox::No;
        req.defaultButton = box.yesIsDefault ? QMessageBox::Yes : QMessageBox::No;
    }
    QWidget* parent = nullptr;
    switch (box.owner) {
    case BoxOwner::None: break;
    case BoxOwner::Active: parent = activeParent(); break;
    case BoxOwner::SettingsForm: parent = dynamic_cast<QWidget*>(m_session.form); break;
    case BoxOwner::MainWindow: parent = m_main; break;
    }
    if (req.source == u"QMessageBox" && box.buttons == BoxButtons::Ok) {
        MessageService::info(parent, req.title, req.text, req.icon);
        return BoxAnswer::Ok;
    }
    const int answer = MessageService::ask(parent, req);
    if (box.buttons == BoxButtons::YesNo)
        return answer == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
    return BoxAnswer::Ok;
}

void WindowGate::Progress(ExchangeStep step, int attempt, bool writing)
{
    if (!NowOprosForm)
        return;
    switch (step) {
    case ExchangeStep::Begin:
        NowOprosForm->busy = true;
        NowOprosForm->show();
        break;
    case ExchangeStep::Attempt:
        NowOprosForm->Label1->setText((writing ? QStringLiteral("Записываю информацию. Попытка: ")
                                               : QStringLiteral("Читаю информацию. Попытка: "))
                                      + QString::number(attempt));
        NowOprosForm->repaint();
        NowOprosForm->raise();
        NowOprosForm->activateWindow();
        break;
    case ExchangeStep::End:
        NowOprosForm->busy = false;
        NowOprosForm->hide();
        break;
    }
}

void WindowGate::KeepAlive()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// ---- Esc hook ---------------------------------------------------------------------

namespace {

class EscHook : public QObject {
public:
    EscHook(Session& s, QObject* parent) : QObject(parent), m_s(s) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            m_s.exchange.EscPressed = true;
        return QObject::eventFilter(watched, event);
    }

private:
    Session& m_s;
};

} // namespace

void InstallEscHook(Session& s, QObject* owner)
{
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(new EscHook(s, owner));
}

// ---- named controls --------------------------------------------------------------

namespace {

template <class T>
T* child(QWidget* root, const std::string& name)
{
    return root ? root->findChild<T*>(QString::fromStdString(name)) : nullptr;
}

} // namespace

bool WidgetControls::Has(const std::string& name) { return child<QWidget>(m_root, name) != nullptr; }

int WidgetControls::ChoiceIndex(const std::string& name)
{
    if (auto* c = child<QComboBox>(m_root, name))
        return c->currentIndex();
    if (auto* r = child<TRadioGroup>(m_root, name))
        return r->itemIndex();
    return -1;
}

void WidgetControls::SetChoice(const std::string& name, int index)
{
    if (auto* c = child<QComboBox>(m_root, name))
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
    else if (auto* r = child<TRadioGroup>(m_root, name))
        r->setItemIndex(index);
}

void WidgetControls::AnnounceChoice(const std::string& name)
{
    if (auto* c = child<QComboBox>(m_root, name))
        emit c->currentIndexChanged(c->currentIndex());
}

QString WidgetControls::Text(const std::string& name)
{
    auto* e = child<QLineEdit>(m_root, name);
    return e ? e->text() : QString();
}

void WidgetControls::SetText(const std::string& name, const QString& text)
{
    if (auto* e = child<QLineEdit>(m_root, name))
        e->setText(text);
}

bool WidgetControls::Ticked(const std::string& name)
{
    auto* b = child<QCheckBox>(m_root, name);
    return b && b->isChecked();
}

void WidgetControls::Focus(const std::string& name) { FocusFormControl(child<QWidget>(m_root, name)); }

void FocusFormControl(QWidget* control)
{
    if (!control)
        return;
    for (QWidget* w = control; w; w = w->parentWidget()) {
        QWidget* parent = w->parentWidget();
        if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(w);
        }
        if (w->isWindow())
            break;
    }
    control->setFocus(Qt::OtherFocusReason);
}

} // namespace conf
