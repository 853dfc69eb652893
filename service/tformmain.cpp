/*
 * The main window of the service program: it builds the menus, the four-panel status bar, the mode
 * and clock-warning panels and the row of state buttons, then hands the work to a
 * ConsoleController it owns and gives itself to as the ConsoleUi. The controller's questions
 * (connection, clock correction, import, yes/no) arrive through queued signals, and each is
 * answered back with the id it came with. Menu commands run as courses (Task<> coroutines or plain
 * functions wrapped by runNow) through the controller's run. A course checks m_closed after each
 * await and stops once the window has closed. An item is enabled only when it is in m_available,
 * and, for controller commands, only once ShowMenus has reported an identified controller.
 */
#include "tformmain.h"

#include "about.h"
#include "arhcommands.h"
#include "arhtables.h"
#include "connect.h"
#include "firm.h"
#include "msgservice.h"
#include "question.h"
#include "repcommands.h"
#include "sitprz.h"
#include "svcoptions.h"
#include "timecorr.h"
#include "tformmomdata.h"
#include "tformonlineset.h"
#include "wait.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace svc {

namespace {

// Commands that need an identified controller.
const char* const kControllerCommands[] = {"N23", "N2",  "N5",  "N12", "N14", "N16", "N17", "N32", "N36",
                                           "N6",  "N7",  "N10", "N11", "N30", "N34", "N24", "N26"};

// Commands this module builds; every other item stays disabled until a module
// that builds it says so.
const char* const kBuiltHere[] = {"N23", "N2", "N5", "N1", "N27", "ThreadOff1", "Nconnect", "N37", "Nexit"};

// Linear search of kControllerCommands by object name; setCommandAvailable and ShowMenus use it to
// keep these items disabled until identification.
bool isControllerCommand(const QString& objectName)
{
    for (const char* n : kControllerCommands)
        if (objectName == QLatin1String(n))
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Creation

TFormMain::TFormMain(QWidget* parent, const QString& programDir) : QMainWindow(parent)
{
    // An empty folder falls back to the executable's folder; separators become '/' and a trailing
    // '/' is added so file names can be appended, e.g. "C:\prog" becomes "C:/prog/".
    QString dir = programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir;
    dir = QDir::fromNativeSeparators(dir);
    if (!dir.endsWith('/'))
        dir += '/';
    // The widgets exist before the controller is made with this window as its ConsoleUi, and every
    // signal is connected before FormCreate starts the start timer.
    buildUi();
    // The window owns the controller; the cast picks the ConsoleUi face that TFormMain implements.
    m_console = std::make_unique<ConsoleController>(dir, static_cast<ConsoleUi&>(*this));
    connect(m_console.get(), &ConsoleController::controllerIdentified, this, &TFormMain::controllerIdentified);
    connect(m_console.get(), &ConsoleController::statusUpdated, this, &TFormMain::statusUpdated);
    // The controller's questions, each answered when the operator has: the
    // controller's course waits for the answer meanwhile, not the window.
    connect(m_console.get(), &ConsoleController::questionAsked, this, &TFormMain::showQuestion, Qt::QueuedConnection);
    connect(m_console.get(), &ConsoleController::connectionAsked, this, &TFormMain::runConnectDialog,
            Qt::QueuedConnection);
    connect(m_console.get(), &ConsoleController::clockCorrectionAsked, this, &TFormMain::askClockCorrection,
            Qt::QueuedConnection);
    connect(m_console.get(), &ConsoleController::importAsked, this, &TFormMain::askImport, Qt::QueuedConnection);
    // FormCreate hides the top items and starts the start sequence; createCommands then wires the
    // archive and report items to their modules.
    FormCreate();
    createCommands();
}

void TFormMain::createCommands()
{
    // The modules get the controller, this window, a status-panel setter and a starter for
    // TimerMessage, which blanks panel 2 three seconds later.
    CommandContext context{*m_console, this, [this](int panel, const QString& text) { setStatusPanel(panel, text); },
                           [this] { TimerMessage->start(); }};
    // Both modules are Qt children of the window; the report module also works through the archive
    // module.
    m_archiveCommands = new ArchiveCommands(context, this);
    m_reportCommands = new ReportCommands(context, *m_archiveCommands, this);
    ArchiveCommands* archives = m_archiveCommands;
    ReportCommands* reports = m_reportCommands;
    // An item that is not found is skipped; a found one is connected and marked available, which
    // still leaves controller commands disabled until identification.
    auto wire = [this](const char* item, std::function<void()> command) {
        if (QAction* a = menuAction(QString::fromLatin1(item))) {
            connect(a, &QAction::triggered, this, std::move(command));
            setCommandAvailable(a->objectName(), true);
        }
    };
    // Entry i of both tables belongs to the same archive, in the row order of buildMenus (hour,
    // day, diagnostics, interventions, sessions, tags), and i is the index the click handlers get.
    const char* const readItems[ArchiveCount] = {"N12", "N14", "N16", "N17", "N32", "N36"};
    const char* const fileItems[ArchiveCount] = {"N13", "N15", "N18", "N19", "N31", "N35"};
    for (int i = 0; i < ArchiveCount; ++i) {
        wire(readItems[i], [archives, i] { archives->NhdmReadClick(i); });
        wire(fileItems[i], [archives, i] { archives->FileReadClick(i); });
    }
    // The state items read the state block here and show it there.
    setArchiveStateViewer([archives](int kind, const QByteArray& state) { archives->showArchiveState(kind, state); });
    // The report tags match the menu: N24 gives the daily report and N26 the monthly one.
    wire("N24", [reports] { reports->NRep_Cr(DailyReport); });
    wire("N26", [reports] { reports->NRep_Cr(MonthlyReport); });
    // Both "Просмотр" items, daily and monthly, open the same look command.
    wire("N25", [reports] { reports->LookRepCommand(); });
    wire("N28", [reports] { reports->LookRepCommand(); });
}

TFormMain::~TFormMain()
{
    // If closeEvent has already closed the window, m_closed makes this call do nothing.
    FormClose();
}

void TFormMain::buildUi()
{
    setObjectName("FormMain");
    setWindowTitle(QStringLiteral("Программа обслуживания  комплекса одоризации газа "));

    // Panel1 holds everything: the mode and clock-warning row, the state-button strip and the
    // exchange log.
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setAutoFillBackground(true);
    Panel1->setStyleSheet("QFrame#Panel1 { background-color: rgb(211, 211, 211); }");
    setCentralWidget(Panel1);
    auto* v = new QVBoxLayout(Panel1);
    v->setContentsMargins(12, 12, 12, 12);
    v->setSpacing(10);

    auto* top = new QHBoxLayout;
    // Panel2 shows the work mode and stays hidden until N2Course finishes or setModeShown asks for
    // it.
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName("Panel2");
    Panel2->setFrameShape(QFrame::StyledPanel);
    auto* p2 = new QVBoxLayout(Panel2);
    Label1 = new QLabel(QStringLiteral("Режим работы комплекса"), Panel2);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    p2->addWidget(Label1);
    Panel9 = new QLabel(QStringLiteral("НАСТРОЙКА"), Panel2);
    Panel9->setObjectName("Panel9");
    Panel9->setTextFormat(Qt::PlainText);
    Panel9->setAlignment(Qt::AlignCenter);
    Panel9->setMinimumSize(220, 32);
    QFont f9 = Panel9->font();
    f9.setBold(true);
    f9.setPointSize(12);
    Panel9->setFont(f9);
    // Panel9 has no "bg"/"fg" properties yet, so this first call always styles it.
    setModeText(QStringLiteral("НАСТРОЙКА"), "green", "white");
    p2->addWidget(Panel9);
    Panel2->hide();
    top->addWidget(Panel2);

    // Panel3 is the clock warning; clicks on it or on its label reach Panel3Click through
    // eventFilter.
    Panel3 = new QFrame(Panel1);
    Panel3->setObjectName("Panel3");
    Panel3->setFrameShape(QFrame::StyledPanel);
    Panel3->setCursor(Qt::PointingHandCursor);
    auto* p3 = new QVBoxLayout(Panel3);
    Label2 = new QLabel(QStringLiteral("Требуется коррекция времени"), Panel3);
    Label2->setObjectName("Label2");
    Label2->setWordWrap(true);
    Label2->setMinimumWidth(140);
    Label2->setStyleSheet("color: blue;");
    Label2->setCursor(Qt::PointingHandCursor);
    p3->addWidget(Label2);
    Panel3->installEventFilter(this);
    Label2->installEventFilter(this);
    Panel3->hide();
    top->addWidget(Panel3);
    top->addStretch(1);
    v->addLayout(top);

    // Panel4 is the state-button strip: its height is fixed here and its width is set by
    // makeStateButtons, which places the buttons by hand with no layout.
    Panel4 = new QFrame(Panel1);
    Panel4->setObjectName("Panel4");
    Panel4->setFrameShape(QFrame::StyledPanel);
    Panel4->setFixedHeight(50);
    Panel4->hide();
    v->addWidget(Panel4, 0, Qt::AlignLeft);

    // pnmodem is in no layout and only ever hidden.
    pnmodem = new QFrame(Panel1);
    pnmodem->setObjectName("pnmodem");
    pnmodem->hide();

    // Memo1 is the exchange log, shown only while N1 is checked.
    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->hide();
    v->addWidget(Memo1, 1);
    v->addStretch(0);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    // Minimum widths of the four status panels, in pixels.
    const int widths[4] = {118, 255, 360, 50};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(StatusBar1);
        l->setObjectName(QString("StatusBar1Panel%1").arg(i));
        l->setTextFormat(Qt::PlainText);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        // Panels 1 and 3 keep their widths, or what their longest texts need.
        const char* longest = i == 1 ? " Связь с контроллером не установлена" : i == 3 ? "Обмен..." : "";
        // Panel 1 gets 255 px or its longest text plus 12, whichever is larger; panel 3 gets 50 px
        // or "Обмен..." plus 12; panels 0 and 2 keep 118 and 360.
        const int width = std::max(widths[i], l->fontMetrics().horizontalAdvance(QString::fromUtf8(longest)) + 12);
        l->setMinimumWidth(width);
        if (i == 1 || i == 3)
            l->setFixedWidth(width);
        // Panel 2 takes what the others leave.
        StatusBar1->addWidget(l, i == 2 ? 1 : 0);
        m_panels[size_t(i)] = l;
    }
    setStatusBar(StatusBar1);

    // The start timer fires once: TimerStartTimer stops it before starting the sequence, and
    // NconnectClick starts it again.
    TimerStart = new QTimer(this);
    TimerStart->setObjectName("TimerStart");
    TimerStart->setInterval(100);
    connect(TimerStart, &QTimer::timeout, this, &TFormMain::TimerStartTimer);
    TimerMessage = new QTimer(this);
    TimerMessage->setObjectName("TimerMessage");
    TimerMessage->setInterval(3000);
    connect(TimerMessage, &QTimer::timeout, this, &TFormMain::TimerMessageTimer);

    // The state buttons are labels that a left click on them, caught by eventFilter, turns into a
    // button press; all of them are made now and stay hidden until makeStateButtons.
    for (int i = 0; i < kMaxStateButtons; ++i) {
        auto* b = new QLabel(Panel4);
        b->setObjectName(QString("StateButton%1").arg(i + 1));
        b->setProperty("Tag", i);
        b->setAlignment(Qt::AlignCenter);
        b->setTextFormat(Qt::PlainText);
        b->setCursor(Qt::PointingHandCursor);
        QFont f("Verdana");
        f.setPixelSize(11);
        f.setBold(true);
        b->setFont(f);
        b->installEventFilter(this);
        b->hide();
        m_buttons[size_t(i)] = b;
        auto* l = new QLabel(Panel4);
        l->setObjectName(QString("StateLabel%1").arg(i + 1));
        l->setTextFormat(Qt::PlainText);
        l->hide();
        m_buttonLabels[size_t(i)] = l;
    }

    buildMenus();
    // Returns the path of an existing file the operator picked, or an empty string when the dialog
    // is cancelled or nothing is selected; askImport uses it.
    m_fileChooser = [this](const QString& title, const QString& dir, const QString& filter) {
        QFileDialog d(this, title, dir, filter);
        d.setObjectName("pod");
        d.setFileMode(QFileDialog::ExistingFile);
        d.setOption(QFileDialog::ReadOnly, true);
        d.setOption(QFileDialog::DontUseNativeDialog, false);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return QString();
        return d.selectedFiles().first();
    };
}

// The object name is what menuAction, setCommandAvailable and ShowMenus find the item by later.
QAction* TFormMain::addItem(QMenu* menu, const char* name, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    return a;
}

void TFormMain::buildMenus()
{
    QMenuBar* mb = menuBar();
    mb->setObjectName("MainMenu1");

    QMenu* params = mb->addMenu(QStringLiteral("Параметры"));
    params->setObjectName("NParams");
    connect(addItem(params, "N23", QStringLiteral("Идентификация контроллера")), &QAction::triggered, this,
            &TFormMain::N23Click);
    connect(addItem(params, "N2", QStringLiteral("Оперативные параметры настройкм")), &QAction::triggered, this,
            &TFormMain::N2Click);
    // N1 is both checkable and hidden; N1Click flips the check itself, because it is reached
    // through the QShortcut, not through the action.
    QAction* n1 = addItem(params, "N1", QStringLiteral("Отображать обмен"));
    n1->setCheckable(true);
    n1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    n1->setVisible(false);
    connect(addItem(params, "N27", QStringLiteral("Реквизиты")), &QAction::triggered, this, &TFormMain::N27Click);
    QAction* toff = addItem(params, "ThreadOff1", QStringLiteral("ThreadOff"));
    toff->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
    toff->setVisible(false);
    // The two hidden items act through their keys only.
    auto* s1 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1), this);
    s1->setObjectName("N1Shortcut");
    connect(s1, &QShortcut::activated, this, &TFormMain::N1Click);
    auto* s2 = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12), this);
    s2->setObjectName("ThreadOff1Shortcut");
    connect(s2, &QShortcut::activated, this, &TFormMain::ThreadOff1Click);

    QMenu* data = mb->addMenu(QStringLiteral("Данные"));
    data->setObjectName("NData");
    // "Мгновенные и другие данные": its handler is N36Click.
    connect(addItem(data, "N5", QStringLiteral("Мгновенные и другие данные")), &QAction::triggered, this,
            &TFormMain::N36Click);
    // Each archive gets a submenu with a "from controller" item, a "from file" item and a state
    // item; only the state item is connected here, and createCommands wires the other two.
    struct Arch { const char* menu; const char* title; const char* ctl; const char* file; const char* state;
                  const char* stateText; };
    const Arch arch[6] = {
        {"NHour", "Часовой архив", "N12", "N13", "N6", "Состояние часового архива"},
        {"NDay", "Суточный архив", "N14", "N15", "N7", "Состояние суточного архива"},
        {"NAla", "Архив диагностики", "N16", "N18", "N10", "Состояние архива диагностики"},
        {"NAud", "Архив вмешательств", "N17", "N19", "N11", "Состояние архива вмешательств"},
        {"NSess", "Архив сессий", "N32", "N31", "N30", "Состояние архива сессий"},
        {"NTags", "Архив тегов", "N36", "N35", "N34", "Состояние архива тегов"},
    };
    // Row i of stateBlocks belongs to row i of arch; the kind passed on is i + 1, so hour is 1 and
    // tags is 6.
    const int stateBlocks[6] = {BlockHourState, BlockDayState, BlockAlaState,
                                BlockAudState, BlockSessState, BlockTagState};
    for (int i = 0; i < 6; ++i) {
        QMenu* m = data->addMenu(QString::fromUtf8(arch[i].title));
        m->setObjectName(arch[i].menu);
        m->menuAction()->setProperty("Tag", i);
        addItem(m, arch[i].ctl, QStringLiteral("Из контроллера"))->setProperty("Tag", i);
        addItem(m, arch[i].file, QStringLiteral("Из файла"));
        QAction* st = addItem(m, arch[i].state, QString::fromUtf8(arch[i].stateText));
        const int block = stateBlocks[i];
        const int kind = i + 1;
        connect(st, &QAction::triggered, this, [this, block, kind] { archiveStateCommand(block, kind); });
    }

    QMenu* reps = mb->addMenu(QStringLiteral("Отчеты"));
    reps->setObjectName("NReports");
    QMenu* day = reps->addMenu(QStringLiteral("Отчет за сутки       "));
    day->setObjectName("NRepDay");
    // The report items carry tag 0 for the daily report and tag 1 for the monthly one.
    addItem(day, "N24", QStringLiteral("Создание"))->setProperty("Tag", 0);
    addItem(day, "N25", QStringLiteral("Просмотр"));
    QMenu* month = reps->addMenu(QStringLiteral("Отчет за месяц     "));
    month->setObjectName("NRepMonth");
    month->menuAction()->setProperty("Tag", 1);
    addItem(month, "N26", QStringLiteral("Создание"))->setProperty("Tag", 1);
    addItem(month, "N28", QStringLiteral("Просмотр"));

    QAction* conn = mb->addAction(QStringLiteral("Связь"));
    conn->setObjectName("Nconnect");
    connect(conn, &QAction::triggered, this, &TFormMain::NconnectClick);
    QAction* about = mb->addAction(QStringLiteral("О программе"));
    about->setObjectName("N37");
    // F1 opens the about box; the action is also added to the window itself, with a window-wide
    // shortcut context.
    about->setShortcut(QKeySequence(Qt::Key_F1));
    about->setShortcutContext(Qt::WindowShortcut);
    addAction(about);
    connect(about, &QAction::triggered, this, &TFormMain::NaboutClick);
    QAction* ex = mb->addAction(QStringLiteral("Выход"));
    ex->setObjectName("Nexit");
    connect(ex, &QAction::triggered, this, &TFormMain::NexitClick);

    // These are what FormCreate and hideMenus hide and ShowMenus shows again.
    m_topMenus = {params, data, reps};
    m_topActions = {params->menuAction(), data->menuAction(), reps->menuAction(), conn, about, ex};
    // Only the items this module builds start out available.
    for (const char* n : kBuiltHere)
        m_available.insert(QString::fromLatin1(n));
    // Until a module says otherwise, the commands of other parts stay disabled.
    for (QAction* a : findChildren<QAction*>())
        if (!a->objectName().isEmpty() && !a->menu() && !m_available.contains(a->objectName()))
            a->setEnabled(false);
}

// The top-level items stay hidden until ShowMenus; the start timer starts the controller's start
// sequence 100 ms later.
void TFormMain::FormCreate()
{
    // The controller has made the folders, read the settings records and made
    // the link.
    pnmodem->hide();
    for (QAction* a : m_topActions)
        a->setVisible(false);
    TimerStart->start();
}

void TFormMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // The current year is taken at each showing and used as the year of the about box.
    m_programYear = QDate::currentDate().year();
}

// ---------------------------------------------------------------------------
// Close

void TFormMain::closeEvent(QCloseEvent* e)
{
    // A command that runs its exchanges with the window disabled (an archive
    // download) still uses the link: the window cannot close under it.
    if (!isEnabled() && !m_closed) {
        e->ignore();
        return;
    }
    FormClose();
    QMainWindow::closeEvent(e);
}

void TFormMain::FormClose()
{
    // The close runs once, whether it comes from closeEvent or the destructor; setting m_closed
    // also tells running courses to stop after their next await.
    if (m_closed)
        return;
    m_closed = true;
    WaitCursor wc;
    TimerStart->stop();
    m_console->close();
}

// ---------------------------------------------------------------------------
// Menus and status bar

QAction* TFormMain::menuAction(const QString& objectName) const
{
    // A recursive search of the window's children; it returns null when no action has that name.
    return findChild<QAction*>(objectName);
}

// The stored availability and the identification gate together decide the state: N12 made
// available stays disabled until identification, while N27 is enabled at once.
void TFormMain::setCommandAvailable(const QString& objectName, bool available)
{
    if (available)
        m_available.insert(objectName);
    else
        m_available.remove(objectName);
    if (QAction* a = menuAction(objectName))
        a->setEnabled(available && (!isControllerCommand(objectName) || m_menusIdentified));
}

// The identification result is kept so that later setCommandAvailable calls apply the same gate;
// every named item that is not a submenu is recomputed.
void TFormMain::ShowMenus(bool identified)
{
    m_menusIdentified = identified;
    for (QAction* a : m_topActions)
        a->setVisible(true);
    for (QAction* a : findChildren<QAction*>()) {
        const QString n = a->objectName();
        if (n.isEmpty() || a->menu())
            continue;
        a->setEnabled(m_available.contains(n) && (!isControllerCommand(n) || identified));
    }
}

QString TFormMain::statusPanel(int i) const
{
    // An index outside 0..3 gives an empty text.
    return (i >= 0 && i < 4) ? m_panels[size_t(i)]->text() : QString();
}

void TFormMain::setStatusPanel(int i, const QString& text)
{
    if (i < 0 || i >= 4)
        return;
    QLabel* l = m_panels[size_t(i)];
    // The status poll gives its texts once a second: a panel changes only
    // when its text does.
    if (l->text() == text)
        return;
    l->setText(text);
    if (i == 0)
        l->setMinimumWidth(std::max(118, l->fontMetrics().horizontalAdvance(text) + 12));
}

void TFormMain::setStatusColour(StatusColour c)
{
    m_statusColour = c;
    // Red and green colour all four panels; any other colour clears their style sheets.
    const char* css = c == StatusColour::Red ? "color: red;" : c == StatusColour::Green ? "color: green;" : "";
    for (QLabel* l : m_panels)
        l->setStyleSheet(QString::fromLatin1(css));
}

void TFormMain::setStatusPanel(int panel, const QString& text, bool repaintNow)
{
    setStatusPanel(panel, text);
    if (repaintNow)
        StatusBar1->repaint();
}

void TFormMain::TimerMessageTimer()
{
    // The timer is stopped first, so it blanks panel 2 once for each start.
    TimerMessage->stop();
    setStatusPanel(2, QString());
}

void TFormMain::appendLog(const QString& line)
{
    if (!Memo1)
        return;
    Memo1->appendPlainText(line);
    QTextDocument* doc = Memo1->document();
    // The log keeps at most 999 lines: at 1000 the first block and its line break are removed.
    while (doc->blockCount() >= 1000) {
        QTextCursor c(doc->firstBlock());
        c.select(QTextCursor::BlockUnderCursor);
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
}

// ---------------------------------------------------------------------------
// Small commands

void TFormMain::N1Click()
{
    QAction* a = menuAction("N1");
    a->setChecked(!a->isChecked());
    const bool on = a->isChecked();
    // The controller's exchange logging and the visible log follow the same check.
    m_console->setExchangeLog(on);
    Memo1->setVisible(on);
}

void TFormMain::ThreadOff1Click()
{
    m_console->togglePolling();
}

void TFormMain::runNow(std::function<void()> command)
{
    // Wraps a plain function into a course with Now, so that it runs through the controller the
    // same way the coroutine commands do.
    m_console->run([command] { return Now(command); });
}

void TFormMain::NconnectClick()
{
    // The start sequence runs again 100 ms later.
    TimerStart->start();
}

void TFormMain::NexitClick()
{
    // Hold the polling, then close: the close stops the status thread and
    // cuts short the exchange it may be in.
    runNow([this] {
        m_console->setPollOff(true);
        close();
    });
}

void TFormMain::N27Click()
{
    runNow([this] {
        TFormFirm f(RequisitesOptions(programDir()), this);
        f.exec();
    });
}

void TFormMain::NaboutClick()
{
    runNow([this] {
        TFormAbout a(AboutBoxOptions(QString::fromLatin1(kProgramVersion), m_programYear), this);
        a.exec();
    });
}

void TFormMain::N2Click()
{
    m_console->run([this] { return N2Course(); });
}

// Reads the settings and mode blocks, lets the operator edit them, writes any changes after
// confirmation, then shows the mode panel.
Task<> TFormMain::N2Course()
{
    if (!link())
        co_return;
    // 1. A failed read does not stop the command: the window shows what the
    // data image holds.
    {
        // The braces end the wait cursor and the polling hold right after the two reads, before
        // the dialog opens.
        WaitCursor wc;
        PollHold hold = m_console->holdPolling();
        co_await m_console->readBlock(BlockSettings, 0, 3);
        co_await m_console->readBlock(BlockMode, 0, 5);
    }
    // The window may have closed while the reads were running.
    if (m_closed)
        co_return;
    // 2.-3.
    OnlineChanged changed{};
    OnlineValues values;
    {
        TFormOnlineSet f(OnlineValuesFromImage(m_console->blocks().image()), QStringLiteral("1"),
                         QStringLiteral("100"), normUnitText(), contractHour(), this);
        f.exec();
        if (!f.accepted() || m_closed)
            co_return;
        setContractHour(f.contractHour());
        // The contract hour is also stored as a fraction of a day: hour 10 becomes 10/24, about
        // 0.4167.
        arhSettings().setContractTime(double(f.contractHour()) / 24.0);
        changed = f.changed();
        values = f.values();
    }
    // 4. The accepted values reach the data image only as the controller
    // gives them back: after "НЕТ" or a failed write it keeps the
    // controller's values, so that a later opening whose read fails shows no
    // value the controller never received.
    bool any = false;
    // With no field changed, the write question is never asked.
    for (bool c : changed)
        any = any || c;
    if (any && AskWriteSettings(this)) {
        PollHold hold = m_console->holdPolling();
        WaitCursor wc;
        ControllerBlocks* blocks = &m_console->blocks();
        const StatusSink sink = statusSink();
        // The write gets copies of the values, the change flags and the status sink, plus a
        // pointer to the controller's blocks, because onLink runs it on the link.
        const std::function<OnlineWrite()> write = [blocks, values, changed, sink] {
            return WriteOnlineChanges(*blocks, values, changed, sink);
        };
        const OnlineWrite w = co_await m_console->onLink<OnlineWrite>(write);
        if (m_closed)
            co_return;
        // Only a mode read back from the controller as 0 is shown as "Автомат".
        if (w.readBack && w.mode == 0)
            setModeText(QStringLiteral("Автомат"), "green", "white");
        // The controller gets a second before the next status read.
        m_console->holdPollingFor(1000);
    }
    // 5.
    Panel2->show();
}

void TFormMain::N36Click()
{
    m_console->run([this] { return N36Course(); });
}

// Each pass tops up the hourly archive, sums it over the current contract day and shows the data
// window; the window can ask to be opened again.
Task<> TFormMain::N36Course()
{
    if (!link())
        co_return;
    // The status poll held from the end of the first top-up until the window
    // closes for good.
    PollHold hold;
    bool reopen = false;
    do {
        // MomDataCall: the hourly table topped up without asking.
        co_await m_archiveCommands->readCourse(ArchHour, true);
        if (m_closed)
            co_return;
        // The hold is taken after the first top-up and kept across reopenings; it ends when the
        // course returns.
        if (!hold.holds())
            hold = m_console->holdPolling();
        const ContractDay day = ContractPeriod(m_console->clock().now(), contractHour());
        ContractSums sums;
        ArchiveCommands* commands = m_archiveCommands;
        ArchiveDb* db = commands->database();
        // With no table suffix, or no database or table, the sums keep their default values.
        const QString table = tableSuffix().isEmpty() ? QString() : ArchiveDb::tableName(ArchHour, tableSuffix());
        if (db && !table.isEmpty() && db->tableExists(table)) {
            ArchiveDb::PeriodSums ps;
            // When the period sum fails, the database error is reported and the default sums are
            // shown.
            if (db->sumPeriod(table, TableTimeText(day.start), TableTimeText(day.end), ps))
                sums = MakeContractSums(ps.gas, ps.odorant, ps.badRows);
            else
                commands->databaseError();
        }
        TFormMomData::Shown shown;
        shown.workLevel = workLevelShown();
        shown.storageLevel = storageLevelShown();
        shown.storagePressure = storagePressureShown();
        // The state-button strip is hidden while the data window is open and comes back only if a
        // distribution was found.
        Panel4->hide();
        TFormMomData f(*m_console, day, sums, shown, this);
        f.exec();
        reopen = f.reopen();   // MomReopen
        setStatusPanel(1, QString());   // the counters go with the window
    } while (reopen && !m_closed);
    if (distributionFound() && !m_closed)
        Panel4->show();
}

void TFormMain::N23Click()
{
    m_console->run([this] { return N23Course(); });
}

Task<> TFormMain::N23Course()
{
    // With no identification, or if the window has closed, nothing is shown.
    const std::optional<ConsoleController::Identification> id = co_await m_console->identify();
    if (!id || m_closed)
        co_return;
    // The three times are copied into a plain array for TFormIdent.
    uint32_t times[3] = {id->times[0], id->times[1], id->times[2]};
    TFormIdent f(id->texts, times, this);
    f.exec();
}

void TFormMain::setArchiveStateViewer(ArchiveStateViewer v)
{
    m_archiveStateViewer = std::move(v);
    // A viewer that is empty marks the six state items unavailable.
    for (const char* n : {"N6", "N7", "N10", "N11", "N30", "N34"})
        setCommandAvailable(QString::fromLatin1(n), bool(m_archiveStateViewer));
}

void TFormMain::archiveStateCommand(int block, int kind)
{
    m_console->run([this, block, kind] { return archiveStateCourse(block, kind); });
}

Task<> TFormMain::archiveStateCourse(int block, int kind)
{
    const std::optional<QByteArray> state = co_await m_console->readArchiveState(block);
    if (!state || m_closed)
        co_return;   // the retry question has been answered already
    if (m_archiveStateViewer)
        m_archiveStateViewer(kind, *state);
}

// ---------------------------------------------------------------------------
// Start sequence and what the controller shows

void TFormMain::TimerStartTimer()
{
    // Stopped first, so each start of the timer runs the sequence once.
    TimerStart->stop();
    m_console->startSequence();
}

void TFormMain::hideMenus()
{
    for (QAction* a : m_topActions)
        a->setVisible(false);
}

void TFormMain::runConnectDialog(quint64 id)
{
    ConsoleController::ConnectionTargets t = m_console->connectionTargets();
    // The connection dialog writes its progress to status panel 0; its ConnectOk result goes back
    // to the controller under the request's id.
    TFormConnect dlg(t.settings, t.link, t.port, [this](const QString& text) { setStatusPanel(0, text); }, this);
    dlg.exec();
    m_console->answerConnection(id, dlg.ConnectOk());
}

void TFormMain::askClockCorrection(quint64 id, const QString& controllerText, const QString& pcText)
{
    TFormTimeCorr dlg(controllerText, pcText, this);
    // Accepting the dialog answers yes.
    m_console->answerClockCorrection(id, dlg.exec() == QDialog::Accepted);
}

void TFormMain::askImport(quint64 id, int, const QString& text, const QString& title, const QString& dir,
                          const QString& filter)
{
    // The controller gets the chosen path, or an empty string when the box is skipped, the window
    // has closed or there is no file chooser.
    MsgRequest req;
    req.source = "QMessageBox";
    req.text = text;
    req.icon = MsgIcon::None;
    req.buttons = QMessageBox::Yes;
    // Only "Yes" imports: Esc or closing the box skips the import (a single
    // button would otherwise count as the box's escape).
    const int answer = MessageService::run(req, [this, &req] {
        QMessageBox box(QMessageBox::NoIcon, req.title, req.text, QMessageBox::Yes, this);
        box.setTextFormat(Qt::PlainText);
        QAbstractButton* skip = box.addButton(QMessageBox::Cancel);
        skip->hide();
        box.setEscapeButton(skip);
        box.setDefaultButton(QMessageBox::Yes);
        box.exec();
        return box.clickedButton() == box.button(QMessageBox::Yes) ? int(QMessageBox::Yes)
                                                                   : int(QMessageBox::Cancel);
    });
    QString chosen;
    if (answer == QMessageBox::Yes && m_fileChooser && !m_closed)
        chosen = m_fileChooser(title, dir, filter);
    m_console->answerImport(id, chosen);
}


void TFormMain::showQuestion(quint64 id, int kind, const QString& line1, const QString& line2)
{
    // The operator's answer to AskMsg goes back under the question's id.
    m_console->answerQuestion(id, AskMsg(kind, line1, line2));
}


void TFormMain::setBusyCursor(bool busy)
{
    if (busy) {
        // Each busy call pushes one override cursor and each idle call pops one, while any remain:
        // two busy calls then three idle ones give two restores.
        ++m_busyCursors;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_busyCursors > 0) {
        --m_busyCursors;
        QApplication::restoreOverrideCursor();
    }
}

void TFormMain::makeStateButtons(const QStringList& names)
{
    // At most kMaxStateButtons are shown; the rest are hidden.
    const int n = int(std::min<qsizetype>(names.size(), kMaxStateButtons));
    for (int i = 0; i < kMaxStateButtons; ++i) {
        QLabel* b = m_buttons[size_t(i)];
        QLabel* l = m_buttonLabels[size_t(i)];
        if (i >= n) {
            b->hide();
            l->hide();
            continue;
        }
        // Buttons sit 150 px apart from x = 10, so button 3 starts at 310; each name label is
        // centred above its 125-px button, 5 px to the left.
        const int left = i * 150 + 10;
        b->setGeometry(left, 17, 125, 25);
        // Every shown button starts in the normal class.
        setStateButtonClass(i + 1, 0);
        b->setEnabled(true);
        b->show();
        l->setText(names.at(i));
        l->adjustSize();
        l->setGeometry(left + 125 / 2 - l->width() / 2 - 5, 2, l->width(), 15);
        l->show();
    }
    m_stateButtonCountShown = n;
    // The strip is as wide as its buttons: 3 buttons give 2*150 + 10 + 140 = 450 px, and no button
    // gives 150 px.
    Panel4->setFixedWidth(n > 0 ? (n - 1) * 150 + 10 + 140 : 150);
    Panel4->show();
}

void TFormMain::clearStateButtons()
{
    for (int i = 0; i < kMaxStateButtons; ++i) {
        m_buttons[size_t(i)]->hide();
        m_buttonLabels[size_t(i)]->hide();
    }
    m_stateButtonCountShown = 0;
}

QLabel* TFormMain::stateButton(int n) const
{
    // Buttons are numbered from 1; any other number gives null.
    return (n >= 1 && n <= kMaxStateButtons) ? m_buttons[size_t(n - 1)] : nullptr;
}

void TFormMain::setStateButtonClass(int button, int cls)
{
    if (button < 1 || button > kMaxStateButtons)
        return;
    QLabel* b = m_buttons[size_t(button - 1)];
    // The status poll gives every class once a second: a button is restyled
    // only when its class changes.
    const QVariant shown = b->property("flagClass");
    if (shown.isValid() && shown.toInt() == cls)
        return;
    const char* text;
    const char* bg;
    const char* fg;
    switch (cls) {
    case 3: text = "Авария"; bg = "red"; fg = "white"; break;
    case 2: text = "Предупреждение"; bg = "yellow"; fg = "black"; break;
    case 1: text = "Информация"; bg = "blue"; fg = "white"; break;
    case 0: text = "Норма"; bg = "green"; fg = "white"; break;
    // An unknown class leaves the button as it was.
    default: return;
    }
    b->setText(QString::fromUtf8(text));
    b->setProperty("flagClass", cls);
    b->setStyleSheet(QString("QLabel { background-color: %1; color: %2; border: 1px solid gray; }").arg(bg, fg));
}

void TFormMain::setStateButtonsShown(bool shown)
{
    // The visibility is checked relative to the window, so repeated calls from the status poll
    // change nothing while the window is hidden.
    if (Panel4->isVisibleTo(this) != shown)
        Panel4->setVisible(shown);
}

void TFormMain::setModeText(const QString& text, const QString& bg, const QString& fg)
{
    // Given once a second by the status poll: the panel changes only when
    // its text or colours do.
    if (Panel9->text() == text && Panel9->property("bg").toString() == bg && Panel9->property("fg").toString() == fg)
        return;
    Panel9->setText(text);
    Panel9->setProperty("bg", bg);
    Panel9->setProperty("fg", fg);
    Panel9->setStyleSheet(QString("QLabel { background-color: %1; color: %2; }").arg(bg, fg));
}

void TFormMain::setModeShown(bool shown)
{
    if (Panel2->isVisibleTo(this) != shown)
        Panel2->setVisible(shown);
}

void TFormMain::setClockWarning(bool shown)
{
    // Judged at every status poll: nothing changes while the warning stays.
    if (shown && Label2->styleSheet() != QLatin1String("color: blue;"))
        Label2->setStyleSheet("color: blue;");
    if (Panel3->isVisibleTo(this) != shown)
        Panel3->setVisible(shown);
}

void TFormMain::buttonClick(int tag)
{
    runNow([this, tag] {
        // The shown buttons are disabled while the flag window is open, so eventFilter ignores
        // clicks on them.
        for (int i = 0; i < m_stateButtonCountShown; ++i)
            m_buttons[size_t(i)]->setEnabled(false);
        {
            // Tags 0 to 4 take their group letter from kFlagGroupLetters; a higher tag gets no
            // letter and passes its button number instead, so tag 6 is button 7.
            const QChar letter = (tag >= 0 && tag < 5) ? QChar(kFlagGroupLetters[tag]) : QChar();
            TFormSitPrz f(FlagWindowOptions(letter), statusCopy(), flagDistributionFile(), flagLocatorFile(), this);
            if (tag >= 5)
                f.setButtonNumber(tag + 1);
            f.exec();
        }
        for (int i = 0; i < m_stateButtonCountShown; ++i)
            m_buttons[size_t(i)]->setEnabled(true);
    });
}

void TFormMain::Panel3Click()
{
    m_console->clockWarningClicked();
}

bool TFormMain::eventFilter(QObject* o, QEvent* e)
{
    // A left-button release on the clock warning or on an enabled, shown state button is consumed,
    // and its action is posted with singleShot(0) to run after this event's handling has returned.
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        if (o == Panel3 || o == Label2) {
            QTimer::singleShot(0, this, &TFormMain::Panel3Click);
            return true;
        }
        for (int i = 0; i < m_stateButtonCountShown; ++i) {
            if (o == m_buttons[size_t(i)] && m_buttons[size_t(i)]->isEnabled()) {
                QTimer::singleShot(0, this, [this, i] { buttonClick(i); });
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(o, e);
}

} // namespace svc
