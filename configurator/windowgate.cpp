/*
 * The window side of a session. A gate turns box requests into MessageService calls, shows
 * exchange progress in a non-blocking dialog and runs the file dialogs; an application-wide filter
 * raises the session's Esc flag; named-control access and a dialog runner serve the commands.
 * Reads and questions go through onWindow (the caller waits), changes that are only shown go
 * through post (no wait), and both call the work directly when no WindowCalls is given.
 */
#include "windowgate.h"

#include "msgservice.h"
#include "radiogroup.h"
#include "session.h"
#include "windowcalls.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace conf {

// ---- progress window ------------------------------------------------------------

TNowOprosForm::TNowOprosForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // Object names let the named-control lookup (findChild by name) reach the form and its labels.
    setObjectName(QStringLiteral("NowOprosForm"));
    setWindowTitle(QStringLiteral("Обращение к устройству"));
    // Non-modal, so the main window stays live while an exchange is shown.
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

// busy is true between the Begin and End steps of Progress(), so a close is refused only during an
// exchange.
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

// The active modal widget comes first, so a box stacks over an open dialog; with neither one the
// parent is null and the box has no owner.
QWidget* activeParent()
{
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
}

} // namespace

void WindowGate::onWindow(const std::function<void()>& work)
{
    if (m_calls)
        m_calls->run(work);
    else
        work();
}

void WindowGate::post(std::function<void()> work)
{
    if (m_calls)
        m_calls->post(std::move(work));
    else
        work();
}

// The answer is preset before onWindow: when the calls are closed the work never runs and the
// caller gets No for a Yes/No box, Ok otherwise. A Yes/No box answered by any button but Yes also
// gives No.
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
    // Unanswered (the window side has gone): No, or OK.
    BoxAnswer answer = box.buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
    onWindow([&] {
        QWidget* parent = nullptr;
        switch (box.owner) {
        case BoxOwner::None: break;
        case BoxOwner::Active: parent = activeParent(); break;
        case BoxOwner::SettingsForm: parent = dynamic_cast<QWidget*>(m_session.form); break;
        case BoxOwner::MainWindow: parent = m_main; break;
        }
        // An OK-only request whose source is the plain message box goes through
        // MessageService::info; every other request goes through ask(), and for OK-only boxes the
        // answer stays Ok whatever button comes back.
        if (req.source == u"QMessageBox" && box.buttons == BoxButtons::Ok) {
            MessageService::info(parent, req.title, req.text, req.icon);
            answer = BoxAnswer::Ok;
            return;
        }
        const int button = MessageService::ask(parent, req);
        if (box.buttons == BoxButtons::YesNo)
            answer = button == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
    });
    return answer;
}

void WindowGate::Progress(ExchangeStep step, int attempt, bool writing)
{
    // Only shown: the exchange goes on without waiting for the window.
    post([this, step, attempt, writing] {
        TNowOprosForm* w = m_progress;
        if (!w)
            return;
        switch (step) {
        case ExchangeStep::Begin:
            // busy is set before show(), so a close during the exchange is refused from the start.
            w->busy = true;
            w->show();
            break;
        case ExchangeStep::Attempt:
            w->Label1->setText((writing ? QStringLiteral("Записываю информацию. Попытка: ")
                                        : QStringLiteral("Читаю информацию. Попытка: "))
                               + QString::number(attempt));
            w->update();
            // Raised and activated on every attempt, so the window stays in front of the others
            // during retries.
            w->raise();
            w->activateWindow();
            break;
        case ExchangeStep::End:
            w->busy = false;
            w->hide();
            break;
        }
    });
}

void WindowGate::setFileDialogs(QFileDialog* open, QFileDialog* save)
{
    m_openDialog = open;
    m_saveDialog = save;
}

// Returns an empty path for Cancel, for a missing dialog, after endDialogs(), or when the closed
// calls skip the work.
QString WindowGate::ChooseFile(FileChoice choice, const QString& proposed)
{
    QString path;
    onWindow([&] {
        // Any choice other than OpenConfig uses the save dialog.
        QFileDialog* dialog = choice == FileChoice::OpenConfig ? m_openDialog.data() : m_saveDialog.data();
        // The window side goes: no file is asked for any more (as if cancelled).
        if (!dialog || (m_calls && m_calls->dialogsEnded()))
            return;
        // The proposed name is set before the chooser is asked, so a chooser sees it in the dialog
        // too.
        dialog->selectFile(proposed);
        if (m_chooser) {
            path = m_chooser(dialog);
            return;
        }
        if (dialog->exec() != QDialog::Accepted)
            return;
        const QStringList files = dialog->selectedFiles();
        if (!files.isEmpty())
            path = files.first();
    });
    return path;
}

// ---- Esc hook ---------------------------------------------------------------------

namespace {

class EscHook : public QObject {
public:
    EscHook(Session& s, QObject* parent) : QObject(parent), m_s(s) {}
    // Installed on the application object, so it sees key presses of every window; it returns the
    // base result, so the key still goes on to its target.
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

// The filter is parented to owner, and Qt removes a filter when its object is destroyed; with no
// application object nothing is installed.
void InstallEscHook(Session& s, QObject* owner)
{
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(new EscHook(s, owner));
}

// ---- named controls --------------------------------------------------------------

namespace {

// A null QPointer (root destroyed) gives null; findChild searches all descendants by object name.
template <class T>
T* child(const QPointer<QWidget>& root, const std::string& name)
{
    return root ? root->findChild<T*>(QString::fromStdString(name)) : nullptr;
}

} // namespace

void WidgetControls::onWindow(const std::function<void()>& work)
{
    if (m_calls)
        m_calls->run(work);
    else
        work();
}

void WidgetControls::post(std::function<void()> work)
{
    if (m_calls)
        m_calls->post(std::move(work));
    else
        work();
}

bool WidgetControls::Has(const std::string& name)
{
    bool has = false;
    onWindow([&] { has = child<QWidget>(m_root, name) != nullptr; });
    return has;
}

// A combo box is tried before a radio group; -1 when neither exists under that name.
int WidgetControls::ChoiceIndex(const std::string& name)
{
    int index = -1;
    onWindow([&] {
        if (auto* c = child<QComboBox>(m_root, name))
            index = c->currentIndex();
        else if (auto* r = child<TRadioGroup>(m_root, name))
            index = r->itemIndex();
    });
    return index;
}

// A combo box gets -1 (no selection) for an out-of-range index: with 3 items, index 5 clears it. A
// radio group gets the index as it is.
void WidgetControls::SetChoice(const std::string& name, int index)
{
    post([this, name, index] {
        if (auto* c = child<QComboBox>(m_root, name))
            c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
        else if (auto* r = child<TRadioGroup>(m_root, name))
            r->setItemIndex(index);
    });
}

// Emits the change signal with the current index, so its handlers run again even though the index
// did not change.
void WidgetControls::AnnounceChoice(const std::string& name)
{
    post([this, name] {
        if (auto* c = child<QComboBox>(m_root, name))
            emit c->currentIndexChanged(c->currentIndex());
    });
}

QString WidgetControls::Text(const std::string& name)
{
    QString text;
    onWindow([&] {
        if (auto* e = child<QLineEdit>(m_root, name))
            text = e->text();
    });
    return text;
}

// A line edit is tried first, then a label, set as plain text so the text is never read as markup.
void WidgetControls::SetText(const std::string& name, const QString& text)
{
    post([this, name, text] {
        if (auto* e = child<QLineEdit>(m_root, name)) {
            e->setText(text);
        } else if (auto* l = child<QLabel>(m_root, name)) {
            l->setTextFormat(Qt::PlainText);
            l->setText(text);
        }
    });
}

void WidgetControls::SetVisible(const std::string& name, bool visible)
{
    post([this, name, visible] {
        if (auto* w = child<QWidget>(m_root, name))
            w->setVisible(visible);
    });
}

bool WidgetControls::Ticked(const std::string& name)
{
    bool ticked = false;
    onWindow([&] {
        auto* b = child<QCheckBox>(m_root, name);
        ticked = b && b->isChecked();
    });
    return ticked;
}

void WidgetControls::Focus(const std::string& name)
{
    post([this, name] { FocusFormControl(child<QWidget>(m_root, name)); });
}

// Without calls nothing is shown and the answer is false; ask() also gives false on the window's
// thread, after close() or after endDialogs().
bool DialogControls::Run()
{
    if (!m_calls)
        return false;
    return m_calls->ask<bool>(
        [this](WindowCalls::Answer<bool> answer) {
            QDialog* d = m_dialog;
            if (!d) {
                answer(false);
                return;
            }
            // Single-shot, so each Run() connects once more without the answers of earlier runs
            // piling up; the copied answer shares its slot with the caller.
            QObject::connect(
                d, &QDialog::finished, d, [answer](int result) { answer(result == QDialog::Accepted); },
                Qt::SingleShotConnection);
            // The window side goes while it is open: it is cancelled.
            answer.onClose([dialog = QPointer<QDialog>(d)] {
                if (dialog && dialog->isVisible())
                    dialog->reject();
            });
            // show() instead of exec(): begin returns at once, and the command thread waits in
            // ask() while the window's event loop goes on.
            d->setWindowModality(Qt::ApplicationModal);
            d->show();
        },
        false);
}

// Walks from the control up to its window; a tab's page sits in the tab widget's internal
// QStackedWidget, so each page on the way is made current and nested tabs open outward.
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
