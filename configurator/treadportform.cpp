#include "treadportform.h"

#include "commands.h"
#include "commandthread.h"
#include "itembindings.h"
#include "msgservice.h"
#include "progparams.h"
#include "radiogroup.h"
#include "regsinfoform.h"
#include "selectport.h"
#include "session.h"
#include "smalldialogs.h"
#include "transport.h"
#include "windowcalls.h"
#include "windowgate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <optional>

namespace conf {

namespace {
// Runs a modal dialog of the window's own through the message service (whose
// responder may answer it instead).
int runDialog(QDialog* dlg, const QString& source)
{
    MsgRequest req;
    req.source = source;
    req.title = dlg->windowTitle();
    return MessageService::run(req, [dlg] { return dlg->exec(); });
}
} // namespace

TReadPortForm::TReadPortForm(Session& session, QWidget* parent)
    : QMainWindow(parent),
      m_session(session),
      m_calls(std::make_unique<WindowCalls>()),
      m_commands(std::make_unique<CommandThread>()),
      m_gate(std::make_unique<WindowGate>(session, this, m_calls.get()))
{
    // The window is busy from a command's start until it hears of its end.
    connect(m_commands.get(), &CommandThread::finished, this, [this] {
        m_commandRunning = false;
        onBusyChanged();
    });
    // The operator has handed a waiting command an action (a button of the
    // settings form, a dialog closed): the Esc presses made before it
    // belonged to that form or dialog, not to what the command does now.
    // Forgotten here, on the window's thread, in order with the Esc hook.
    m_calls->setAnswerHook([this] {
        if (!m_session.exchange.closing)
            m_session.exchange.EscPressed = false;
    });
    m_previousGate = m_session.gate;
    m_previousView = m_session.view;
    m_session.gate = m_gate.get();
    m_session.view = this;
    setObjectName(QStringLiteral("ReadPortForm"));
    setWindowTitle(QStringLiteral("Конфигурирование одоризации"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    resize(720, 480);

    Edit1 = new QPlainTextEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A long session keeps its latest lines only.
    Edit1->document()->setMaximumBlockCount(20000);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setBold(true);
    Edit1->setFont(mono);
    Edit1->setVisible(false);
    setCentralWidget(Edit1);
    Edit1->hide();

    auto* comMenu = menuBar()->addMenu(QStringLiteral("COM-порт "));
    comMenu->setObjectName(QStringLiteral("ComPortMenu"));
    auto* workMenu = menuBar()->addMenu(QStringLiteral("Работа"));
    workMenu->setObjectName(QStringLiteral("WorkMenu"));
    auto* extraMenu = menuBar()->addMenu(QStringLiteral("Дополнительно"));
    extraMenu->setObjectName(QStringLiteral("ExtraMenu"));
    auto add = [this](QMenu* menu, const QString& name, const QString& caption, void (TReadPortForm::*slot)()) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    SelectComPort = add(comMenu, QStringLiteral("SelectComPort"), QStringLiteral("Выбрать COM-порт"),
                        &TReadPortForm::SelectComPortClick);
    N4Parameters = add(comMenu, QStringLiteral("N4Parameters"), QStringLiteral("Параметры программы"),
                       &TReadPortForm::N4ParametersClick);
    ExitMenuItem = add(comMenu, QStringLiteral("ExitMenuItem"), QStringLiteral("Выход"),
                       &TReadPortForm::ExitMenuItemClick);
    ReadSettingsMenuItem = add(workMenu, QStringLiteral("ReadSettingsMenuItem"),
                               QStringLiteral("Прочитать уставки из устройства"),
                               &TReadPortForm::ReadSettingsMenuItemClick);
    ReadSettingsFromFileItem = add(workMenu, QStringLiteral("ReadSettingsFromFileItem"),
                                   QStringLiteral("Прочитать уставки из файла"),
                                   &TReadPortForm::ReadSettingsFromFileItemClick);
    N2 = add(workMenu, QStringLiteral("N2"), QStringLiteral("Узнать версию прошивки"), &TReadPortForm::N2Click);
    N3CorrectTime = add(workMenu, QStringLiteral("N3CorrectTime"), QStringLiteral("Изменить время"),
                        &TReadPortForm::N3CorrectTimeClick);
    N4_ProfileItem = add(workMenu, QStringLiteral("N4_ProfileItem"), QStringLiteral("Профиль"),
                         &TReadPortForm::N4_ProfileItemClick);
    N4_AboutProg = add(extraMenu, QStringLiteral("N4_AboutProg"), QStringLiteral("О программе"),
                       &TReadPortForm::N4_AboutProgClick);

    OpenDialog1 = new QFileDialog(this, QStringLiteral("Выберите файл с записанной конфигурацией"));
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setNameFilter(QStringLiteral("Vaxo configuration file (*.vcfg)"));
    OpenDialog1->setDefaultSuffix(QStringLiteral("vcfg"));
    OpenDialog1->selectFile(QStringLiteral("*.vcfg"));
    m_gate->setFileDialogs(OpenDialog1, nullptr);

    FormCreate();
    RefreshMenu();
}

TReadPortForm::~TReadPortForm()
{
    // A command still under way ends at once: its exchanges fail as
    // cancelled, and what it waits for from the windows is answered as if
    // closed (a form or dialog it waits on is closed first). Then its thread
    // is gone before the forms go. (A box the command shows keeps it until
    // the box has returned; the window is never destroyed from inside one:
    // the program destroys it after its event loop, and with it every box,
    // has ended.)
    m_session.exchange.closing = true;
    m_session.exchange.EscPressed = true;
    m_calls->close();
    m_commands.reset();
    m_session.exchange.closing = false;
    if (m_session.gate == m_gate.get())
        m_session.gate = m_previousGate;
    if (m_session.view == this)
        m_session.view = m_previousView;
    if (m_session.form == RegsInfoForm && RegsInfoForm)
        m_session.form = nullptr;
    if (m_session.clockDialog == m_clockControls.get())
        m_session.clockDialog = nullptr;
    if (m_session.profileDialog == m_profileControls.get())
        m_session.profileDialog = nullptr;
}

void TReadPortForm::SetFileChooser(FileChooser chooser) { m_gate->setFileChooser(std::move(chooser)); }

void TReadPortForm::FormCreate()
{
    Session& s = m_session;
    InstallEscHook(s, this);
    ListComPorts(s);
    LoadProgramSettings(s);
    if (s.link.ComPortIndex < 0 || size_t(s.link.ComPortIndex) >= s.link.ComPorts.size())
        s.link.ComPortIndex = 0;
    UpdateCaption(this);
    ProgramDir = QCoreApplication::applicationDirPath();
    if (!ProgramDir.endsWith(u'/'))
        ProgramDir += u'/';
    const QString configDir = ProgramDir + QStringLiteral("Config/");
    QDir().mkpath(configDir);   // a failure only leaves the dialog elsewhere
    OpenDialog1->setDirectory(configDir);
    s.link.DeviceIdentified = false;
    // Centred on the desktop.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TReadPortForm::FormClose()
{
    // The port a command left open is the session's: it closes with the
    // session, which the program ends right after this window.
    SaveProgramSettings(m_session);
}

void CreateProgramForms(TReadPortForm& main)
{
    Session& s = main.session();
    WindowCalls* calls = main.m_calls.get();
    main.NowOprosForm = new TNowOprosForm(&main);
    main.RegsInfoForm = new TRegsInfoForm(&main, calls);
    main.RegsInfoForm->FormCreate(main.ProgramDir);
    main.SelectComForm = new TSelectComForm(s, &main);
    main.CorrectTimeForm = new TCorrectTimeForm(&main);
    main.FormAbout = new TFormAbout(&main);
    main.ProgParamsForm = new TProgParamsForm(s, &main);
    main.ProfileForm = new TProfileForm(&main);
    main.m_gate->setProgressWindow(main.NowOprosForm);
    main.m_gate->setFileDialogs(main.OpenDialog1, main.RegsInfoForm->SaveDialog1);
    main.m_clockControls = std::make_unique<DialogControls>(main.CorrectTimeForm, calls);
    main.m_profileControls = std::make_unique<DialogControls>(main.ProfileForm, calls);
    s.form = main.RegsInfoForm;
    s.clockDialog = main.m_clockControls.get();
    s.profileDialog = main.m_profileControls.get();
    // The items are bound to the settings form's controls.
    s.itemMaker = BoundItemMaker(main.RegsInfoForm, calls);
}

// ---- caption ----------------------------------------------------------------------

QString CaptionText(const Session& s)
{
    QString text;
    const int port = ChosenPortNumber(s);
    if (s.link.ComPortIndex == 0 || port == 0)
        text = QStringLiteral("Конфигурирование одоризации. COM-порт НЕ ВЫБРАН.");
    else
        text = QStringLiteral("Конфигурирование одоризации. Порт COM") + QString::number(port) + u'.';
    if (!s.link.ControllerNumber.isEmpty())
        text += QStringLiteral(" Устр-во: ") + s.link.ControllerNumber + u'.';
    if (!s.link.FirmwareVersion.isEmpty())
        text += QStringLiteral(" Вер.: ") + s.link.FirmwareVersion + u'.';
    return text;
}

void UpdateCaption(TReadPortForm* form)
{
    if (form)
        form->setWindowTitle(CaptionText(form->session()));
}

// ---- busy state -------------------------------------------------------------------

bool TReadPortForm::isBusy() const { return m_portDialogOpen || m_commandRunning; }

void TReadPortForm::onBusyChanged()
{
    RefreshMenu();
    const bool busy = isBusy();
    emit busyChanged(busy);
    if (!busy && m_closePending) {
        m_closePending = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TReadPortForm::RefreshMenu()
{
    const bool idle = !isBusy();
    for (QAction* a : {SelectComPort, N2, ReadSettingsMenuItem, ReadSettingsFromFileItem, N3CorrectTime, N4_ProfileItem})
        a->setEnabled(idle);
}

void TReadPortForm::closeEvent(QCloseEvent* e)
{
    if (m_commandRunning) {
        // The command is cancelled: its exchanges end at once, nothing more
        // is sent, no form or dialog of it is shown again (one open is
        // closed); the window closes, and the program ends, once the command
        // has wound down.
        m_session.exchange.closing = true;
        m_session.exchange.EscPressed = true;
        m_calls->endDialogs();
        m_closePending = true;
        e->ignore();
        return;
    }
    if (isBusy()) {
        // The port dialog: the window closes once it has been closed.
        m_closePending = true;
        e->ignore();
        return;
    }
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    e->accept();
}

// ---- log pane ---------------------------------------------------------------------

void TReadPortForm::AppendLog(const QString& line)
{
    // Only shown: the exchange goes on without waiting for it.
    m_calls->post([this, line] {
        // Every call is one line (or several, when the text holds line
        // breaks), also an empty one at the very start.
        QTextCursor c(Edit1->document());
        c.movePosition(QTextCursor::End);
        if (m_logLines > 0)
            c.insertBlock();
        c.insertText(line);
        m_logLines += 1 + int(line.count(u'\n'));
    });
}

void TReadPortForm::ClearLog()
{
    Edit1->clear();
    m_logLines = 0;
}

void TReadPortForm::ShowLog() { Edit1->setVisible(true); }

void TReadPortForm::ScrollLogToEnd()
{
    m_calls->post([this] {
        Edit1->moveCursor(QTextCursor::End);
        Edit1->ensureCursorVisible();
    });
}

void TReadPortForm::StartLog()
{
    m_calls->post([this] {
        ShowLog();
        ClearLog();
    });
}

void TReadPortForm::RefreshCaption()
{
    // The caption's text from the session as the caller holds it.
    m_calls->post([this, text = CaptionText(m_session)] { setWindowTitle(text); });
}

// ---- menu handlers -----------------------------------------------------------------

void TReadPortForm::SelectComPortClick()
{
    if (isBusy())
        return;
    m_portDialogOpen = true;
    onBusyChanged();
    Session& s = m_session;
    ListComPorts(s);
    if (s.link.ComPortIndex < 0 || size_t(s.link.ComPortIndex) >= s.link.ComPorts.size())
        s.link.ComPortIndex = 0;
    std::optional<int> chosen;
    if (SelectComForm) {
        SelectComForm->FillPorts(s.link.ComPortIndex);
        if (runDialog(SelectComForm, QStringLiteral("TSelectComForm")) == QDialog::Accepted)
            chosen = SelectComForm->COMMRadioGroup->itemIndex();
    }
    ChoosePort(s, chosen);
    UpdateCaption(this);
    m_portDialogOpen = false;
    onBusyChanged();
}

void TReadPortForm::N4ParametersClick()
{
    if (!ProgParamsForm)
        return;
    ProgParamsForm->DelayReqEdit->setText(QString::number(m_session.program.DelayReq));
    ProgParamsForm->ErMesRadioGroup->setItemIndex(std::clamp(m_session.program.TypeMes.load(), -1, 1));
    ProgParamsForm->DoCheckRadioGroup->setItemIndex(std::clamp(m_session.program.DoCheck.load(), -1, 1));
    runDialog(ProgParamsForm, QStringLiteral("TProgParamsForm"));
}

void TReadPortForm::ExitMenuItemClick() { close(); }

void TReadPortForm::N4_AboutProgClick()
{
    if (FormAbout)
        runDialog(FormAbout, QStringLiteral("TFormAbout"));
}

void TReadPortForm::runCommand(const std::function<void(Session&)>& command)
{
    if (isBusy())
        return;
    Session& s = m_session;
    // A command starts without a cancel: an Esc pressed before it is forgotten.
    s.exchange.EscPressed = false;
    if (m_commands->start([&s, command] { command(s); })) {
        m_commandRunning = true;
        onBusyChanged();
    }
}

void TReadPortForm::ReadSettingsMenuItemClick() { runCommand(ReadSettingsFromDeviceCommand); }
void TReadPortForm::ReadSettingsFromFileItemClick() { runCommand(ReadSettingsFromFileCommand); }
void TReadPortForm::N2Click() { runCommand(FirmwareVersionCommand); }
void TReadPortForm::N3CorrectTimeClick() { runCommand(CorrectTimeCommand); }
void TReadPortForm::N4_ProfileItemClick() { runCommand(ProfileCommand); }

} // namespace conf
