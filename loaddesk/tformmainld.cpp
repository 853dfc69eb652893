#include "tformmainld.h"

#include "about.h"
#include "dtfun.h"
#include "firm.h"
#include "inifile.h"
#include "ldimportdialog.h"
#include "ldoptions.h"
#include "ldreports.h"
#include "reportpreview.h"
#include "ldtables.h"
#include "msgservice.h"
#include "sitprz.h"
#include "tformconnpar.h"
#include "tformgosno.h"
#include "tformsession.h"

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
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace ld {

namespace {

const QColor kRed(255, 5, 5);
const QColor kYellow(255, 255, 0);
const QColor kGreen(5, 255, 5);
const QColor kBrightGreen(0, 255, 0);
const QColor kSilver(192, 192, 192);

QString nowText() { return DateTimeToText(QDateTime::currentDateTime()); }

QColor lampColour(LampColour c)
{
    switch (c) {
    case LampColour::BrightGreen: return kBrightGreen;
    case LampColour::Yellow: return kYellow;
    case LampColour::Red: return kRed;
    case LampColour::Silver: break;
    }
    return kSilver;
}

// A status-bar panel: a text longer than the panel ends in "…" and is read
// whole in its tool tip; its width never follows the text, so the panels of
// post 2 stay under post 2.
class PanelLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Changes the panel only when the text does (status polls repeat it).
    void setPanelText(const QString& t)
    {
        if (t == text())
            return;
        setText(t);
        setToolTip(t);
        update();
    }
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect r = contentsRect();
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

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
    for (PostController* c : m_ctl)
        c->requestStop();                       // both stop at once
    for (PostController*& c : m_ctl) {
        delete c;                               // joins its worker, closes its port
        c = nullptr;
    }
    if (!m_dbFile.isEmpty())
        closeThreadDb(m_dbFile);
}

// ---- window ----------------------------------------------------------------

void TFormMain::FormCreate()
{
    for (int p = 1; p <= 2; ++p)
        m_ctl[size_t(p - 1)] = new PostController(p, this);
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    for (int p = 1; p <= 2; ++p)
        buildPost(p, central);
    for (int p = 1; p <= 2; ++p)
        wirePost(p);
    row->addWidget(ui(1).box, 1);            // two equal halves, whatever the titles
    row->addWidget(ui(2).box, 1);
    setCentralWidget(central);

    statBar = new QStatusBar(this);
    statBar->setObjectName(QStringLiteral("statBar"));
    for (int i = 0; i < 4; ++i) {
        auto* panel = new PanelLabel(statBar);
        m_panels[size_t(i)] = panel;
        panel->setObjectName(QStringLiteral("statBarPanel%1").arg(i));
        panel->setTextFormat(Qt::PlainText);
        if (i % 2 == 0) {
            // The link text of a three-digit port at a six-digit rate (a
            // longer one ends in "…" and is read whole in its tool tip).
            panel->setFixedWidth(panel->fontMetrics().horizontalAdvance(linkText(999, 921600)) + 12);
        } else {
            panel->setMinimumWidth(120);
            panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        }
        statBar->addWidget(panel, i % 2 == 0 ? 0 : 1);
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
    connect(nConfig, &QAction::triggered, this, [this] { nConfigClick(); });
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
    u.lblNaliv->setWordWrap(true);           // a long title takes two lines, not the other post's room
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
    u.eMassa->setMaxLength(kMassFieldChars);  // what fits beside the odorant mass in the end entry
    edit(u.eOdorantMassa, "eOdorantMassa", QStringLiteral("Масса одоранта (г)"), true);
    edit(u.eOdorantConc, "eOdorantConc", QStringLiteral("Концентрация (г/т)"), true);

    u.btReport = new QPushButton(QStringLiteral("ОТЧЕТЫ"), u.box);
    name(u.btReport, "btReport");
    u.btReport->setEnabled(false);
    connect(u.btReport, &QPushButton::clicked, this, [this, p] { btReportClick(p); });
    g->addWidget(u.btReport, r++, 0, 1, 3);

    u.memo = new QPlainTextEdit(u.box);
    u.memo->setObjectName(QStringLiteral("Memo") + n);
    u.memo->setReadOnly(true);
    g->addWidget(u.memo, r++, 0, 1, 3);
    g->setRowStretch(r - 1, 1);

    setState(p, PostShown::NoLink);
}

// The controller's signals drive the post's widgets; the widgets' input goes
// back to the controller.
void TFormMain::wirePost(int p)
{
    PostController* c = &controller(p);
    PostUi& u = ui(p);
    connect(c, &PostController::logged, this, [this, p](const QString& t) { LogPost(p, t); });
    connect(c, &PostController::shown, this, [this, p](PostShown w) { setState(p, w); });
    connect(c, &PostController::lampShown, this, [this, p](PostLamp l, LampColour col) {
        PostUi& pu = ui(p);
        setLamp(l == PostLamp::Mode ? pu.pRegim : l == PostLamp::Odor ? pu.pOdor : pu.pCW, lampColour(col));
    });
    connect(c, &PostController::messageShown, this, [this, p](const QString& t) { setMessage(p, t); });
    connect(c, &PostController::linkShown, this, [this, p](const QString& t) { setPanel(p == 1 ? 0 : 2, t); });
    connect(c, &PostController::controlEnabled, this, [this, p](PostControl k, bool on) {
        PostUi& pu = ui(p);
        switch (k) {
        case PostControl::Rec: pu.btRec->setEnabled(on); break;
        case PostControl::Stop: pu.btStop->setEnabled(on); break;
        // "Записать" when it may be pressed and the rate typed differs from the one read.
        case PostControl::WriteRate: eNormaChange(p); break;
        case PostControl::Report: pu.btReport->setEnabled(on); break;
        case PostControl::Rate: pu.eNorma->setEnabled(on); break;
        case PostControl::Plate: pu.eGosNumber->setEnabled(on); break;
        }
    });
    connect(c, &PostController::fieldSet, this, [this, p](PostField f, const QString& t) {
        PostUi& pu = ui(p);
        QLineEdit* e = f == PostField::Rate ? pu.eNorma : f == PostField::Plate ? pu.eGosNumber
                     : f == PostField::Mass ? pu.eMassa : f == PostField::OdorantMass ? pu.eOdorantMassa
                                                                               : pu.eOdorantConc;
        // A mass corrected in the session browser is shown whole, also when
        // it is longer than the operator may type here.
        if (f == PostField::Mass)
            e->setMaxLength(std::max(kMassFieldChars, int(t.size())));
        e->setText(t);
    });
    connect(c, &PostController::focusWanted, this, [this, p](PostField f) {
        PostUi& pu = ui(p);
        (f == PostField::Rate ? pu.eNorma : f == PostField::Plate ? pu.eGosNumber : pu.eMassa)->setFocus();
    });
    connect(c, &PostController::rateRead, this, [this, p] { eNormaChange(p); });
    connect(c, &PostController::plateWarning, this, [this, p](const QString& t) { showPlateWarning(p, t); });
    connect(c, &PostController::importAsked, this,
            [this, p](ImportKind k, const QString& t) { askImport(p, k, t); });
    connect(c, &PostController::refused, this, [this, p](const QString& text, const QString& detail) {
        MsgRequest req;
        req.source = QStringLiteral("QMessageBox");
        req.title = postSettings(p).title;
        req.text = text;
        req.lines << detail;
        req.icon = MsgIcon::Error;
        MessageService::ask(this, req);
    });
    connect(u.eGosNumber, &QLineEdit::textChanged, c, &PostController::setPlateText);
    connect(u.eMassa, &QLineEdit::textChanged, c, &PostController::setMassText);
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

    QStringList refused;
    PostSettings left = postSettings(1), right = postSettings(2);
    const bool loaded = LoadPostSettings(m_iniFile, left, right, &refused);
    controller(1).setSettings(left);
    controller(2).setSettings(right);
    ui(1).lblNaliv->setText(postSettings(1).title);
    ui(2).lblNaliv->setText(postSettings(2).title);
    // Both posts start before any box is shown: a post whose settings pass
    // connects and polls while a box waits for the operator (an unattended
    // start leaves no post without polling); a post held by refused values
    // tells why in its own panels.
    PostController::Environment env;
    env.dbFile = m_dbFile;
    env.iniDir = m_iniDir;
    for (int p = 1; p <= 2; ++p) {
        const int own = m_opt.postReplyTimeoutMs[p - 1];
        env.replyTimeoutMs = own > 0 ? own : m_opt.replyTimeoutMs;
        controller(p).start(env);
    }
    if (!loaded) {
        // Every value the link cannot run with, in one box. The post it
        // belongs to is not connected (its message panel says why) until the
        // link dialog stores values that pass; the other post connects. The
        // file is kept as it is until then (closing does not overwrite it),
        // so that the operator may as well correct it by hand.
        m_iniUnreadable = true;
        MsgRequest req;
        req.source = QStringLiteral("QMessageBox");
        req.title = windowTitle();   // the program's title captions its error boxes
        req.text = refused.join(QLatin1Char('\n'));
        req.lines << QStringLiteral("Пост с таким значением не подключается, пока оно не исправлено в параметрах "
                                    "связи или в файле настроек.");
        req.icon = MsgIcon::Error;
        MessageService::ask(this, req);
        if (m_closing)
            return;                               // closed while the box was open
    }
    QString dbError;
    if (!databaseWritable(m_dbFile, &dbError)) {
        // The posts still connect and show their state; a session cannot be
        // started until the database can be written (nothing would be booked).
        MsgRequest req;
        req.source = QStringLiteral("QMessageBox");
        req.title = windowTitle();   // the program's title captions its error boxes
        req.text = QStringLiteral("База данных %1 недоступна").arg(QDir::toNativeSeparators(m_dbFile));
        req.lines << dbError.trimmed()
                  << QStringLiteral("Сессии и наливы не могут быть записаны; начать сессию нельзя.");
        req.icon = MsgIcon::Error;
        MessageService::ask(this, req);
    }
}

void TFormMain::SaveIni()
{
    if (m_iniFile.isEmpty() || m_iniUnreadable)
        return;
    SavePostSettings(m_iniFile, postSettings(1), postSettings(2));
}

void TFormMain::closeEvent(QCloseEvent* e)
{
    if (!m_closing) {
        m_closing = true;
        SaveIni();
        for (int p = 1; p <= 2; ++p)
            controller(p).requestStop();                     // both stop at once
        for (int p = 1; p <= 2; ++p)
            controller(p).shutdown();
    }
    QMainWindow::closeEvent(e);
}

// ---- helpers ---------------------------------------------------------------

void TFormMain::setState(int p, PostShown what)
{
    QString text = QStringLiteral("Нет связи");
    QColor bg = kRed, fg = Qt::white;
    switch (what) {
    case PostShown::NoLink: break;
    case PostShown::Alarm: text = QStringLiteral("Авария"); break;
    case PostShown::Warning: text = QStringLiteral("Предупреждение"); bg = kYellow; fg = Qt::black; break;
    case PostShown::Normal: text = QStringLiteral("Норма"); bg = kGreen; fg = Qt::black; break;
    }
    QLabel* l = ui(p).pSost;
    // Every status poll tells the state again: the panel is restyled only
    // when it changes (a new style sheet costs a whole re-polish).
    if (l->text() == text && l->property("bgColor").value<QColor>() == bg)
        return;
    l->setText(text);
    l->setStyleSheet(QStringLiteral("background-color: %1; color: %2;").arg(bg.name(), fg.name()));
    l->setProperty("bgColor", bg);
}

void TFormMain::setLamp(QLabel* lamp, const QColor& bg)
{
    const QVariant now = lamp->property("bgColor");
    if (now.isValid() && now.value<QColor>() == bg)
        return;                                 // unchanged: no new style sheet
    lamp->setStyleSheet(QStringLiteral("background-color: %1; color: black;").arg(bg.name()));
    lamp->setProperty("bgColor", bg);
}

void TFormMain::setPanel(int panel, const QString& text)
{
    if (panel >= 0 && panel < 4)
        static_cast<PanelLabel*>(m_panels[size_t(panel)])->setPanelText(text);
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

QStringList TFormMain::logLines(int p) const
{
    return m_ui[size_t(p - 1)].memo->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// ---- questions and warnings --------------------------------------------------

void TFormMain::showPlateWarning(int p, const QString& text)
{
    ld::TFormGosNo::showWarning(p, text, this);
}

void TFormMain::askImport(int p, ImportKind kind, const QString& text)
{
    MsgRequest req;
    req.source = QStringLiteral("QMessageBox");
    req.title = postSettings(p).title;
    req.text = text;
    req.icon = MsgIcon::None;
    // Only "Да" goes on: the window's close box (or Esc) answers no, as the
    // hidden "Отмена" below.
    req.buttons = QMessageBox::Yes | QMessageBox::Cancel;
    const bool yes = MessageService::run(req, [&] {
        QMessageBox box(QMessageBox::NoIcon, req.title, req.text, QMessageBox::Yes, this);
        box.setTextFormat(Qt::PlainText);
        QPushButton* no = box.addButton(QMessageBox::Cancel);
        no->hide();
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == box.button(QMessageBox::Yes) ? int(QMessageBox::Yes) : int(QMessageBox::Cancel);
    }) == QMessageBox::Yes;
    QString chosen;
    if (yes) {
        const bool loc = kind == ImportKind::Locators;
        const QString title = loc ? QStringLiteral("Выберите файл локаторов признаков")
                                  : QStringLiteral("Выберите файл распределения признаков");
        // The dialog opens on the filter entry of the kind of file asked for.
        const ImportFileDialog::Entry entry = loc ? ImportFileDialog::Locators : ImportFileDialog::Distribution;
        if (m_opt.fileChooser) {
            chosen = m_opt.fileChooser(title, m_iniDir, ImportFileDialog::entryFilterText(entry));
        } else {
            ImportFileDialog dlg(this, title, m_iniDir, entry);
            MsgRequest fr;
            fr.source = QStringLiteral("ImportFileDialog");
            fr.title = title;
            if (MessageService::run(fr, [&] { return dlg.exec(); }) == QDialog::Accepted
                && !dlg.selectedFiles().isEmpty())
                chosen = dlg.selectedFiles().constFirst();
        }
    }
    if (m_closing)
        return;
    controller(p).answerImport(kind, yes, chosen);
}

// ---- link dialog and session browser ---------------------------------------------

void TFormMain::nConfigClick()
{
    PostSettings stored[2];
    {
        TFormConn_Par dlg(postSettings(1), postSettings(2), this);
        MsgRequest req;
        req.source = QStringLiteral("TFormConn_Par");
        req.title = dlg.windowTitle();
        m_connDialog = &dlg;
        // Accepted, the dialog stored values that pass (also in place of
        // those the settings file held and the link could not run with): the
        // file is written with them.
        if (MessageService::run(req, [&] { return dlg.exec(); }) == QDialog::Accepted)
            m_iniUnreadable = false;
        m_connDialog = nullptr;
        stored[0] = dlg.settings(1);
        stored[1] = dlg.settings(2);
    }
    // The posts take the settings as the dialog left them (as they were when
    // it was cancelled); whatever way it closed, the settings file is
    // rewritten.
    for (int p = 1; p <= 2; ++p)
        controller(p).setSettings(stored[p - 1]);
    SaveIni();
    // Port and rate as the settings file writes them (a refused value as
    // written, when the dialog was cancelled).
    for (int p = 1; p <= 2; ++p)
        setPanel(p == 1 ? 0 : 2, linkText(StoredText(postSettings(p), QStringLiteral("Port")),
                                          StoredText(postSettings(p), QStringLiteral("Baudrate"))));
}

void TFormMain::btReportClick(int p)
{
    QSqlDatabase d = threadDb(m_dbFile);
    if (!d.isOpen() || !tableExists(d, runTableKind(p)))
        return;                                   // no run yet: nothing to report
    QString err;
    ensureTable(d, diagTableKind(p), &err);
    if (!tableExists(d, sessionTableKind(p))) {
        LogPost(p, QStringLiteral("Отсутствует архив сессий"));
        return;
    }
    TFormSession dlg(controller(p), m_dbFile, [this, p](const PostRow& row) { sessionReport(p, row); }, this);
    const QRect g = geometry();
    int x = g.left() + 3 + (p == 2 ? ui(2).box->x() : 0);
    if (const QScreen* sc = screen()) {
        // The whole dialog on the screen (it is as wide as its columns need).
        const QRect avail = sc->availableGeometry();
        x = std::max(avail.left(), std::min(x, avail.right() + 1 - dlg.width()));
    }
    dlg.move(x, g.top() + (g.height() - dlg.height()) / 2);
    MsgRequest req;
    req.source = QStringLiteral("TFormSession");
    req.title = dlg.windowTitle();
    m_sessionDialog = &dlg;
    MessageService::run(req, [&] { return dlg.exec(); });
    m_sessionDialog = nullptr;
}

void TFormMain::sessionReport(int p, const PostRow& row)
{
    SessionReportData data;
    // The header texts are read afresh for every report (defaults: the values
    // read last).
    ReadReportTitles(m_iniFile, m_reportTitle1, m_reportTitle2);
    data.title1 = m_reportTitle1;
    data.title2 = m_reportTitle2;
    {
        IniFile ini(m_iniFile);
        const QString sec = p == 1 ? QStringLiteral("Left") : QStringLiteral("Right");
        PostSettings s = postSettings(p);
        s.setTitle(CutAtSemicolon(ini.readString(sec, QStringLiteral("Title"), s.title)));
        controller(p).setSettings(s);
        data.postTitle = postSettings(p).title;
    }
    data.session = row;
    data.flagTextFile = post(p).locatorFile;
    QSqlDatabase d = threadDb(m_dbFile);
    QString err;
    if (!LoadSessionReport(d, p, data, &err)) {
        LogPost(p, QStringLiteral("Ошибка базы данных: %1").arg(err.trimmed()));
        return;
    }
    m_lastReport = BuildSessionReport(data);
    ReportPreview preview(m_lastReport, this);
    preview.setSaveTarget(m_baseDir, QStringLiteral("Сессия %1.pdf").arg(row.dTimeE.toString(QStringLiteral("dd.MM.yyyy HH-mm-ss"))));
    MsgRequest req;
    req.source = QStringLiteral("ReportPreview");
    req.title = m_lastReport.title;
    MessageService::run(req, [&] { return preview.exec(); });
    if (preview.printFailed()) {
        MsgRequest e;
        e.source = QStringLiteral("QMessageBox");
        e.title = QStringLiteral("Отчет");
        e.text = QStringLiteral("Ошибка печати данных");
        e.icon = MsgIcon::Error;
        MessageService::ask(this, e);
    }
}

// ---- operator actions ------------------------------------------------------------

void TFormMain::btRecClick(int p)
{
    controller(p).startSession(ui(p).eGosNumber->text());
}

void TFormMain::btStopClick(int p)
{
    controller(p).endSession(ui(p).eMassa->text());
}

void TFormMain::btStepOd_WriteClick(int p)
{
    controller(p).writeRate(ui(p).eNorma->text());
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
        req.title = windowTitle();   // the program's title captions its error boxes
        req.text = QStringLiteral("'%1' не является числом").arg(u.eNorma->text().trimmed());
        req.icon = MsgIcon::Error;
        MessageService::ask(this, req);
        return;
    }
    u.btStepOd_Write->setEnabled(std::fabs(*v - double(post(p).rate)) > 0.00001);
}

void TFormMain::btSostClick(int p)
{
    const PostState s = post(p);
    if (s.linkLost)
        return;
    // The window reads the flag files as they are now; the state panel takes
    // the severities from them again at the next poll.
    controller(p).reloadFlagFiles();
    TFormSitPrz dlg(FlagWindowOptions(), s.status, s.distributionFile, s.locatorFile, this);
    dlg.setWindowTitle(postSettings(p).title);
    MsgRequest req;
    req.source = QStringLiteral("TFormSitPrz");
    req.title = postSettings(p).title;
    MessageService::run(req, [&] { return dlg.exec(); });
    ui(p).btSost->setEnabled(true);
}

} // namespace ld
