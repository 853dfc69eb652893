#include "arhcommands.h"

#include "arhfiles.h"
#include "arhtables.h"
#include "locthread.h"
#include "modbusbox.h"
#include "question.h"
#include "readindex.h"
#include "regblocks.h"
#include "shortdt.h"
#include "tformmain.h"
#include "wait.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

namespace svc {

namespace {

// Enables the main window again on every way out of a command.
struct EnableGuard {
    QPointer<QWidget> w;
    explicit EnableGuard(QWidget* widget) : w(widget) {}
    ~EnableGuard()
    {
        if (w)
            w->setEnabled(true);
    }
};

const char* const kReadItems[ArchiveCount] = {"N12", "N14", "N16", "N17", "N32", "N36"};
const char* const kFileItems[ArchiveCount] = {"N13", "N15", "N18", "N19", "N31", "N35"};

const char* const kWords[ArchiveCount] = {"часовых", "суточных", "аварий", "вмешательств", "сессий", "тегов"};

const char* const kForeignTexts[ArchiveCount] = {
    "часовые данные контроллера ",           "суточные данные контроллера ",
    "диагностические сообщения контроллера ", "сообщения о вмешательствах оператора",
    "данные архива сессий контроллера ",      "данные архива тегов контроллера ",
};

const char* const kOpenFilters[ArchiveCount] = {
    "DataFiles(*.dat)|Архив часовых данных*.dat|DataFiles(*.*)|*.*",
    "DataFiles(*.dat)|Архив суточных данных*.dat|DataFiles(*.*)|*.*",
    "DataFiles(*.dat)|Архив диагностики*.dat|DataFiles(*.*)|*.*",
    "DataFiles(*.dat)|Архив вмешательств*.dat|DataFiles(*.*)|*.*",
    "DataFiles(*.dat)|Архив сессий*.dat|DataFiles(*.*)|*.*",
    "DataFiles(*.dat)|Архив тегов*.dat|DataFiles(*.*)|*.*",
};

void msg(int kind, const QString& a, const QString& b = QString())
{
    AskMsg(kind, a, b);
}

QString runOpenDialog(QWidget* parent, const QString& title, const QString& dir, const QString& filter)
{
    QFileDialog d(parent, title, dir);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setOption(QFileDialog::ReadOnly, true);
    d.setNameFilters(DialogNameFilters(filter));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return QString();
    return d.selectedFiles().first();
}

} // namespace

ArchiveCommands::ArchiveCommands(TFormMain& mainWindow) : QObject(&mainWindow), m_main(mainWindow)
{
    setObjectName("ArchiveCommands");
    for (int i = 0; i < ArchiveCount; ++i) {
        if (QAction* a = m_main.menuAction(QString::fromLatin1(kReadItems[i]))) {
            connect(a, &QAction::triggered, this, [this, i] { NhdmReadClick(i); });
            m_main.setCommandAvailable(a->objectName(), true);
        }
        if (QAction* a = m_main.menuAction(QString::fromLatin1(kFileItems[i]))) {
            connect(a, &QAction::triggered, this, [this, i] { FileReadClick(i); });
            m_main.setCommandAvailable(a->objectName(), true);
        }
    }
    // The state items are the main window's: it reads the state block and
    // hands it to this viewer.
    m_main.setArchiveStateViewer([this](int kind, const QByteArray& state) {
        if (kind < 1 || kind > ArchiveCount || state.size() < ArchiveState::Size)
            return;
        TFormIndex d(uint8_t(kind), ArchiveState::fromBytes(reinterpret_cast<const uint8_t*>(state.constData())),
                     &m_main);
        d.exec();
    });
}

ArchiveCommands::~ArchiveCommands() = default;

ArchiveDb* ArchiveCommands::database()
{
    if (!m_db)
        m_db = std::make_unique<ArchiveDb>(m_main.programDir() + QStringLiteral("DB"));
    if (!m_db->open())
        return nullptr;
    return m_db.get();
}

QString ArchiveCommands::workFile(int archive) const
{
    const ArchiveInfo* a = ArchiveByNumber(archive);
    return a ? m_main.programDir() + QStringLiteral("datafile.") + QString::fromLatin1(a->extension) : QString();
}

void ArchiveCommands::databaseError()
{
    const QString failure = m_db ? m_db->failure() : QString();
    msg(1, failure.isEmpty() ? QStringLiteral("Не удалось открыть базу данных архивов") : failure,
        m_db ? m_db->lastError() : QString());
}

ViewContext ArchiveCommands::viewContext()
{
    // The description files of the controller connected now (each start
    // sequence finds its own); a view that asks for one hands the choice back
    // (runView), so that it serves the whole program until the next start.
    m_flagLocator = m_main.flagLocatorFile();
    m_paramLocator = m_main.paramLocatorFile();
    ViewContext ctx;
    ctx.programDir = m_main.programDir();
    ctx.serialText = m_main.identTexts().exportSerial();
    if (m_main.identified()) {
        ctx.identSerial = m_main.identTexts().serialText;
        ctx.identProgram = m_main.identTexts().programName;
    }
    ctx.flagLocatorFile = &m_flagLocator;
    ctx.paramLocatorFile = &m_paramLocator;
    ctx.chooseLocator = [this](const QString& title, const QString& dir, const QString& filterName) {
        if (m_openChooser)
            return m_openChooser(title, dir, filterName);
        return runOpenDialog(&m_main, title, dir, filterName + QStringLiteral("|") + filterName + QStringLiteral("*.ini"));
    };
    return ctx;
}

ViewContext ArchiveCommands::fileViewContext(const QString& path)
{
    // The file's header names no controller: neither the connected one's
    // identification nor its description files stand for it. The view asks
    // for a description file it needs, and the choice serves it alone.
    ViewContext ctx = viewContext();
    ctx.sourceFile = QFileInfo(path).fileName();
    ctx.serialText = ExportNameSerial(ctx.sourceFile);
    ctx.identSerial.clear();
    ctx.identProgram.clear();
    m_fileFlagLocator.clear();
    m_fileParamLocator.clear();
    ctx.flagLocatorFile = &m_fileFlagLocator;
    ctx.paramLocatorFile = &m_fileParamLocator;
    return ctx;
}

bool ArchiveCommands::runView(int archive, QByteArray& records, DatHeader& header, uint8_t timesAdjusted,
                              const QVector<bool>* storedBad, const ViewContext* fileContext)
{
    std::unique_ptr<TArchiveView> view(
        CreateArchiveView(archive, &m_main, fileContext ? *fileContext : viewContext()));
    if (!view)
        return false;
    view->setData(&records, &header, timesAdjusted);
    if (storedBad)
        view->setStoredVerdicts(*storedBad);
    emit viewOpened(view.get());
    view->exec();
    // A description file chosen for the controller's records serves the
    // controller from now on.
    if (!fileContext) {
        if (m_flagLocator != m_main.flagLocatorFile())
            m_main.setFlagLocatorFile(m_flagLocator);
        if (m_paramLocator != m_main.paramLocatorFile())
            m_main.setParamLocatorFile(m_paramLocator);
    }
    QCoreApplication::processEvents();
    return true;
}

void ArchiveCommands::NhdmReadClick(int archive, bool momDataCall)
{
    UiBusyGuard busy;
    EnableGuard enable(&m_main);
    m_momDataCall = momDataCall;
    struct MomReset {
        bool& f;
        ~MomReset() { f = false; }
    } momReset{m_momDataCall};
    if (momDataCall)
        archive = ArchHour;
    const ArchiveInfo* info = ArchiveByNumber(archive);
    if (!info || !m_main.link())
        return;
    // The tables are named after the controller: without a usable serial
    // number and program name there is no table of its own, and a shared one
    // would mix controllers. Nothing is read.
    if (m_main.tableSuffix().isEmpty()) {
        msg(1, QStringLiteral("Архивы контроллера не сохраняются:"),
            QStringLiteral("заводской номер или наименование программы непригодны для имени таблицы"));
        return;
    }
    const StatusSink sink = m_main.statusSink();
    ControllerBlocks& blocks = m_main.console().blocks();
    bool ok;
    {
        WaitCursor wc;
        ok = blocks.readBlock(BlockRequest{uint8_t(info->stateBlock), 0, 7}, sink);
    }
    if (!ok)
        return;
    const QByteArray state = blocks.image().block(info->stateBlock);
    ArchiveState st = ArchiveState::fromBytes(reinterpret_cast<const uint8_t*>(state.constData()));
    // An empty or inconsistent archive is refused before any record is read.
    const QString bad = ValidateArchiveState(st, archive);
    if (!bad.isEmpty()) {
        msg(6, bad);
        return;
    }
    // The newest record's own time is the ring's last time (the period's end
    // and where a top-up counts from), whatever the state block tells; then
    // the oldest record's time is the period's start. A read that fails is
    // told, and the command goes on with what it knows.
    uint32_t newestTime = st.lastTime;
    PackedTime oldest{};
    LinkRecordReader reader(blocks, info->recordBlock, sink);
    {
        WaitCursor wc;
        uint32_t t = 0;
        bool crcOk = false;
        bool read = ReadRecordTime(reader, st, st.lastIndex, t, crcOk);
        if (read) {
            if (crcOk)
                newestTime = t;
            TakeNewestTime(blocks.image(), archive, st, t, crcOk);
            read = ReadRecordTime(reader, st, OldestIndex(st), t, crcOk);
            if (read)
                oldest = PackDateTime(ShownDateTime(t));
        }
        if (!read)
            msg(6, QStringLiteral("Данные из архива"), QStringLiteral("не прочитаны"));
    }
    const PackedTime newest = PackDateTime(ShownDateTime(newestTime));

    PackedTime start{}, end{};
    bool byDate = true;
    if (!momDataCall) {
        TFormShortDate d(&m_main);
        d.setup(oldest, newest, archive, st.recordCount, st.lastIndex);
        d.exec();
        if (!d.accepted())
            return;
        start = d.periodStart();
        end = d.periodEnd();
        byDate = d.choiceByDate();
        if (!byDate)
            m_sel = d.selection();
    }

    ArchiveDb* db = database();
    const QString table = ArchiveDb::tableName(archive, m_main.tableSuffix());
    if (!db || (!db->tableExists(table) && !db->createTable(archive, table))) {
        databaseError();
        return;
    }
    if (!byDate) {
        ArchiveToTable = 0;
    } else {
        ArchiveToTable = 1;
        bool err = false;
        const std::optional<uint32_t> last = db->lastSeconds(table, &err);
        if (err) {
            databaseError();
            return;
        }
        if (!last) {
            m_sel = ReadSelection::wholeRing(st);
            m_lastStored = 0;
        } else {
            m_lastStored = *last;
            WaitCursor wc;
            const TopUp t = CountNewerRecords(st, archive, *last, reader);
            if (!t.ok)
                msg(6, QStringLiteral("Данные из архива"), QStringLiteral("не прочитаны"));
            m_sel = ReadSelection::lastN(t.count);
        }
    }
    m_state = st;
    ReadArchiveFlow(archive, start, end, false);
}

bool ArchiveCommands::ReadArchiveFlow(int archive, const PackedTime& start, const PackedTime& end, bool reportMode)
{
    const ArchiveInfo* info = ArchiveByNumber(archive);
    if (!info)
        return false;
    EnableGuard enable(&m_main);
    const QString path = workFile(archive);
    const StatusSink sink = m_main.statusSink();
    StopRead = false;
    DownloadRunning = true;
    {
        WaitCursor wc;
        // No owner: a child of the disabled main window would be disabled too.
        TFormWait wait(nullptr, 1, QString::fromUtf8(kWords[archive]));
        wait.setCentreOn(&m_main);
        wait.ProgressBar1->setRange(0, std::max(1, int(m_sel.count)));
        wait.ProgressBar1->setValue(0);
        m_main.setEnabled(false);
        wait.show();
        wait.raise();
        wait.activateWindow();
        wait.repaint();
        QCoreApplication::processEvents();

        DownloadJob job;
        job.archive = archive;
        job.state = m_state;
        job.selection = m_sel;
        job.toTable = ArchiveToTable != 0;
        job.db = job.toTable ? database() : nullptr;
        job.table = ArchiveDb::tableName(archive, m_main.tableSuffix());
        job.lastStored = m_lastStored;
        job.workFile = path;
        job.stop = &StopRead;
        QProgressBar* bar = wait.ProgressBar1;
        job.progress = [bar](int done, int) { bar->setValue(done); };
        LinkRecordReader reader(m_main.console().blocks(), info->recordBlock, sink);
        m_lastDownload = DownloadRecords(job, reader);
    }
    DownloadRunning = false;
    m_main.setStatusPanel(3, QString());
    if (QTimer* t = m_main.timerMessage())
        t->start();
    m_main.setEnabled(true);
    m_main.raise();
    m_main.activateWindow();

    const DownloadResult& res = m_lastDownload;
    if (res.fileError) {
        msg(6, res.requests == 0 ? QStringLiteral("Ошибка открытия файла") : QStringLiteral("Сбой при работе с файлом"));
        return false;
    }
    // A report tells once, for all its parts, that records could not be read.
    if (res.readFailed && !reportMode)
        msg(6, QStringLiteral("Данные из архива"),
            res.read == 0 ? QStringLiteral("не прочитаны") : QStringLiteral("прочитаны не полностью"));
    if (res.dbError) {
        databaseError();
        return false;
    }
    if (m_momDataCall)
        return true;

    SkipRecordCrc = 0;
    QByteArray records;
    // Period reads: the rows' stored verdicts mark the records rebuilt from
    // the table (their checksums are not tested again).
    QVector<bool> storedBad;
    if (ArchiveToTable) {
        SkipRecordCrc = 1;
        if (!periodRows(archive, start, end, records, storedBad))
            return false;
    }
    if (reportMode)
        return true;
    if (!ReadWorkFile(path, info->recordSize, records)) {
        msg(6, QStringLiteral("Ошибка открытия файла"));
        return false;
    }
    if (records.isEmpty()) {
        msg(6, QStringLiteral("Ошибка чтения из файла"));
        return false;
    }
    const int count = int(records.size() / info->recordSize);
    DatHeader header = DatHeader::forArchive(archive, archive == ArchHour || !m_main.link()
                                                          ? uint8_t(0)
                                                          : m_main.link()->slaveAddress);
    header.recordCount = uint32_t(count);
    if (archive == ArchHour || archive == ArchDay) {
        header.setPeriodPacked(start, end);
    } else {
        const auto* p = reinterpret_cast<const uint8_t*>(records.constData());
        header.setPeriodSeconds(GetU32LE(p), GetU32LE(p + qsizetype(count - 1) * info->recordSize));
    }
    storedBad.resize(count);
    return runView(archive, records, header, 0, ArchiveToTable ? &storedBad : nullptr);
}

bool ArchiveCommands::periodRows(int archive, const PackedTime& start, const PackedTime& end, QByteArray& records,
                                 QVector<bool>& storedBad)
{
    ArchiveDb* db = database();
    const QString table = ArchiveDb::tableName(archive, m_main.tableSuffix());
    WaitCursor wc;
    if (!db || (!db->tableExists(table) && !db->createTable(archive, table))
        || !db->selectPeriod(archive, table, PackedTimeText(start), PackedTimeText(end), records, &storedBad)) {
        databaseError();
        return false;
    }
    if (!WriteWorkFile(workFile(archive), records)) {
        msg(6, QStringLiteral("Ошибка открытия файла"));
        return false;
    }
    if (!db->fillReportTables(archive, records, start, end, &storedBad)) {
        databaseError();
        return false;
    }
    return true;
}

bool ArchiveCommands::ReportRows(int archive, const PackedTime& start, const PackedTime& end)
{
    if (!ArchiveByNumber(archive))
        return false;
    ArchiveToTable = 1;
    SkipRecordCrc = 1;
    QByteArray records;
    QVector<bool> storedBad;
    return periodRows(archive, start, end, records, storedBad);
}

bool ArchiveCommands::ReportFlow(int archive, const ArchiveState& st, const ReadSelection& sel, uint32_t lastStored,
                                 const PackedTime& start, const PackedTime& end)
{
    m_state = st;
    m_sel = sel;
    m_lastStored = lastStored;
    m_momDataCall = false;
    ArchiveToTable = 1;
    return ReadArchiveFlow(archive, start, end, true);
}

void ArchiveCommands::FileReadClick(int archive)
{
    const ArchiveInfo* info = ArchiveByNumber(archive);
    if (!info)
        return;
    const QString title = QStringLiteral("Выберите файл с данными");
    const QString dir = m_main.programDir() + QString::fromLatin1(info->folder);
    const QString filter = QString::fromUtf8(kOpenFilters[archive]);
    const QString path = m_openChooser ? m_openChooser(title, dir, filter) : runOpenDialog(&m_main, title, dir, filter);
    if (path.isEmpty())
        return;
    ExportFile f;
    switch (ReadExportFile(path, archive, f)) {
    case ExportReadStatus::OpenFailed:
        msg(1, QStringLiteral("Сбой при работе с файлом"));
        return;
    case ExportReadStatus::Foreign:
        msg(1, QStringLiteral("Файл %1 не является файлом, содержащим").arg(QFileInfo(path).fileName()),
            QString::fromUtf8(kForeignTexts[archive]));
        return;
    case ExportReadStatus::Truncated:
        msg(1, QStringLiteral("Файл %1 поврежден:").arg(QFileInfo(path).fileName()),
            QStringLiteral("записей в нем меньше, чем указано в заголовке"));
        return;
    case ExportReadStatus::Ok:
        break;
    }
    SkipRecordCrc = 1;
    const ViewContext ctx = fileViewContext(path);
    runView(archive, f.records, f.header, 1, nullptr, &ctx);
}

void TopUpHourlyArchive(TFormMain& mainWindow)
{
    if (auto* c = mainWindow.findChild<ArchiveCommands*>("ArchiveCommands"))
        c->NhdmReadClick(ArchHour, true);
}

} // namespace svc
