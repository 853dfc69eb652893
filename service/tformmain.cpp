#include "tformmain.h"

#include "about.h"
#include "arhcommands.h"
#include "connect.h"
#include "cp1251.h"
#include "firm.h"
#include "inifile.h"
#include "modbusbox.h"
#include "msgservice.h"
#include "question.h"
#include "sitprz.h"
#include "suplfunc.h"
#include "svcoptions.h"
#include "timecorr.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace svc {

namespace {

const char* const kFolders[] = {"CONFIG", "HOURDATA", "DAYDATA", "ALADATA", "AUDDATA",
                                "REPORT", "DB",       "SESSDATA", "TAGSDATA", "INI"};

// Commands that need an identified controller.
const char* const kControllerCommands[] = {"N23", "N2",  "N5",  "N12", "N14", "N16", "N17", "N32", "N36",
                                           "N6",  "N7",  "N10", "N11", "N30", "N34", "N24", "N26"};

// Commands this module builds; every other item stays disabled until a module
// that builds it says so.
const char* const kBuiltHere[] = {"N23", "N1", "N27", "ThreadOff1", "Nconnect", "N37", "Nexit"};

const QString kNotConnected = QStringLiteral(" Связь с контроллером не установлена");
const QString kConnected = QStringLiteral(" Связь с контроллером установлена");

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

uint32_t imageU32(int offset)
{
    const QByteArray b = Image().read(offset, 4);
    if (b.size() < 4)
        return 0;
    return uint32_t(uint8_t(b[0])) | uint32_t(uint8_t(b[1])) << 8 | uint32_t(uint8_t(b[2])) << 16
           | uint32_t(uint8_t(b[3])) << 24;
}

void setImageU32(int offset, uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Image().write(offset, b, 4);
}

int blockOffset(int block) { return RegBlockTable[block].offset; }

bool isControllerCommand(const QString& objectName)
{
    for (const char* n : kControllerCommands)
        if (objectName == QLatin1String(n))
            return true;
    return false;
}

// The three times of block 11 in the data image.
void readVersionTimes(uint32_t times[3])
{
    for (int i = 0; i < 3; ++i)
        times[i] = imageU32(blockOffset(BlockVersion) + 4 * i);
}

} // namespace

// ---------------------------------------------------------------------------
// Creation

TFormMain::TFormMain(QWidget* parent, const QString& programDir) : QMainWindow(parent)
{
    QString dir = programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir;
    dir = QDir::fromNativeSeparators(dir);
    if (!dir.endsWith('/'))
        dir += '/';
    m_programDir = dir;
    buildUi();
    FormCreate();
    new ArchiveCommands(*this);
}

TFormMain::~TFormMain()
{
    FormClose();
}

void TFormMain::buildUi()
{
    setObjectName("FormMain");
    setWindowTitle(QStringLiteral("Программа обслуживания  комплекса одоризации газа "));
    TFormQues::setMainWindow(this);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setAutoFillBackground(true);
    Panel1->setStyleSheet("QFrame#Panel1 { background-color: rgb(211, 211, 211); }");
    setCentralWidget(Panel1);
    auto* v = new QVBoxLayout(Panel1);
    v->setContentsMargins(12, 12, 12, 12);
    v->setSpacing(10);

    auto* top = new QHBoxLayout;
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
    setModePanel(QStringLiteral("НАСТРОЙКА"), "green", "white");
    p2->addWidget(Panel9);
    Panel2->hide();
    top->addWidget(Panel2);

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

    Panel4 = new QFrame(Panel1);
    Panel4->setObjectName("Panel4");
    Panel4->setFrameShape(QFrame::StyledPanel);
    Panel4->setFixedHeight(50);
    Panel4->hide();
    v->addWidget(Panel4, 0, Qt::AlignLeft);

    pnmodem = new QFrame(Panel1);
    pnmodem->setObjectName("pnmodem");
    pnmodem->hide();

    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->hide();
    v->addWidget(Memo1, 1);
    v->addStretch(0);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    const int widths[4] = {118, 255, 360, 50};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(StatusBar1);
        l->setObjectName(QString("StatusBar1Panel%1").arg(i));
        l->setTextFormat(Qt::PlainText);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(widths[i]);
        if (i == 1 || i == 3)
            l->setFixedWidth(widths[i]);
        // Panel 2 takes what the others leave.
        StatusBar1->addWidget(l, i == 2 ? 1 : 0);
        m_panels[size_t(i)] = l;
    }
    setStatusBar(StatusBar1);

    TimerStart = new QTimer(this);
    TimerStart->setObjectName("TimerStart");
    TimerStart->setInterval(100);
    connect(TimerStart, &QTimer::timeout, this, &TFormMain::TimerStartTimer);
    TimerMessage = new QTimer(this);
    TimerMessage->setObjectName("TimerMessage");
    TimerMessage->setInterval(3000);
    connect(TimerMessage, &QTimer::timeout, this, &TFormMain::TimerMessageTimer);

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
    addItem(params, "N2", QStringLiteral("Оперативные параметры настройкм"));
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
    addItem(data, "N5", QStringLiteral("Мгновенные и другие данные"));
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
    about->setShortcut(QKeySequence(Qt::Key_F1));
    about->setShortcutContext(Qt::WindowShortcut);
    addAction(about);
    connect(about, &QAction::triggered, this, &TFormMain::NaboutClick);
    QAction* ex = mb->addAction(QStringLiteral("Выход"));
    ex->setObjectName("Nexit");
    connect(ex, &QAction::triggered, this, &TFormMain::NexitClick);

    m_topMenus = {params, data, reps};
    m_topActions = {params->menuAction(), data->menuAction(), reps->menuAction(), conn, about, ex};
    for (const char* n : kBuiltHere)
        m_available.insert(QString::fromLatin1(n));
    // Until a module says otherwise, the commands of other parts stay disabled.
    for (QAction* a : findChildren<QAction*>())
        if (!a->objectName().isEmpty() && !a->menu() && !m_available.contains(a->objectName()))
            a->setEnabled(false);
}

void TFormMain::FormCreate()
{
    SetDecimalSeparator('.');
    // A new window starts with polling allowed and no command running.
    PollOff.store(0);
    UiBusy.store(0);
    m_link = std::make_unique<modbusbox>(ConsoleLinkOptions());
    QPointer<TFormMain> self(this);
    m_link->logSink = [self](const QString& line) {
        // Called on whichever thread runs the exchange: the pane is written on
        // the GUI thread only.
        if (self)
            QMetaObject::invokeMethod(self.data(), [self, line] {
                if (self)
                    self->appendLog(line);
            }, Qt::QueuedConnection);
    };
    m_link->attemptHook = [] { QCoreApplication::processEvents(); };
    BlockEnvironment().link = m_link.get();
    BlockEnvironment().askRetry = [](const QString& line1, const QString& line2) {
        return AskMsg(7, line1, line2);
    };

    QDir base(m_programDir);
    for (const char* f : kFolders)
        base.mkpath(QString::fromLatin1(f));
    m_arh.load(iniDir() + "rd_arh.ini");
    m_contractHour = m_arh.contractHour();
    m_connect.load(iniDir() + "connect.ini");
    pnmodem->hide();
    for (QAction* a : m_topActions)
        a->setVisible(false);
    TimerStart->start();
}

void TFormMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    m_programYear = QDate::currentDate().year();
}

void TFormMain::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        m_rawCopy = false;   // FormActivate
    QMainWindow::changeEvent(e);
}

// ---------------------------------------------------------------------------
// Close

void TFormMain::closeEvent(QCloseEvent* e)
{
    // A command that runs its exchanges with the window disabled (an archive
    // download lets window messages run between its requests) still uses the
    // link: the window cannot close under it.
    if (!isEnabled() && !m_closed) {
        e->ignore();
        return;
    }
    FormClose();
    QMainWindow::closeEvent(e);
}

void TFormMain::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    WaitCursor wc;
    TimerStart->stop();
    stopStatusThread();
    BlockEnvironment().link = nullptr;
    if (m_link)
        m_link->handle = nullptr;
    if (m_port) {
        CloseComPort(m_port);
        m_port = nullptr;
    }
    m_link.reset();
    Image().clear();
    SaveSettings();
}

void TFormMain::SaveSettings()
{
    m_connect.save(iniDir() + "connect.ini");
    m_arh.save(iniDir() + "rd_arh.ini");
}

void TFormMain::stopStatusThread()
{
    if (!m_thread)
        return;
    TmyThread* t = m_thread;
    m_thread = nullptr;
    // The GUI runs no exchange meanwhile: the abort cuts short the status read
    // the thread may be in (a silent controller would hold it for attempts x
    // reply time-out), so that "Выход" and "Связь" never wait for it.
    if (m_link)
        m_link->abortFlag.store(true);
    t->stopAndJoin();
    if (m_link)
        m_link->abortFlag.store(false);
    delete t;
}

// ---------------------------------------------------------------------------
// Menus and status bar

QAction* TFormMain::menuAction(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

void TFormMain::setCommandAvailable(const QString& objectName, bool available)
{
    if (available)
        m_available.insert(objectName);
    else
        m_available.remove(objectName);
    if (QAction* a = menuAction(objectName))
        a->setEnabled(available && (!isControllerCommand(objectName) || m_identified));
}

void TFormMain::ShowMenus(bool identified)
{
    m_identified = identified;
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
    return (i >= 0 && i < 4) ? m_panels[size_t(i)]->text() : QString();
}

void TFormMain::setStatusPanel(int i, const QString& text)
{
    if (i < 0 || i >= 4)
        return;
    QLabel* l = m_panels[size_t(i)];
    l->setText(text);
    if (i == 0)
        l->setMinimumWidth(std::max(118, l->fontMetrics().horizontalAdvance(text) + 12));
}

void TFormMain::setStatusColour(StatusColour c)
{
    m_statusColour = c;
    const char* css = c == StatusColour::Red ? "color: red;" : c == StatusColour::Green ? "color: green;" : "";
    for (QLabel* l : m_panels)
        l->setStyleSheet(QString::fromLatin1(css));
}

StatusSink TFormMain::statusSink()
{
    QPointer<TFormMain> self(this);
    return [self](int panel, const QString& text) {
        if (!self)
            return;
        self->setStatusPanel(panel, text);
        self->StatusBar1->repaint();
    };
}

bool TFormMain::exchangeLogOn() const
{
    return m_link && m_link->ExchangeLogOn.load();
}

void TFormMain::TimerMessageTimer()
{
    TimerMessage->stop();
    setStatusPanel(2, QString());
}

void TFormMain::appendLog(const QString& line)
{
    if (!Memo1)
        return;
    Memo1->appendPlainText(line);
    QTextDocument* doc = Memo1->document();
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
    if (m_link)
        m_link->ExchangeLogOn.store(on);
    Memo1->setVisible(on);
}

void TFormMain::ThreadOff1Click()
{
    PollOff.store(PollOff.load() == 0 ? 1 : 0);
}

void TFormMain::NconnectClick()
{
    TimerStart->start();
}

void TFormMain::NexitClick()
{
    // Hold the polling, then close: the close stops the status thread and
    // waits for the exchange it may be in.
    PollOff.store(1);
    close();
}

void TFormMain::N27Click()
{
    TFormFirm f(RequisitesOptions(m_programDir), this);
    f.exec();
}

void TFormMain::NaboutClick()
{
    TFormAbout a(AboutBoxOptions(QString::fromLatin1(kProgramVersion), m_programYear), this);
    a.exec();
}

bool TFormMain::readBlock(uint8_t block, int first, int count, bool raw)
{
    BlockRequest req;
    req.block = block;
    req.first = first;
    req.count = uint8_t(count);
    req.copy = raw ? modbusbox::Copy::Raw : modbusbox::Copy::Values;
    return ReadBlock(req, statusSink());
}

void TFormMain::N23Click()
{
    if (!m_link)
        return;
    bool ok;
    {
        WaitCursor wc;
        m_rawCopy = true;
        {
            UiBusyGuard busy;
            ok = readBlock(BlockIdent, 0, 48, true);
        }
        m_rawCopy = false;
        if (!ok)
            return;
        UiBusyGuard busy;
        readBlock(BlockVersion, 0, 3);
    }
    const QByteArray b10 = Image().block(BlockIdent);
    const IdentTexts texts =
        parseIdentTexts(reinterpret_cast<const uint8_t*>(b10.constData()), size_t(b10.size()));
    uint32_t times[3];
    readVersionTimes(times);
    TFormIdent f(texts, times, this);
    f.exec();
}

void TFormMain::setArchiveStateViewer(ArchiveStateViewer v)
{
    m_archiveStateViewer = std::move(v);
    for (const char* n : {"N6", "N7", "N10", "N11", "N30", "N34"})
        setCommandAvailable(QString::fromLatin1(n), bool(m_archiveStateViewer));
}

bool TFormMain::archiveStateCommand(int block, int kind)
{
    if (!m_link)
        return false;
    bool ok;
    {
        WaitCursor wc;
        UiBusyGuard busy;
        ok = readBlock(uint8_t(block), 0, 7);
    }
    if (!ok)
        return false;   // the retry question has been answered already
    if (m_archiveStateViewer)
        m_archiveStateViewer(kind, Image().read(blockOffset(block), 14));
    return true;
}

// ---------------------------------------------------------------------------
// Start sequence

void TFormMain::TimerStartTimer()
{
    // 1. At most one status thread: a repeated start stops the running one.
    stopStatusThread();
    // 2.
    m_stateButtonCount = 0;
    TimerStart->stop();
    for (QAction* a : m_topActions)
        a->setVisible(false);
    m_identified = false;
    if (!m_link)
        return;
    // 3.
    setStatusPanel(0, TFormConnect::portText(m_connect));
    setStatusPanel(1, QString());
    // 4.
    bool connected;
    {
        TFormConnect dlg(m_connect, m_link.get(), m_port, [this](const QString& t) { setStatusPanel(0, t); }, this);
        dlg.exec();
        connected = dlg.ConnectOk();
    }
    if (m_closed)
        return;
    if (!connected) {
        startFailed();
        return;
    }
    // 5. Let the line settle after opening.
    QThread::msleep(300);
    // 6.
    bool ok;
    {
        WaitCursor wc;
        m_rawCopy = true;
        ok = readBlock(BlockIdent, 0, 48, true);
        m_rawCopy = false;
        if (ok)
            ok = readBlock(BlockVersion, 0, 3);
    }
    if (m_closed)
        return;
    if (!ok) {
        startFailed();
        return;
    }
    // 7.
    {
        std::lock_guard<std::mutex> lock(Image().mutex());
        uint8_t* b10 = Image().blockData(BlockIdent);
        m_ident = parseIdentTexts(b10, 192);
        writeSerialField(b10, m_ident.serialText);
    }
    readVersionTimes(m_versionTimes);
    setStatusColour(StatusColour::Green);
    setStatusPanel(1, kConnected);
    // 8.
    QString line = identLine(m_ident, m_versionTimes[0]);
    // 9. Controller texts name tables and files only in their safe form; the
    // table suffix is made of the serial text and the program name alone (no
    // suffix: no archive is stored, see the archive commands).
    m_tableSuffix = m_ident.tableSuffix();
    const bool usable = m_ident.usableForFiles();
    emit controllerIdentified();
    // 10.-11.
    m_flagLocatorFile.clear();
    m_paramLocatorFile.clear();
    m_flagDistributionFile.clear();
    m_distributionFound = false;
    if (usable) {
        const QDateTime now = QDateTime::currentDateTime();
        const FlagFileSearch found = findFlagFiles(iniDir(), m_ident.fileSerial(), m_ident.fileBuild());
        m_flagLocatorFile = found.path[0];
        m_paramLocatorFile = found.path[1];
        m_flagDistributionFile = found.path[2];
        m_distributionFound = found.found(FlagFileKind::Distribution);
        for (int k = 0; k < 3 && !m_closed; ++k) {
            if (found.path[k].isEmpty())
                importMissing(k, importedFlagFileName(FlagFileKind(k), m_ident.fileSerial(),
                                                           m_ident.fileProgram(), m_ident.fileBuild(), now));
        }
    } else {
        MsgKind = 1;
        ShowMsg(QStringLiteral("Идентификационные данные контроллера"),
                     QStringLiteral("непригодны для имени файла"));
    }
    if (m_closed)
        return;
    // 12.
    if (m_distributionFound)
        makeStateButtons();
    else
        for (int i = 0; i < kMaxStateButtons; ++i) {
            m_buttons[size_t(i)]->hide();
            m_buttonLabels[size_t(i)]->hide();
        }
    // 13.
    bool modeOk;
    {
        WaitCursor wc;
        modeOk = readBlock(BlockMode, 0, 5);
    }
    if (m_closed)
        return;
    if (modeOk) {
        const int mo = blockOffset(BlockMode);
        if (imageU32(mo + 4) == 0)
            setModePanel(QStringLiteral("Автомат"), "green", "white");
        Panel2->show();
        line += imageU32(mo + 16) != 0 ? QStringLiteral(" / Подогрев вкл.") : QStringLiteral(" / Подогрев выкл.");
    }
    setStatusPanel(2, line);
    // 14.
    bool statusOk;
    {
        WaitCursor wc;
        statusOk = readBlock(BlockStatus, 0, 9);
    }
    if (m_closed)
        return;
    if (!statusOk) {
        ShowMenus(false);
        return;
    }
    // The block reads clear panels 1 and 2 when they succeed: the link state
    // and the identification line stay on show until the first status message.
    setStatusPanel(1, kConnected);
    setStatusPanel(2, line);
    copyStatusFromImage();
    CheckClock();
    if (m_closed)
        return;
    if (m_distributionFound) {
        ShowStatusButtons();
        Panel4->show();
    }
    ShowMenus(true);
    startStatusThread();
}

void TFormMain::startFailed()
{
    setStatusColour(StatusColour::Red);
    setStatusPanel(1, kNotConnected);
    ShowMenus(false);
}

void TFormMain::startStatusThread()
{
    stopStatusThread();
    auto* t = new TmyThread(m_link.get());
    // A message still queued from a thread that has been replaced would read
    // the new thread's buffer before its first poll: only the running
    // thread's messages count.
    const quint64 generation = ++m_threadGeneration;
    connect(t, &TmyThread::statusMessage, this, [this, generation](int wparam) {
        if (generation == m_threadGeneration && m_thread)
            StatusMessage(wparam);
    }, Qt::QueuedConnection);
    m_thread = t;
    t->start(QThread::LowPriority);
}

void TFormMain::copyStatusFromImage()
{
    const int so = blockOffset(BlockStatus);
    for (int i = 0; i < 9; ++i)
        m_statusCopy[size_t(i)] = imageU32(so + 4 * i);
}

void TFormMain::importMissing(int kind, const QString& importedName)
{
    static const char* const missing[3] = {"Отсутствует файл локаторов признаков ",
                                           "Отсутствует файл локаторов параметров ",
                                           "Отсутствует файл распределения признаков "};
    static const char* const titles[3] = {"Выберите файл локаторов признаков", "Выберите файл локаторов параметров",
                                          "Выберите ini-файл распределения признаков"};
    static const char* const filters[3] = {"Локаторы признаков (Lokatoryi_priznakov*.ini)",
                                           "Локаторы параметров (Lokatoryi_parametrov*.ini)",
                                           " Распределение признаков (Raspredelenie_priznakov*.ini)"};
    MsgRequest req;
    req.source = "QMessageBox";
    req.text = QString::fromUtf8(missing[kind]);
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
    if (answer != QMessageBox::Yes) {
        if (kind == 2)
            Panel4->hide();
        return;
    }
    QString filter = QString::fromUtf8(filters[kind]);
    filter += QStringLiteral(";;Все файлы (*)");
    const QString chosen = m_fileChooser ? m_fileChooser(QString::fromUtf8(titles[kind]), iniDir(), filter)
                                         : QString();
    if (chosen.isEmpty()) {
        if (kind == 2)
            Panel4->hide();
        return;
    }
    const QString target = iniDir() + importedName;
    auto report = [this](bool ok, const QString& target, int error) {
        MsgKind = 6;
        if (ok)
            ShowMsg(QStringLiteral("Файл успешно скопирован "), QDir::toNativeSeparators(target));
        else
            ShowMsg(QStringLiteral("Не удалось скопировать Файл "), QString("Copy error %1").arg(error));
    };
    auto copyTo = [](const QString& from, const QString& to, int* error) {
        if (QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath()) {
            *error = 0;
            return true;
        }
        QFile::remove(to);
        QFile src(from);
        const bool ok = src.copy(to);
        *error = ok ? 0 : int(src.error());
        return ok;
    };
    int error = 0;
    if (kind == 0) {
        m_flagLocatorFile = target;
        bool ok;
        if (QFileInfo(chosen).fileName().contains(QStringLiteral(".ini"), Qt::CaseInsensitive)) {
            ok = copyTo(chosen, target, &error);
        } else {
            ok = convertFlagLocatorSource(chosen, target);
            error = ok ? 0 : 1;
        }
        report(ok, target, error);
    } else if (kind == 1) {
        m_paramLocatorFile = chosen;
        report(copyTo(chosen, target, &error), target, error);
    } else {
        m_flagDistributionFile = chosen;
        m_distributionFound = true;
        const bool ok = copyTo(chosen, target, &error);
        if (!ok)
            Panel4->hide();
        report(ok, target, error);
    }
}

void TFormMain::makeStateButtons()
{
    const FlagDistribution d = readFlagDistribution(m_flagDistributionFile);
    const int n = int(d.buttonNames.size());
    for (int i = 0; i < kMaxStateButtons; ++i) {
        QLabel* b = m_buttons[size_t(i)];
        QLabel* l = m_buttonLabels[size_t(i)];
        if (i >= n) {
            b->hide();
            l->hide();
            continue;
        }
        const int left = i * 150 + 10;
        b->setGeometry(left, 17, 125, 25);
        setButtonClass(b, 0);
        b->setEnabled(true);
        b->show();
        l->setText(d.buttonNames.at(i));
        l->adjustSize();
        l->setGeometry(left + 125 / 2 - l->width() / 2 - 5, 2, l->width(), 15);
        l->show();
    }
    m_stateButtonCount = n;
    Panel4->setFixedWidth(n > 0 ? (n - 1) * 150 + 10 + 140 : 150);
    Panel4->show();
    m_workLevelShown = d.workLevelShown;
    m_storageLevelShown = d.storageLevelShown;
    m_storagePressureShown = d.storagePressureShown;
    m_normUnitText = d.normUnitText;
}

QLabel* TFormMain::stateButton(int n) const
{
    return (n >= 1 && n <= kMaxStateButtons) ? m_buttons[size_t(n - 1)] : nullptr;
}

void TFormMain::setButtonClass(QLabel* b, int cls)
{
    const char* text;
    const char* bg;
    const char* fg;
    switch (cls) {
    case 3: text = "Авария"; bg = "red"; fg = "white"; break;
    case 2: text = "Предупреждение"; bg = "yellow"; fg = "black"; break;
    case 1: text = "Информация"; bg = "blue"; fg = "white"; break;
    case 0: text = "Норма"; bg = "green"; fg = "white"; break;
    default: return;
    }
    b->setText(QString::fromUtf8(text));
    b->setProperty("flagClass", cls);
    b->setStyleSheet(QString("QLabel { background-color: %1; color: %2; border: 1px solid gray; }").arg(bg, fg));
}

void TFormMain::setModePanel(const QString& text, const QString& bg, const QString& fg)
{
    Panel9->setText(text);
    Panel9->setProperty("bg", bg);
    Panel9->setStyleSheet(QString("QLabel { background-color: %1; color: %2; }").arg(bg, fg));
}

void TFormMain::ShowStatusButtons()
{
    IniFile dist(m_flagDistributionFile);
    for (int i = 1; i <= m_stateButtonCount; ++i) {
        const int cls = buttonClass(dist, i, m_statusCopy);
        if (i == 1) {
            // Operating mode from group C (word 8), once per display.
            const uint32_t c = m_statusCopy[8];
            if (c == 0) {
                setModePanel(QStringLiteral("Работа АВТОМАТ"), "green", "white");
            } else {
                if (c & (1u << 4))
                    setModePanel(QStringLiteral("ОБСЛУЖИВАНИЕ"), "blue", "white");
                if ((c & (1u << 5)) && !(c & (1u << 4)))
                    setModePanel(QStringLiteral("Работа ПОЛУАВТОМАТ"), "yellow", "black");
                if (c & (1u << 6))
                    setModePanel(QStringLiteral("КАПЕЛЬНИЦА"), "yellow", "black");
            }
        }
        setButtonClass(m_buttons[size_t(i - 1)], cls);
    }
}

void TFormMain::StatusMessage(int wparam)
{
    if (m_closed)
        return;
    const int64_t pc = pcStandardSeconds();
    if (m_thread) {
        if (wparam != 0) {
            setStatusPanel(1, QString());
            setStatusPanel(2, QStringLiteral("НЕТ СВЯЗИ"));
        } else {
            m_statusCopy = m_thread->statusBuffer();
            if (m_distributionFound)
                ShowStatusButtons();
            setStatusPanel(2, QStringLiteral("Есть связь"));
        }
        Panel3->setVisible(clockNeedsCorrection(pc, int64_t(m_statusCopy[6])));
    }
    if (m_distributionFound)
        Panel4->show();
    emit statusUpdated(wparam);
}

void TFormMain::buttonClick(int tag)
{
    for (int i = 0; i < m_stateButtonCount; ++i)
        m_buttons[size_t(i)]->setEnabled(false);
    {
        const QChar letter = (tag >= 0 && tag < 5) ? QChar(kFlagGroupLetters[tag]) : QChar();
        TFormSitPrz f(FlagWindowOptions(letter), m_statusCopy, m_flagDistributionFile, m_flagLocatorFile, this);
        if (tag >= 5)
            f.setButtonNumber(tag + 1);
        f.exec();
    }
    for (int i = 0; i < m_stateButtonCount; ++i)
        m_buttons[size_t(i)]->setEnabled(true);
}

// ---------------------------------------------------------------------------
// Clock

void TFormMain::CheckClock()
{
    copyStatusFromImage();
    const uint32_t clock = m_statusCopy[6];
    const QString ctlText = controllerClockText(clock);
    const QString pcText = pcClockText();
    if (!clockNeedsCorrection(pcStandardSeconds(), int64_t(clock)))
        return;
    int result;
    {
        TFormTimeCorr dlg(ctlText, pcText, this);
        result = dlg.exec();
    }
    if (result != QDialog::Accepted) {
        Panel3->hide();
        return;
    }
    while (!m_closed) {
        setImageU32(blockOffset(BlockClock), uint32_t(pcStandardSeconds()));
        bool ok;
        {
            WaitCursor wc;
            ok = WriteBlock(BlockClock, 0, 1, statusSink());
        }
        if (ok) {
            Panel3->hide();
            // The status words in hand carry the corrected clock from now on.
            m_statusCopy[6] = imageU32(blockOffset(BlockClock));
            return;
        }
        MsgKind = 7;
        ShowMsg(QString("Не выполнена запись в контроллер %1.").arg(m_link ? m_link->slaveAddress : 0),
                     QStringLiteral("\"  \"."));
        if (!AnswerYes) {
            Label2->setStyleSheet("color: blue;");
            Panel3->show();
            return;
        }
    }
}

void TFormMain::Panel3Click()
{
    UiBusyGuard busy;
    if (readBlock(BlockStatus, 0, 9))
        CheckClock();
}

bool TFormMain::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        if (o == Panel3 || o == Label2) {
            QTimer::singleShot(0, this, &TFormMain::Panel3Click);
            return true;
        }
        for (int i = 0; i < m_stateButtonCount; ++i) {
            if (o == m_buttons[size_t(i)] && m_buttons[size_t(i)]->isEnabled()) {
                QTimer::singleShot(0, this, [this, i] { buttonClick(i); });
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(o, e);
}

} // namespace svc
