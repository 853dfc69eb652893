#include "tformmainld.h"

#include "about.h"
#include "cp1251.h"
#include "dtfun.h"
#include "firm.h"
#include "inifile.h"
#include "ldoptions.h"
#include "ldtables.h"
#include "modbusbox.h"
#include "msgservice.h"
#include "sitprz.h"
#include "suplfunc.h"
#include "tformgosno.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QStatusBar>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <QTimeZone>
#include <QVBoxLayout>
#include <cmath>
#include <map>

namespace ld {

namespace {

const QColor kRed(255, 5, 5);
const QColor kYellow(255, 255, 0);
const QColor kGreen(5, 255, 5);
const QColor kBrightGreen(0, 255, 0);
const QColor kSilver(192, 192, 192);

// A number typed by the operator ("," or "." as the decimal separator).
std::optional<double> parseNumber(const QString& text)
{
    QString s = text.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString nowText() { return DateTimeToText(QDateTime::currentDateTime()); }

// Local wall time, stored as it is shown.
QDateTime localNow()
{
    const QDateTime n = QDateTime::currentDateTime();
    return QDateTime(n.date(), QTime(n.time().hour(), n.time().minute(), n.time().second()), Qt::UTC);
}

// Characters that cannot stand in a file name become "_".
QString safeFilePart(const QString& s)
{
    QString out;
    for (QChar c : s) {
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            out += QLatin1Char('_');
        else
            out += c;
    }
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        out = QStringLiteral("_");
    return out;
}

// Clickable state panel.
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;
protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLabel::mouseReleaseEvent(e);
        if (onClick && e->button() == Qt::LeftButton)
            onClick();
    }
};

} // namespace

struct TFormMain::SeverityCache {
    QString path;
    QDateTime modified;
    std::map<QString, int> classes;   // flag key -> largest class over Button1..3
};

TFormMain::TFormMain(QWidget* parent) : TFormMain(Options{}, parent) {}

TFormMain::TFormMain(const Options& options, QWidget* parent)
    : QMainWindow(parent), m_opt(options)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("TANKO (The TAN KOm)"));
    FormCreate();
}

TFormMain::~TFormMain()
{
    for (int p = 1; p <= 2; ++p)
        stopPost(p);
    for (int p = 1; p <= 2; ++p) {
        delete post(p).worker;
        post(p).worker = nullptr;
    }
    if (!m_dbFile.isEmpty())
        closeThreadDb(m_dbFile);
}

// ---- window ----------------------------------------------------------------

void TFormMain::FormCreate()
{
    for (int p = 1; p <= 2; ++p) {
        post(p).link = std::make_unique<modbusbox>(PostLinkOptions());
        m_sevCache[size_t(p - 1)] = std::make_shared<SeverityCache>();
    }
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    for (int p = 1; p <= 2; ++p)
        buildPost(p, central);
    row->addWidget(ui(1).box);
    row->addWidget(ui(2).box);
    setCentralWidget(central);

    statBar = new QStatusBar(this);
    statBar->setObjectName(QStringLiteral("statBar"));
    for (int i = 0; i < 4; ++i) {
        m_panels[size_t(i)] = new QLabel(statBar);
        m_panels[size_t(i)]->setObjectName(QStringLiteral("statBarPanel%1").arg(i));
        m_panels[size_t(i)]->setTextFormat(Qt::PlainText);
        m_panels[size_t(i)]->setMinimumWidth(i % 2 == 0 ? 140 : 240);
        statBar->addWidget(m_panels[size_t(i)], i % 2 == 0 ? 0 : 1);
    }
    setStatusBar(statBar);

    // Service menu: hidden items reached by their keys.
    auto* menu = menuBar()->addMenu(QStringLiteral("Сервис"));
    menuBar()->setVisible(false);
    auto* nAbout = new QAction(QStringLiteral("О программе"), this);
    nAbout->setObjectName(QStringLiteral("nAbout"));
    nAbout->setShortcut(Qt::Key_F1);
    connect(nAbout, &QAction::triggered, this, [this] {
        MsgRequest req;
        req.source = QStringLiteral("TFormAbout");
        MessageService::run(req, [this] {
            TFormAbout dlg(AboutBoxOptions(), this);
            return dlg.exec();
        });
    });
    auto* nConfig = new QAction(QStringLiteral("Конфигурация"), this);
    nConfig->setObjectName(QStringLiteral("nConfig"));
    nConfig->setShortcut(Qt::Key_Escape);
    nConfig->setEnabled(false);          // the link dialog is not part of this build
    auto* n1 = new QAction(QStringLiteral("Реквизиты"), this);
    n1->setObjectName(QStringLiteral("N1"));
    n1->setShortcut(Qt::Key_F2);
    connect(n1, &QAction::triggered, this, [this] {
        ReadReportTitles(m_iniFile, m_reportTitle1, m_reportTitle2);
        TFormFirm dlg(RequisitesOptions(), this);
        dlg.setFields(m_reportTitle1, m_reportTitle2);
        MsgRequest req;
        req.source = QStringLiteral("TFormFirm");
        req.title = QStringLiteral("Реквизиты");
        const int r = MessageService::run(req, [&] { return dlg.exec(); });
        if (r == QDialog::Accepted) {
            m_reportTitle1 = dlg.objectField();
            m_reportTitle2 = dlg.organisationField();
            WriteReportTitles(m_iniFile, m_reportTitle1, m_reportTitle2);
        }
    });
    for (QAction* a : {nAbout, nConfig, n1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        menu->addAction(a);
        addAction(a);
    }
    resize(1000, 700);
    m_lastClientHeight = height();
}

void TFormMain::buildPost(int p, QWidget* parent)
{
    PostUi& u = ui(p);
    const QString n = QString::number(p);
    auto name = [&](QObject* o, const char* base) { o->setObjectName(QLatin1String(base) + n); };
    u.box = new QGroupBox(parent);
    name(u.box, "gbxPost");
    auto* g = new QGridLayout(u.box);
    int r = 0;
    u.lblNaliv = new QLabel(ld::PostSettings::defaults(p).title, u.box);
    name(u.lblNaliv, "lblNaliv");
    u.lblNaliv->setTextFormat(Qt::PlainText);
    u.lblNaliv->setAlignment(Qt::AlignCenter);
    QFont f = u.lblNaliv->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    u.lblNaliv->setFont(f);
    g->addWidget(u.lblNaliv, r++, 0, 1, 3);

    auto* sost = new ClickLabel(u.box);
    sost->onClick = [this, p] { btSostClick(p); };
    u.pSost = sost;
    name(u.pSost, "pSost");
    u.pSost->setTextFormat(Qt::PlainText);
    u.pSost->setAlignment(Qt::AlignCenter);
    u.pSost->setMinimumHeight(36);
    u.pSost->setFont(f);
    g->addWidget(u.pSost, r, 0, 1, 2);
    u.btSost = new QPushButton(QStringLiteral("Признаки"), u.box);
    name(u.btSost, "btSost");
    connect(u.btSost, &QPushButton::clicked, this, [this, p] { btSostClick(p); });
    g->addWidget(u.btSost, r++, 2);

    auto lamp = [&](QLabel*& l, const char* base, const QString& text) {
        l = new QLabel(text, u.box);
        name(l, base);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::Panel);
        l->setMinimumHeight(26);
        setLamp(l, kSilver);
    };
    lamp(u.pRegim, "pRegim", QStringLiteral("Полуавтомат"));
    lamp(u.pOdor, "pOdor", QStringLiteral("Одоризация"));
    lamp(u.pCW, "pCW", QStringLiteral("Внешняя готовность"));
    g->addWidget(u.pRegim, r, 0);
    g->addWidget(u.pOdor, r, 1);
    g->addWidget(u.pCW, r++, 2);

    auto* norm = new QGroupBox(QStringLiteral("  СТЕПЕНЬ (г/м3)  "), u.box);
    name(norm, "gbxNorma");
    auto* nl = new QHBoxLayout(norm);
    u.eNorma = new QLineEdit(norm);
    name(u.eNorma, "eNorma");
    u.eNorma->setEnabled(false);
    u.btStepOd_Write = new QPushButton(QStringLiteral("Записать"), norm);
    name(u.btStepOd_Write, "btStepOd_Write");
    u.btStepOd_Write->setEnabled(false);
    nl->addWidget(u.eNorma);
    nl->addWidget(u.btStepOd_Write);
    g->addWidget(norm, r++, 0, 1, 3);
    connect(u.eNorma, &QLineEdit::textChanged, this, [this, p] { eNormaChange(p); });
    connect(u.eNorma, &QLineEdit::returnPressed, this, [this, p] { eNormaReturn(p); });
    connect(u.btStepOd_Write, &QPushButton::clicked, this, [this, p] { btStepOd_WriteClick(p); });

    auto edit = [&](QLineEdit*& e, const char* base, const QString& label, bool readOnly) {
        auto* l = new QLabel(label, u.box);
        e = new QLineEdit(u.box);
        name(e, base);
        e->setReadOnly(readOnly);
        g->addWidget(l, r, 0);
        g->addWidget(e, r++, 1, 1, 2);
    };
    edit(u.eGosNumber, "eGosNumber", QStringLiteral("Госномер"), false);
    u.eGosNumber->setMaxLength(63);
    u.eGosNumber->setEnabled(false);
    u.btRec = new QPushButton(QStringLiteral("Начать сессию"), u.box);
    name(u.btRec, "btRec");
    u.btRec->setEnabled(false);
    u.btStop = new QPushButton(QStringLiteral("Завершить сессию"), u.box);
    name(u.btStop, "btStop");
    u.btStop->setEnabled(false);
    g->addWidget(u.btRec, r, 0, 1, 2);
    g->addWidget(u.btStop, r++, 2);
    connect(u.btRec, &QPushButton::clicked, this, [this, p] { btRecClick(p); });
    connect(u.btStop, &QPushButton::clicked, this, [this, p] { btStopClick(p); });
    edit(u.eMassa, "eMassa", QStringLiteral("Масса СУГ (т)"), false);
    edit(u.eOdorantMassa, "eOdorantMassa", QStringLiteral("Масса одоранта (г)"), true);
    edit(u.eOdorantConc, "eOdorantConc", QStringLiteral("Концентрация (г/т)"), true);

    u.btReport = new QPushButton(QStringLiteral("ОТЧЕТЫ"), u.box);
    name(u.btReport, "btReport");
    u.btReport->setEnabled(false);        // the session browser is not part of this build
    g->addWidget(u.btReport, r++, 0, 1, 3);

    u.memo = new QPlainTextEdit(u.box);
    u.memo->setObjectName(QStringLiteral("Memo") + n);
    u.memo->setReadOnly(true);
    g->addWidget(u.memo, r++, 0, 1, 3);
    g->setRowStretch(r - 1, 1);

    u.tmrStart = new QTimer(this);
    name(u.tmrStart, "tmrStart");
    u.tmrStart->setInterval(1000);
    connect(u.tmrStart, &QTimer::timeout, this, [this, p] { tmrStartTimer(p); });

    setState(p, QStringLiteral("Нет связи"), kRed, Qt::white);
}

void TFormMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!m_startedUp)
        QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TFormMain::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    m_lastClientHeight = height();   // the layouts let logs and status bar follow
}

void TFormMain::FormActivate()
{
    if (m_startedUp)
        return;
    m_startedUp = true;
    m_baseDir = m_opt.baseDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_opt.baseDir;
    QDir base(m_baseDir);
    m_dbDir = base.filePath(QStringLiteral("DB"));
    QDir().mkdir(m_dbDir);
    m_dbFile = ld::databaseFile(m_dbDir);
    m_iniDir = base.filePath(QStringLiteral("INI"));
    QDir().mkdir(m_iniDir);
    QString prog = m_opt.programName;
    if (prog.isEmpty())
        prog = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (prog.isEmpty())
        prog = QStringLiteral("LoadDesk");
    m_iniFile = QDir(m_iniDir).filePath(prog + QStringLiteral(".ini"));

    QString error;
    const bool ok = LoadPostSettings(m_iniFile, m_left, m_right, &error);
    ui(1).lblNaliv->setText(m_left.title);
    ui(2).lblNaliv->setText(m_right.title);
    if (!ok) {
        // The file is kept as it is (closing does not overwrite it), so that
        // the operator can correct the one bad value.
        m_iniUnreadable = true;
        MsgRequest req;
        req.source = QStringLiteral("QMessageBox");
        req.title = QStringLiteral("LoadDesk");
        req.text = error;
        req.lines << QStringLiteral("Посты не подключаются. Исправьте файл настроек и запустите программу снова.");
        req.icon = MsgIcon::Error;
        MessageService::ask(this, req);
        return;                                  // the start timers stay off
    }
    QString dbError;
    if (!databaseWritable(m_dbFile, &dbError)) {
        // The posts still connect and show their state; a session cannot be
        // started until the database can be written (nothing would be booked).
        MsgRequest req;
        req.source = QStringLiteral("QMessageBox");
        req.title = QStringLiteral("LoadDesk");
        req.text = QStringLiteral("База данных %1 недоступна").arg(QDir::toNativeSeparators(m_dbFile));
        req.lines << dbError.trimmed()
                  << QStringLiteral("Сессии и наливы не могут быть записаны; начать сессию нельзя.");
        req.icon = MsgIcon::Error;
        MessageService::ask(this, req);
    }
    for (int p = 1; p <= 2; ++p) {
        post(p).linkLost = true;
        ui(p).tmrStart->start();
    }
}

void TFormMain::SaveIni()
{
    if (m_iniFile.isEmpty() || m_iniUnreadable)
        return;
    SavePostSettings(m_iniFile, m_left, m_right);
}

void TFormMain::stopPost(int p)
{
    PostState& s = post(p);
    if (s.worker) {
        s.worker->requestStop();
        // An exchange ends at its next check of the abort flag: about one reply
        // time-out plus the pause.
        s.worker->stopAndJoin(ULONG_MAX);
    }
    if (s.link) {
        s.link->ClosePort();
        s.link->abortFlag = false;
    }
    s.portOpen = false;
}

void TFormMain::closeEvent(QCloseEvent* e)
{
    if (!m_closing) {
        m_closing = true;
        SaveIni();
        for (int p = 1; p <= 2; ++p) {
            ui(p).tmrStart->stop();
            if (post(p).worker)
                post(p).worker->requestStop();     // both stop at once
        }
        for (int p = 1; p <= 2; ++p)
            stopPost(p);
    }
    QMainWindow::closeEvent(e);
}

// ---- helpers ---------------------------------------------------------------

QSqlDatabase TFormMain::db()
{
    return threadDb(m_dbFile);
}

void TFormMain::processEvents()
{
    QCoreApplication::processEvents();
}

void TFormMain::setState(int p, const QString& text, const QColor& bg, const QColor& fg)
{
    QLabel* l = ui(p).pSost;
    l->setText(text);
    l->setStyleSheet(QStringLiteral("background-color: %1; color: %2;").arg(bg.name(), fg.name()));
    l->setProperty("bgColor", bg);
}

void TFormMain::setLamp(QLabel* lamp, const QColor& bg)
{
    lamp->setStyleSheet(QStringLiteral("background-color: %1; color: black;").arg(bg.name()));
    lamp->setProperty("bgColor", bg);
}

void TFormMain::setPanel(int panel, const QString& text)
{
    if (panel >= 0 && panel < 4)
        m_panels[size_t(panel)]->setText(text);
}

void TFormMain::setMessage(int p, const QString& text)
{
    setPanel(p == 1 ? 1 : 3, text);
}

QString TFormMain::statusPanelText(int panel) const
{
    return panel >= 0 && panel < 4 ? m_panels[size_t(panel)]->text() : QString();
}

void TFormMain::LogPost(int p, const QString& text)
{
    QPlainTextEdit* m = ui(p).memo;
    QTextDocument* d = m->document();
    if (d->blockCount() > 100) {
        QTextCursor c(d->firstBlock());
        c.select(QTextCursor::BlockUnderCursor);
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    m->appendPlainText(nowText() + QLatin1Char(' ') + text);
}

void TFormMain::logDbError(int p, const QString& error)
{
    LogPost(p, QStringLiteral("Ошибка базы данных: %1").arg(error.trimmed()));
}

void TFormMain::appendNumberedRow(int p, int kind, PostRow row)
{
    QSqlDatabase d = db();
    QString err;
    if (ensureTable(d, kind, &err)) {
        row.index = nextIndex(d, kind);      // one more than the last row's, 0 when empty
        if (appendRow(d, kind, row, &err) >= 0)
            return;
    }
    logDbError(p, err);
}

QStringList TFormMain::logLines(int p) const
{
    return m_ui[size_t(p - 1)].memo->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString TFormMain::failureText(int p, int command) const
{
    switch (command) {
    case CmdIdent: return QStringLiteral("Не удалось произвести идентификацию контроллера");
    case CmdReadRate: return QStringLiteral("Не удалось прочитать степень одоризации");
    case CmdReadFlow: return QStringLiteral("Режим ПОЛУАВТОМАТ. Не удалось прочитать расход");
    case CmdStart: return QStringLiteral("Не удалось начать одоризацию");
    case CmdReadRun: return QStringLiteral("Не удалось прочитать данные из контроллера");
    case CmdWriteRate: return QStringLiteral("Не удалось записать степень одоризации");
    case CmdStop: return QStringLiteral("Не удалось остановить одоризацию");
    case CmdReadDiag: return QStringLiteral("Не удалось прочитать диагностику");
    case CmdWriteTag:
        return p == 1 ? QStringLiteral("Не удалось записать данные в архив тегов")
                      : QStringLiteral("Не удалось записать госномер");
    case CmdReadTag:
        return p == 1 ? QStringLiteral("Не удалось прочитать данные из архива тегов")
                      : QStringLiteral("Не удалось прочитать госномер");
    }
    return QStringLiteral("Не удалось прочитать состояние контроллера");
}

void TFormMain::queue(int p, uint8_t command, const CommandData& data)
{
    PostState& s = post(p);
    if (!s.worker)
        return;
    if (s.handlingSeq)
        s.worker->queueFollowUp(*s.handlingSeq, command, data);
    else
        s.worker->queueCommand(command, data);
}

void TFormMain::clearPending(int p)
{
    PostState& s = post(p);
    if (s.worker && s.handlingSeq)
        s.worker->clearPending(*s.handlingSeq);
}

// ---- connecting --------------------------------------------------------------

void TFormMain::tmrStartTimer(int p)
{
    PostUi& u = ui(p);
    PostState& s = post(p);
    u.tmrStart->stop();
    if (m_closing)
        return;
    if (s.worker) {
        stopPost(p);                          // the old worker lets go of the link first
        // Its last report may still wait in the event queue: it is freed after that.
        s.worker->deleteLater();
        s.worker = nullptr;
    }
    s.connectionFailure = 0;
    Connect(p, postSettings(p).slaveAddress);
    if (s.connectionFailure != 0) {
        u.tmrStart->start();
        return;
    }
    s.worker = new TmyThread(p, p == 1 ? 1124 : 1125);
    s.worker->setLink(s.link.get());
    s.worker->setImage(&s.image);
    s.worker->setDatabaseFile(m_dbFile);
    connect(s.worker, &TmyThread::reported, this, [this, p](int result) { PostMessage(p, result); },
            Qt::QueuedConnection);
    s.worker->queueCommand(CmdIdent);
    LogPost(p, QStringLiteral("Идентификация контроллера"));
    s.worker->start(QThread::LowPriority);
}

bool TFormMain::Connect(int p, int address)
{
    PostState& s = post(p);
    const PostSettings& ps = postSettings(p);
    if (s.portOpen) {                     // a port left from an earlier connection
        s.link->ClosePort();
        s.portOpen = false;
    }
    if (address <= 0 || address > 247) {
        s.connectionFailure = 2;
        s.linkLost = true;
        setState(p, QStringLiteral("Нет связи"), kRed, Qt::white);
        setMessage(p, QStringLiteral("Адрес вне допустимого диапазона"));
        return false;
    }
    ComHandle h = OpenComPort(int(ps.port), int(ps.baud), 8, 0, 0, 64000, 64000, 1, 0);
    if (!h) {
        s.connectionFailure = 1;
        s.linkLost = true;
        setMessage(p, QStringLiteral("Коммуникационный порт СОМ%1 недоступен").arg(ps.port));
        setState(p, QStringLiteral("Нет связи"), kRed, Qt::white);
        return false;
    }
    modbusbox& l = *s.link;
    l.portNumber = int(ps.port);
    l.reopen = false;
    l.openTimeout = 1000;
    l.dataBits = 8;
    l.parity = 0;
    l.stopBits = 0;
    l.handle = h;
    l.slaveAddress = uint8_t(address);
    l.baud = ps.baud;
    l.pause = int32_t(ps.pause);
    l.byteTimeout = ps.byteTimeout;
    l.replyTimeout = m_opt.replyTimeoutMs > 0 ? uint32_t(m_opt.replyTimeoutMs) : ps.replyTimeout * 1000;
    l.retries = ps.retries;
    l.abortFlag = false;
    s.portOpen = true;
    setPanel(p == 1 ? 0 : 2, QStringLiteral(" COM%1,   %2 Бод").arg(ps.port).arg(ps.baud));
    return true;
}

// ---- reports -----------------------------------------------------------------

void TFormMain::PostMessage(int p, int result)
{
    PostState& s = post(p);
    TmyThread* w = s.worker;
    if (!w || w != sender() || w->stopRequested() || m_closing) {
        if (auto* t = qobject_cast<TmyThread*>(sender()))
            t->reportHandled();
        return;
    }
    const WorkerReport r = w->report();
    struct Release {
        TmyThread* w;
        std::optional<quint64>& seq;
        ~Release() { seq.reset(); w->reportHandled(); }
    } release{w, s.handlingSeq};
    s.handlingSeq = r.seq;
    ++s.reportsHandled;

    if (r.command == CmdStatus) {
        if (result != ResDone) {
            setState(p, QStringLiteral("Нет связи"), kRed, Qt::white);
            s.linkLost = true;
            if (!s.pollFailLogged) {
                s.pollFailLogged = true;
                LogPost(p, failureText(p, CmdStatus));
            }
            return;
        }
        handleStatus(p, r);
        return;
    }
    // Result 2 of the tag read-back means its archive is not available: the
    // time read would be an old one, so the read is repeated like a failure.
    const bool failed = result == ResFailed || (r.command == CmdReadTag && result == ResUnavailable)
                        || (r.command != CmdReadRun && r.command != CmdReadDiag && r.command != CmdReadTag
                            && result != ResDone);
    if (failed) {
        handleFailure(p, r);
        return;
    }
    s.linkLost = false;
    if (r.command != CmdReadDiag)
        s.failLogged[r.command] = false;
    PostUi& u = ui(p);
    switch (r.command) {
    case CmdIdent:
        handleIdent(p, r);
        break;
    case CmdReadRate: {
        s.rate = r.firstFloat() * 0.001f;
        u.eNorma->setText(QString::number(double(s.rate), 'f', 3).rightJustified(17, QLatin1Char(' ')));
        LogPost(p, QStringLiteral("Степень одоризации прочитана"));
        clearPending(p);
        eNormaChange(p);
        break;
    }
    case CmdReadFlow: {
        s.flow = r.firstFloat();
        LogPost(p, QStringLiteral("Режим ПОЛУАВТОМАТ.  Расход прочитан"));
        LogPost(p, QStringLiteral("Формирование отчета завершено"));
        QSqlDatabase d = db();
        if (tableExists(d, sessionTableKind(p))) {
            const auto last = lastRow(d, sessionTableKind(p));
            if (last && s.runPhase == 2) {
                updateRow(d, sessionTableKind(p), last->rowid, {{QStringLiteral("HRasx"), double(s.flow)}});
                s.runPhase = 0;
                s.reportAllowed = true;
            }
        }
        clearPending(p);
        clearOnce(p);
        break;
    }
    case CmdStart: {
        u.btRec->setEnabled(false);
        u.btStop->setEnabled(true);
        s.odorStarted = true;
        PostRow row;
        row.dTimeB = localNow();
        row.gosNumb = s.sessionPlate;
        row.regim = int(s.sessionMode);
        appendNumberedRow(p, runTableKind(p), row);
        clearPending(p);
        break;
    }
    case CmdReadRun:
        handleRunRead(p, r);
        break;
    case CmdWriteRate:
        LogPost(p, QStringLiteral("Степень одоризации записана"));
        queue(p, CmdReadRate);
        break;
    case CmdStop: {
        s.runPhase = 2;
        s.odorStarted = false;
        LogPost(p, QStringLiteral("Одоризация остановлена"));
        setMessage(p, QStringLiteral("Чтение архива сессий контроллера %1 ").arg(postSettings(p).slaveAddress));
        statBar->repaint();
        QThread::msleep(300);
        LogPost(p, QStringLiteral("Чтение архива сессий контроллера"));
        CommandData d;
        d.sessionStart = s.tagTime;
        queue(p, CmdReadRun, d);
        break;
    }
    case CmdReadDiag: {
        if (result == ResUnavailable) {
            clearPending(p);
            if (!r.dbError.isEmpty())
                logDbError(p, r.dbError);
            else
                LogPost(p, QStringLiteral("Архив диагностики недоступен"));
        } else {
            LogPost(p, QStringLiteral("Диагностика прочитана"));
        }
        if (s.sessionMode == 1) {
            LogPost(p, QStringLiteral("Режим ПОЛУАВТОМАТ. Чтение расхода"));
            queue(p, CmdReadFlow);
        } else {
            s.failLogged[CmdReadDiag] = false;
            LogPost(p, QStringLiteral("Формирование отчета завершено"));
            setMessage(p, QString());
            processEvents();
            clearPending(p);
            u.eNorma->setEnabled(true);
            eNormaChange(p);
            clearOnce(p);
        }
        break;
    }
    case CmdWriteTag:
        if (s.endEntryQueued || s.correctionMark)
            LogPost(p, QStringLiteral("Данные записаны в архив тегов"));
        else
            LogPost(p, QStringLiteral("Госномер записан в архив"));
        queue(p, CmdReadTag);
        break;
    case CmdReadTag:
        handleTagRead(p, r);
        break;
    default:
        clearPending(p);
        break;
    }
}

void TFormMain::handleFailure(int p, const WorkerReport& r)
{
    PostState& s = post(p);
    setState(p, QStringLiteral("Нет связи"), kRed, Qt::white);
    if (r.command == CmdIdent)
        setMessage(p, QStringLiteral("Нет связи с контроллером"));
    processEvents();
    // The command stays pending: it is repeated.
    s.linkLost = true;
    if (r.command < 10 && !s.failLogged[r.command]) {
        s.failLogged[r.command] = true;
        LogPost(p, failureText(p, r.command));
    }
}

void TFormMain::handleIdent(int p, const WorkerReport&)
{
    PostState& s = post(p);
    PostUi& u = ui(p);
    LogPost(p, QStringLiteral("Идентификация контроллера произведена"));
    setMessage(p, QString());
    processEvents();
    u.eNorma->setEnabled(true);
    s.reportAllowed = true;
    if (p == 2)
        u.btStepOd_Write->setEnabled(true);
    identifyFiles(p);

    QSqlDatabase d = db();
    QString err;
    if (!databaseWritable(m_dbFile, &err)) {
        // Nothing could be booked: the session controls stay off.
        LogPost(p, QStringLiteral("База данных недоступна, начать сессию нельзя: %1").arg(err.trimmed()));
    } else if (ensureTable(d, sessionTableKind(p), &err)) {
        const auto last = lastRow(d, sessionTableKind(p));
        if (last && last->dTimeB.isValid() && !last->dTimeE.isValid()) {
            // A session was left open: it goes on.
            if (u.eGosNumber->text().size() < 5)
                u.eGosNumber->setText(last->gosNumb);
            s.sessionPlate = last->gosNumb;
            s.tagTime = last->dTimeB;
            s.sessionMode = uint8_t(last->regim.toInt());
            s.rate = float(last->num(last->norma));
            u.eGosNumber->setEnabled(false);
            u.btRec->setEnabled(false);
            u.btStepOd_Write->setEnabled(false);
            u.btStop->setEnabled(true);
            s.sessionRequested = true;
            s.sessionOpen = true;
            s.once.sessionStartHandled = true;
        } else {
            u.btRec->setEnabled(true);
            u.eGosNumber->setEnabled(true);
        }
    } else {
        logDbError(p, err);
    }
    if (tableExists(d, runTableKind(p))) {
        const auto last = lastRow(d, runTableKind(p));
        if (last && last->dTimeB.isValid() && !last->dTimeE.isValid())
            s.odorStarted = true;
    }
    LogPost(p, QStringLiteral("Чтение степени одоризации"));
    queue(p, CmdReadRate);
}

// ---- identification files ------------------------------------------------------

void TFormMain::identifyFiles(int p)
{
    PostState& s = post(p);
    const uint8_t* id = s.image.block(BlkIdent);
    QString serial = readCp1251Field(id, 64);
    const int cr = serial.indexOf(QLatin1Char('\r'));
    if (cr >= 0)
        serial.truncate(cr);
    const QString program = readCp1251Field(id + 64, 64);
    const QString build = readCp1251Field(id + 128, 64);
    const QDateTime now = QDateTime::currentDateTime();
    const QString namePart = safeFilePart(serial) + QStringLiteral(" ! ") + safeFilePart(program)
                             + QStringLiteral(" ! ") + safeFilePart(build) + QStringLiteral(" ! [")
                             + now.toString(QStringLiteral("dd_MM_yyyy_HH_mm_ss")) + QStringLiteral("].ini");

    s.locatorFile.clear();
    s.distributionFile.clear();
    QDir iniDir(m_iniDir);
    const QStringList files = iniDir.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    const QString serialPart = safeFilePart(serial), buildPart = safeFilePart(build);
    for (const QString& f : files) {
        const bool belongs = f.contains(buildPart) && f.contains(serialPart);
        if (f.contains(QStringLiteral("Локаторы признаков"))) {
            if (belongs)
                s.locatorFile = iniDir.filePath(f);
        } else if (f.contains(QStringLiteral("Распределение признаков"))) {
            if (belongs)
                s.distributionFile = iniDir.filePath(f);
        }
    }
    LogPost(p, QStringLiteral("Зав.№:   %1").arg(serial));
    LogPost(p, QStringLiteral("Версия ПО: %1").arg(build));

    auto askYes = [&](const QString& text) {
        MsgRequest req;
        req.source = QStringLiteral("QMessageBox");
        req.title = postSettings(p).title;
        req.text = text;
        req.icon = MsgIcon::None;
        req.buttons = QMessageBox::Yes;
        return MessageService::ask(this, req) == QMessageBox::Yes;
    };
    const QString importFilter = QStringLiteral("Импорт(*.*) (*)");
    const QString locatorFilter = QStringLiteral("Локаторы (Локаторы признаков*.ini)");
    const QString distributionFilter = QStringLiteral("Распределение (Распределение признаков*.ini)");
    const QString filters = importFilter + QStringLiteral(";;") + locatorFilter + QStringLiteral(";;") + distributionFilter;
    // The dialog opens on the filter entry of the kind of file asked for.
    auto choose = [&](const QString& title, const QString& selected) -> QString {
        if (m_opt.fileChooser)
            return m_opt.fileChooser(title, m_iniDir, selected);
        QString sel = selected;
        return QFileDialog::getOpenFileName(this, title, m_iniDir, filters, &sel);
    };
    if (s.locatorFile.isEmpty() && askYes(QStringLiteral("Отсутствует файл расшифровки локаторов признаков "))) {
        LogPost(p, QStringLiteral("Отсутствует файл локаторов признаков"));
        const QString target = iniDir.filePath(QStringLiteral("Локаторы признаков ! ") + namePart);
        s.locatorFile = target;
        const QString chosen = choose(QStringLiteral("Выберите файл локаторов признаков"), locatorFilter);
        if (!chosen.isEmpty()) {
            if (chosen.contains(QStringLiteral(".ini"))) {
                QFile::remove(target);
                LogPost(p, QFile::copy(chosen, target) ? QStringLiteral("Файл успешно скопирован")
                                                       : QStringLiteral("Не удалось скопировать Файл"));
            } else {
                QFile in(chosen);
                QFile out(target);
                if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    out.write(toCp1251(QStringLiteral("[Локаторы признаков]")) + "\r\n");
                    while (!in.atEnd()) {
                        QByteArray line = in.readLine();
                        if (line.size() >= 2 && (line.at(1) == '\n' || line.at(1) == '\r')) {
                            break;
                        }
                        const QByteArray key = line.mid(1, 2);
                        const QByteArray value = line.mid(3);
                        out.write(key + " = " + value);
                    }
                    LogPost(p, QStringLiteral("Файл успешно скопирован"));
                } else {
                    LogPost(p, QStringLiteral("Не удалось скопировать Файл"));
                }
            }
        }
    }
    if (s.distributionFile.isEmpty()) {
        LogPost(p, QStringLiteral("Отсутствует файл распределения признаков"));
        if (askYes(QStringLiteral("Отсутствует файл распределения признаков "))) {
            const QString chosen = choose(QStringLiteral("Выберите файл распределения признаков"), distributionFilter);
            if (!chosen.isEmpty()) {
                s.distributionFile = chosen;
                const QString target = iniDir.filePath(QStringLiteral("Распределение признаков ! ") + namePart);
                QFile::remove(target);
                LogPost(p, QFile::copy(chosen, target) ? QStringLiteral("Файл успешно скопирован")
                                                       : QStringLiteral("Не удалось скопировать Файл"));
            }
        }
    }
}

int TFormMain::severity(int p)
{
    PostState& s = post(p);
    SeverityCache& c = *m_sevCache[size_t(p - 1)];
    if (s.distributionFile.isEmpty())
        return 0;
    const QDateTime mod = QFileInfo(s.distributionFile).lastModified();
    if (c.path != s.distributionFile || c.modified != mod) {
        c.path = s.distributionFile;
        c.modified = mod;
        c.classes.clear();
        IniFile ini(s.distributionFile);
        for (int b = 1; b <= 3; ++b) {
            const QString sec = QStringLiteral("Button%1").arg(b);
            for (char g : kFlagGroupLetters)
                for (int bit = 0; bit < 26; ++bit) {
                    const QString key = flagKey(g, bit);
                    const int v = ini.readInteger(sec, key, 0);
                    int& cur = c.classes[key];
                    cur = std::max(cur, v);
                }
        }
    }
    int sev = 0;
    for (int gi = 0; gi < 5; ++gi) {
        const uint32_t w = s.status[size_t(kFlagGroupWord[gi])];
        if (!w)
            continue;
        for (int bit = 0; bit < 26; ++bit)
            if (w & (1u << bit)) {
                auto it = c.classes.find(flagKey(kFlagGroupLetters[gi], bit));
                if (it != c.classes.end())
                    sev = std::max(sev, it->second);
            }
    }
    return sev;
}

// ---- status poll -----------------------------------------------------------------

void TFormMain::handleStatus(int p, const WorkerReport& r)
{
    PostState& s = post(p);
    PostUi& u = ui(p);
    if (s.pollFailLogged) {
        s.pollFailLogged = false;
        LogPost(p, QStringLiteral("Состояние контроллера прочитано"));
    }
    s.linkLost = false;
    for (int i = 0; i < 9; ++i)
        s.status[size_t(i)] = r.statusWord(i);
    const int sev = severity(p);
    if (sev == 3)
        setState(p, QStringLiteral("Авария"), kRed, Qt::white);
    else if (sev == 2)
        setState(p, QStringLiteral("Предупреждение"), kYellow, Qt::black);
    else
        setState(p, QStringLiteral("Норма"), kGreen, Qt::black);

    const uint32_t w8 = s.status[8];
    const bool semi = w8 & (1u << 5);
    setLamp(u.pRegim, semi ? kBrightGreen : kSilver);
    s.controllerMode = semi ? 1 : 0;
    if (!s.sessionOpen)
        s.sessionMode = s.controllerMode;
    if (s.sessionMode != s.controllerMode) {
        if (s.sessionOpen && !s.endRequested)
            btStopClick(p);
        return;
    }
    const bool ready = w8 & (1u << 22);
    const bool idle = w8 & (1u << 4);
    if (ready) {
        setLamp(u.pCW, kBrightGreen);
        if (!s.once.readyLogged) {
            s.once.readyLogged = true;
            LogPost(p, QStringLiteral("Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ"));
        }
        if (s.sessionOpen) {
            if (!s.odorStarted) {
                if (!s.endRequested) {
                    queue(p, CmdStart);
                    s.odorStarted = true;
                    LogPost(p, QStringLiteral("Запуск одоризации"));
                }
            } else if (idle && s.runPhase == 1) {
                s.odorStarted = false;
                s.runPhase = 0;
                LogPost(p, QStringLiteral("Одорирование завершено"));
                LogPost(p, QStringLiteral("Чтение архива сессий контроллера"));
                CommandData d;
                d.sessionStart = s.tagTime;
                queue(p, CmdReadRun, d);
            }
        } else if (!s.once.platePromptShown && !s.sessionRequested) {
            s.once.platePromptShown = true;
            if (u.eGosNumber->text().size() < 5) {
                showPlateWarning(p, QStringLiteral("Введите госномер и нажмите Начать сессию"));
                u.btRec->setEnabled(true);
                u.eGosNumber->setEnabled(true);
                u.eGosNumber->setFocus();
            }
        }
        if (idle) {
            if (s.odorStarted && s.runPhase == 1) {
                s.runPhase = 0;
                s.odorStarted = false;
                LogPost(p, QStringLiteral("Одорирование завершено"));
                queue(p, CmdStop);
            } else if (!s.odorStarted && s.runPhase == 1) {
                unstartedRunEnded(p);        // a run the program did not start has ended
            }
            setLamp(u.pOdor, kYellow);
            setMessage(p, QStringLiteral("Готов"));
            if (!s.sessionRequested && !s.sessionOpen)
                u.btStop->setEnabled(false);
            return;
        }
        setLamp(u.pOdor, kBrightGreen);
        setMessage(p, QStringLiteral("Одоризация..."));
        u.btRec->setEnabled(false);
        u.btStop->setEnabled(true);
        s.runPhase = 1;
        if (!s.once.odorBegunLogged) {
            s.once.odorBegunLogged = true;
            LogPost(p, QStringLiteral("Одорирование начато"));
        }
        return;
    }
    // No external readiness.
    if (idle) {
        setLamp(u.pOdor, kSilver);
        setLamp(u.pCW, kSilver);
        if (s.once.readyLogged && !s.once.readyRemovedLogged) {
            s.once.readyRemovedLogged = true;
            LogPost(p, QStringLiteral("Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ"));
            setMessage(p, QStringLiteral("Свободен"));
        }
        if (s.odorStarted && s.runPhase == 1) {
            s.odorStarted = false;
            LogPost(p, QStringLiteral("Одорирование завершено"));
            queue(p, CmdStop);
            s.runPhase = 2;
            clearOnce(p);
            s.once.sessionStartHandled = s.sessionOpen;
        } else if (!s.odorStarted && s.runPhase == 1) {
            unstartedRunEnded(p);            // a run the program did not start has ended
        }
        return;
    }
    setLamp(u.pOdor, kRed);
    setLamp(u.pCW, kSilver);
    setMessage(p, QStringLiteral("Несанкционированное одорирование"));
    u.btRec->setEnabled(false);
    u.btStop->setEnabled(true);
    if (!s.once.unauthorisedLogged) {
        s.once.unauthorisedLogged = true;
        LogPost(p, QStringLiteral("Несанкционированное одорирование"));
    }
}

void TFormMain::unstartedRunEnded(int p)
{
    PostState& s = post(p);
    PostUi& u = ui(p);
    s.runPhase = 0;
    if (!s.sessionOpen && !s.sessionRequested && !s.endRequested) {
        u.btRec->setEnabled(true);
        u.eGosNumber->setEnabled(true);
        u.btStop->setEnabled(false);
    }
}

void TFormMain::showPlateWarning(int p, const QString& text)
{
    ld::TFormGosNo::showWarning(p, text, this);
}

// ---- command 4 -------------------------------------------------------------------

void TFormMain::handleRunRead(int p, const WorkerReport& r)
{
    PostState& s = post(p);
    if (r.result == ResUnavailable) {
        s.reportAllowed = true;
        clearPending(p);
        LogPost(p, QStringLiteral("Архив сессий недоступен"));
        return;
    }
    processEvents();
    QSqlDatabase d = db();
    QString err;
    bool alreadyBooked = false;
    if (tableExists(d, runTableKind(p))) {
        const auto last = lastRow(d, runTableKind(p));
        if (last) {
            alreadyBooked = last->dTimeE.isValid() && last->dTimeE == r.runEnd;
            QVariantMap cols;
            if (r.runStartFound)
                cols[QStringLiteral("DTimeB")] = r.runStart;
            cols[QStringLiteral("DTimeE")] = r.runEnd;
            cols[QStringLiteral("Norma")] = double(s.rate);
            cols[QStringLiteral("MOdor")] = double(r.runMass);
            cols[QStringLiteral("Vgas")] = double(r.runVolume);
            cols[QStringLiteral("Regim")] = int(s.controllerMode);
            cols[QStringLiteral("HRasx")] = double(s.flow);
            if (!updateRow(d, runTableKind(p), last->rowid, cols, &err))
                logDbError(p, err);
        }
    }
    if (!r.runStartFound)
        LogPost(p, QStringLiteral("Начало налива в архиве сессий не найдено: налив записан без количеств"));
    if (!alreadyBooked && tableExists(d, sessionTableKind(p))) {
        const auto last = lastRow(d, sessionTableKind(p));
        if (last) {
            QVariantMap cols;
            cols[QStringLiteral("MOdor")] = last->num(last->mOdor) + double(r.runMass);
            cols[QStringLiteral("Vgas")] = last->num(last->vgas) + double(r.runVolume);
            if (!updateRow(d, sessionTableKind(p), last->rowid, cols, &err))
                logDbError(p, err);
        }
    }
    LogPost(p, QStringLiteral("Данные из контроллера прочитаны"));
    if (s.endRequested)
        closeSessionAfterRun(p);
    else
        clearPending(p);
    s.reportAllowed = true;
}

// ---- command 9 -------------------------------------------------------------------

void TFormMain::handleTagRead(int p, const WorkerReport& r)
{
    PostState& s = post(p);
    PostUi& u = ui(p);
    s.tagTime = r.tagTime;
    QSqlDatabase d = db();
    QString err;
    if (s.endEntryQueued || s.correctionMark) {
        if (s.correctionMark) {
            clearPending(p);
            return;
        }
        if (tableExists(d, sessionTableKind(p))) {
            const auto last = lastRow(d, sessionTableKind(p));
            if (last)
                updateRow(d, sessionTableKind(p), last->rowid, {{QStringLiteral("DTimeE"), s.tagTime}}, &err);
        }
        if (s.endRequested) {
            LogPost(p, QStringLiteral("Формирование отчета"));
            setMessage(p, QStringLiteral("Чтение диагностики"));
            QSqlDatabase dd = db();
            ensureTable(dd, diagTableKind(p), &err);
            queue(p, CmdReadDiag);
            u.btStepOd_Write->setEnabled(false);
            u.eNorma->setEnabled(false);
            LogPost(p, QStringLiteral("Чтение диагностики"));
            s.endRequested = false;
        } else {
            clearPending(p);
        }
        return;
    }
    if (r.plateFound && !s.once.plateReadLogged) {
        s.once.plateReadLogged = true;
        LogPost(p, QStringLiteral("Госномер прочитан из архива"));
    }
    s.sessionOpen = true;
    if (s.once.sessionStartHandled) {
        clearPending(p);
        return;
    }
    LogPost(p, QStringLiteral("Запуск сессии"));
    s.sessionMode = s.controllerMode;
    s.once.sessionStartHandled = true;
    u.btRec->setEnabled(false);
    u.btStop->setEnabled(true);
    u.eMassa->clear();
    u.eOdorantConc->clear();
    u.eOdorantMassa->clear();
    PostRow row;
    row.dTimeB = s.tagTime;
    row.gosNumb = s.sessionPlate;
    row.norma = double(s.rate);
    row.mOdor = 0.0;
    row.vgas = 0.0;
    row.regim = int(s.sessionMode);
    appendNumberedRow(p, sessionTableKind(p), row);
    clearPending(p);
}

// ---- operator actions ------------------------------------------------------------

void TFormMain::btRecClick(int p)
{
    PostState& s = post(p);
    PostUi& u = ui(p);
    QString dbError;
    if (!databaseWritable(m_dbFile, &dbError)) {
        // The session and its runs could not be booked: nothing is started.
        const QString text = QStringLiteral("База данных недоступна, начать сессию нельзя");
        LogPost(p, text + QStringLiteral(": ") + dbError.trimmed());
        MsgRequest req;
        req.source = QStringLiteral("QMessageBox");
        req.title = postSettings(p).title;
        req.text = text;
        req.lines << dbError.trimmed();
        req.icon = MsgIcon::Error;
        MessageService::ask(this, req);
        return;
    }
    s.endEntryQueued = false;
    s.correctionMark = false;
    u.eGosNumber->setEnabled(false);
    u.btRec->setEnabled(false);
    u.btStepOd_Write->setEnabled(false);
    u.eNorma->setEnabled(false);
    u.btStop->setEnabled(true);
    s.sessionRequested = true;
    const QString plate = u.eGosNumber->text();
    if (plate.size() >= 5) {
        s.sessionPlate = plate.left(63);
        CommandData d;
        d.plate = toCp1251(s.sessionPlate);
        QByteArray buf(128, '\0');
        const QByteArray text = cp1251Field(s.sessionPlate, 64);
        buf.replace(4, 64, text);
        d.writeBuffer = buf;
        queue(p, CmdWriteTag, d);
        return;
    }
    showPlateWarning(p, QStringLiteral("Введите госномер (не менее 5 символов)"));
    // Back to the idle controls: nothing was started.
    s.sessionRequested = false;
    u.btStop->setEnabled(s.sessionOpen);
    u.btRec->setEnabled(true);
    u.eGosNumber->setEnabled(true);
    u.eNorma->setEnabled(true);
    eNormaChange(p);
    u.eGosNumber->setFocus();
}

void TFormMain::finishSessionRow(int p, bool runWay)
{
    PostState& s = post(p);
    PostUi& u = ui(p);
    QSqlDatabase d = db();
    QString err;
    const auto last = lastRow(d, sessionTableKind(p), &err);
    if (!last) {
        if (!err.isEmpty())
            logDbError(p, err);
        clearPending(p);
        return;
    }
    const double mOdor = last->num(last->mOdor);
    const QString massText = u.eMassa->text().trimmed();
    const std::optional<double> mass = parseNumber(massText);
    if (mass) {
        s.lpgMass = float(*mass);
        u.eOdorantMassa->setText(QString::number(mOdor, 'f', 3));
        if (*mass != 0)
            u.eOdorantConc->setText(QString::number(mOdor / *mass, 'f', 3));
        else
            u.eOdorantConc->setText(QStringLiteral("Нет данных"));
        LogPost(p, QStringLiteral("Масса СУГ введена"));
    } else {
        s.lpgMass = 0;
        u.eOdorantConc->setText(QStringLiteral("Нет данных"));
        LogPost(p, QStringLiteral("Масса СУГ не введена"));
    }
    s.endEntryQueued = true;
    QString endText;
    if (runWay) {
        // A mass that is not a number counts as an empty field here.
        if (mass)
            endText = FloatToText(float(*mass), MassFormat()) + QLatin1Char(';');
        else
            endText = QStringLiteral(";");
        endText += FloatToText(float(mOdor), MassFormat());
    } else {
        endText = QLatin1Char(';') + QString::asprintf("%.4f", mOdor);
        if (!massText.isEmpty())
            endText += QLatin1Char(';') + u.eMassa->text();
    }
    const quint32 key = last->dTimeB.isValid() ? controllerSeconds(last->dTimeB) : 0;
    QByteArray buf(128, '\0');
    DataImage::putU32(reinterpret_cast<uint8_t*>(buf.data()), key);
    buf.replace(4, 64, cp1251Field(endText, 64));
    CommandData cd;
    cd.writeBuffer = buf;
    queue(p, CmdWriteTag, cd);
    QVariantMap cols;
    cols[QStringLiteral("DTimeE")] = localNow();
    cols[QStringLiteral("Mgas")] = double(s.lpgMass);
    if (!updateRow(d, sessionTableKind(p), last->rowid, cols, &err))
        logDbError(p, err);
    u.eGosNumber->clear();
}

void TFormMain::closeSessionAfterRun(int p)
{
    PostState& s = post(p);
    PostUi& u = ui(p);
    QSqlDatabase d = db();
    if (!tableExists(d, sessionTableKind(p))) {
        clearPending(p);
        return;
    }
    LogPost(p, QStringLiteral("Сессия завершена"));
    s.sessionOpen = false;
    u.btStop->setEnabled(false);
    u.btRec->setEnabled(true);
    u.eGosNumber->setEnabled(true);
    u.eGosNumber->setFocus();
    finishSessionRow(p, true);
}

void TFormMain::btStopClick(int p)
{
    PostState& s = post(p);
    PostUi& u = ui(p);
    s.sessionRequested = false;
    s.endRequested = true;
    if (s.odorStarted) {
        queue(p, CmdStop);
        processEvents();
        return;
    }
    LogPost(p, QStringLiteral("Сеcсия завершена"));
    s.sessionOpen = false;
    u.btStop->setEnabled(false);
    u.btRec->setEnabled(true);
    u.eGosNumber->setEnabled(true);
    QSqlDatabase d = db();
    if (tableExists(d, sessionTableKind(p))) {
        const auto last = lastRow(d, sessionTableKind(p));
        if (last && !last->dTimeE.isValid())
            finishSessionRow(p, false);
        else
            s.endRequested = false;          // no open session row to close
    } else {
        s.endRequested = false;
    }
    processEvents();
}

void TFormMain::btStepOd_WriteClick(int p)
{
    PostUi& u = ui(p);
    const auto v = parseNumber(u.eNorma->text());
    if (!v) {
        LogPost(p, QStringLiteral("Ошибка ввода степени одоризации"));
        u.eNorma->setFocus();
        return;
    }
    CommandData d;
    d.rateTimes1000 = float(*v * 1000.0);
    queue(p, CmdWriteRate, d);
}

void TFormMain::eNormaChange(int p)
{
    PostUi& u = ui(p);
    const auto v = parseNumber(u.eNorma->text());
    if (!v) {
        u.eNorma->setStyleSheet(QStringLiteral("color: red;"));
        u.btStepOd_Write->setEnabled(false);
        return;
    }
    u.eNorma->setStyleSheet(QString());
    u.btStepOd_Write->setEnabled(u.eNorma->isEnabled() && std::fabs(*v - double(post(p).rate)) > 0.00001);
}

void TFormMain::eNormaReturn(int p)
{
    PostUi& u = ui(p);
    const auto v = parseNumber(u.eNorma->text());
    if (!v) {
        MsgRequest req;
        req.source = QStringLiteral("QMessageBox");
        req.title = QStringLiteral("LoadDesk");
        req.text = QStringLiteral("'%1' не является числом").arg(u.eNorma->text().trimmed());
        req.icon = MsgIcon::Error;
        MessageService::ask(this, req);
        return;
    }
    u.btStepOd_Write->setEnabled(std::fabs(*v - double(post(p).rate)) > 0.00001);
}

void TFormMain::btSostClick(int p)
{
    PostState& s = post(p);
    if (s.linkLost)
        return;
    TFormSitPrz dlg(FlagWindowOptions(), s.status, s.distributionFile, s.locatorFile, this);
    dlg.setWindowTitle(postSettings(p).title);
    MsgRequest req;
    req.source = QStringLiteral("TFormSitPrz");
    req.title = postSettings(p).title;
    MessageService::run(req, [&] { return dlg.exec(); });
    ui(p).btSost->setEnabled(true);
}

} // namespace ld
