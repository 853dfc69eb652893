#include "treadportform.h"

#include "itembindings.h"
#include "msgservice.h"
#include "progparams.h"
#include "radiogroup.h"
#include "regsinfoform.h"
#include "selectport.h"
#include "session.h"
#include "smalldialogs.h"
#include "transport.h"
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

namespace conf {

TReadPortForm* ReadPortForm = nullptr;

namespace {
// Runs a modal dialog through the message service, so tests can answer it.
int runDialog(QDialog* dlg, const QString& source)
{
    MsgRequest req;
    req.source = source;
    req.title = dlg->windowTitle();
    return MessageService::run(req, [dlg] { return dlg->exec(); });
}
} // namespace

TReadPortForm::TReadPortForm(Session& session, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_gate(std::make_unique<WindowGate>(session, this))
{
    ReadPortForm = this;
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

    FormCreate();
    RefreshMenu();
}

TReadPortForm::~TReadPortForm()
{
    if (!m_closed)
        ClosePort(m_session);
    if (m_session.gate == m_gate.get())
        m_session.gate = m_previousGate;
    if (m_session.view == this)
        m_session.view = m_previousView;
    if (m_session.clockDialog == m_clockControls.get())
        m_session.clockDialog = nullptr;
    if (m_session.profileDialog == m_profileControls.get())
        m_session.profileDialog = nullptr;
    NowOprosForm = nullptr;
    SelectComForm = nullptr;
    CorrectTimeForm = nullptr;
    FormAbout = nullptr;
    ProgParamsForm = nullptr;
    ProfileForm = nullptr;
    if (ReadPortForm == this)
        ReadPortForm = nullptr;
}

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
    SaveProgramSettings(m_session);
    ClosePort(m_session);
}

void CreateProgramForms(TReadPortForm& main)
{
    Session& s = main.session();
    NowOprosForm = new TNowOprosForm(&main);
    if (!RegsInfoForm) {
        auto* regs = new TRegsInfoForm(s, &main);
        regs->FormCreate(main.ProgramDir);
    }
    SelectComForm = new TSelectComForm(s, &main);
    CorrectTimeForm = new TCorrectTimeForm(&main);
    FormAbout = new TFormAbout(&main);
    ProgParamsForm = new TProgParamsForm(s, &main);
    ProfileForm = new TProfileForm(&main);
    main.m_clockControls = std::make_unique<WidgetControls>(CorrectTimeForm);
    main.m_profileControls = std::make_unique<WidgetControls>(ProfileForm);
    s.clockDialog = main.m_clockControls.get();
    s.profileDialog = main.m_profileControls.get();
    // The items are bound to the settings form's controls.
    s.itemMaker = BoundItemMaker(nullptr);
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

TReadPortForm::BusyScope::BusyScope(TReadPortForm* form)
    : m_form(form)
{
    ++m_form->m_workflowDepth;
    if (m_form)
        m_form->busyChanged();
}

TReadPortForm::BusyScope::~BusyScope()
{
    --m_form->m_workflowDepth;
    if (m_form)
        m_form->busyChanged();
}

bool TReadPortForm::isBusy() const { return m_workflowDepth > 0; }

void TReadPortForm::busyChanged()
{
    RefreshMenu();
    if (!isBusy() && m_closePending) {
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
    if (isBusy()) {
        // Cancel the running exchange first; the window closes when the
        // command has wound down.
        m_session.exchange.EscPressed = true;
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
    // Every call is one line (or several, when the text holds line breaks),
    // also an empty one at the very start.
    QTextCursor c(Edit1->document());
    c.movePosition(QTextCursor::End);
    if (m_logLines > 0)
        c.insertBlock();
    c.insertText(line);
    m_logLines += 1 + int(line.count(u'\n'));
}

void TReadPortForm::ClearLog()
{
    Edit1->clear();
    m_logLines = 0;
}

void TReadPortForm::ShowLog() { Edit1->setVisible(true); }

void TReadPortForm::ScrollLogToEnd()
{
    Edit1->moveCursor(QTextCursor::End);
    Edit1->ensureCursorVisible();
}

void TReadPortForm::StartLog()
{
    ShowLog();
    ClearLog();
}

void TReadPortForm::RefreshCaption() { UpdateCaption(this); }

// ---- menu handlers -----------------------------------------------------------------

void TReadPortForm::SelectComPortClick()
{
    if (isBusy())
        return;
    BusyScope busy(this);
    Session& s = m_session;
    ListComPorts(s);
    if (s.link.ComPortIndex < 0 || size_t(s.link.ComPortIndex) >= s.link.ComPorts.size())
        s.link.ComPortIndex = 0;
    if (SelectComForm) {
        SelectComForm->FillPorts(s.link.ComPortIndex);
        if (runDialog(SelectComForm, QStringLiteral("TSelectComForm")) == QDialog::Accepted) {
            const int sel = SelectComForm->COMMRadioGroup->itemIndex();
            s.link.ComPortIndex = (sel >= 0 && size_t(sel) < s.link.ComPorts.size()) ? sel : 0;
            s.link.DeviceProbed = false;
            s.link.DeviceIdentified = false;
            s.link.ControllerNumber.clear();
            s.link.FirmwareVersion.clear();
        }
    }
    ClosePort(s);
    UpdateCaption(this);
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

void TReadPortForm::runCommand(const std::function<void()>& command)
{
    if (isBusy())
        return;
    BusyScope busy(this);
    command();
}

} // namespace conf
