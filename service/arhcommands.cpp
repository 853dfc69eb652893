/*
 * Runs the archive commands: reading a controller's archive ring into a per-controller database
 * table or into a work file, showing the records in a view, and opening exported archive files.
 * Each entry point hands a coroutine to the console's run. readCourse reads the state block, reads
 * the ring's newest and oldest record times on the link, asks for a period, and works out which
 * records are newer than the table's last stored time. It then passes a FlowSource to
 * ReadArchiveFlow, which downloads on the link through a database connection of its own, reads the
 * period's rows back through database() and opens the view through runView. After each co_await
 * the console may have closed, so closed() is checked before going on.
 */
#include "arhcommands.h"

#include "arhfiles.h"
#include "arhtables.h"
#include "console.h"
#include "modbusbox.h"
#include "question.h"
#include "readindex.h"
#include "regblocks.h"
#include "shortdt.h"
#include "wait.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

namespace svc {

namespace {

// Enables the main window again on every way out of a command.
struct EnableGuard {
    // A QPointer, so the destructor skips the call if the window was destroyed while the command
    // was suspended.
    QPointer<QWidget> w;
    explicit EnableGuard(QWidget* widget) : w(widget) {}
    // Runs when the coroutine frame unwinds, so early co_returns after failures or cancelled
    // dialogs also re-enable the window.
    ~EnableGuard()
    {
        if (w)
            w->setEnabled(true);
    }
};

// Indexed directly by archive number once ArchiveByNumber has accepted it; shown in the wait
// window of ReadArchiveFlow.
const char* const kWords[ArchiveCount] = {"часовых", "суточных", "аварий", "вмешательств", "сессий", "тегов"};

// Second line of the message shown when a chosen file does not hold the expected archive.
const char* const kForeignTexts[ArchiveCount] = {
    "часовые данные контроллера ",           "суточные данные контроллера ",
    "диагностические сообщения контроллера ", "сообщения о вмешательствах оператора",
    "данные архива сессий контроллера ",      "данные архива тегов контроллера ",
};

// Pipe-separated filter text, turned into Qt name filters by DialogNameFilters in runOpenDialog.
const char* const kOpenFilters[ArchiveCount] = {
    "DataFiles(*.dat)|Архив часовых данных*.dat|DataFiles(*.*)|*.*",
    "DataFiles(*.dat)|Архив суточных данных*.dat|DataFiles(*.*)|*.*",
    "DataFiles(*.dat)|Архив диагностики*.dat|DataFiles(*.*)|*.*",
    "DataFiles(*.dat)|Архив вмешательств*.dat|DataFiles(*.*)|*.*",
    "DataFiles(*.dat)|Архив сессий*.dat|DataFiles(*.*)|*.*",
    "DataFiles(*.dat)|Архив тегов*.dat|DataFiles(*.*)|*.*",
};

// Forwards the kind and both texts to AskMsg; the second text defaults to empty.
void msg(int kind, const QString& a, const QString& b = QString())
{
    AskMsg(kind, a, b);
}

// The newest and oldest records' times, read in one job.
struct RingEnds {
    bool read = false;        // both read
    ArchiveState state;       // the newest record's own time taken in
    uint32_t newestTime = 0;  // the ring's last time
    // Stays default-constructed when either record-time read fails.
    PackedTime oldest{};
};

// Returns the one existing file chosen, or an empty string when the modal dialog is cancelled or
// nothing is selected.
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

ArchiveCommands::ArchiveCommands(const CommandContext& context, QObject* parent) : QObject(parent), m_ctx(context)
{
    setObjectName("ArchiveCommands");
}

ArchiveCommands::~ArchiveCommands() = default;

QString ArchiveCommands::programDir() const
{
    return m_ctx.console.programDir();
}

QString ArchiveCommands::tableSuffix() const
{
    return m_ctx.console.tableSuffix();
}

void ArchiveCommands::showArchiveState(int kind, const QByteArray& state)
{
    // Kinds outside 1..ArchiveCount and buffers shorter than ArchiveState::Size show nothing.
    if (kind < 1 || kind > ArchiveCount || state.size() < ArchiveState::Size)
        return;
    TFormIndex d(uint8_t(kind), ArchiveState::fromBytes(reinterpret_cast<const uint8_t*>(state.constData())),
                 m_ctx.window);
    d.exec();
}

// The object is created once and kept, but open() is tried on every call; on failure null is
// returned while m_db stays, so databaseError can read its failure texts.
ArchiveDb* ArchiveCommands::database()
{
    if (!m_db)
        m_db = std::make_unique<ArchiveDb>(programDir() + QStringLiteral("DB"));
    if (!m_db->open())
        return nullptr;
    return m_db.get();
}

// For example, the program folder, then "datafile.", then the archive's extension; empty for an
// unknown archive number.
QString ArchiveCommands::workFile(int archive) const
{
    const ArchiveInfo* a = ArchiveByNumber(archive);
    return a ? programDir() + QStringLiteral("datafile.") + QString::fromLatin1(a->extension) : QString();
}

void ArchiveCommands::databaseError()
{
    // With no database object or no failure text, a general text is shown instead; the database's
    // last error follows as the second line.
    const QString failure = m_db ? m_db->failure() : QString();
    msg(1, failure.isEmpty() ? QStringLiteral("Не удалось открыть базу данных архивов") : failure,
        m_db ? m_db->lastError() : QString());
}

ViewContext ArchiveCommands::viewContext()
{
    // The description files of the controller connected now (each start
    // sequence finds its own); a view that asks for one hands the choice back
    // (runView), so that it serves the whole program until the next start.
    const ConsoleController& console = m_ctx.console;
    // Refreshed on every call, so the pointers put into the context below always point at members
    // holding the console's current choice.
    m_flagLocator = console.flagLocatorFile();
    m_paramLocator = console.paramLocatorFile();
    ViewContext ctx;
    ctx.programDir = programDir();
    ctx.serialText = console.identTexts().exportSerial();
    if (console.identified()) {
        ctx.identSerial = console.identTexts().serialText;
        ctx.identProgram = console.identTexts().programName;
    }
    ctx.flagLocatorFile = &m_flagLocator;
    ctx.paramLocatorFile = &m_paramLocator;
    // Captures this: m_openChooser is used when set; otherwise a dialog opens with the filter
    // built as "name|name*.ini".
    ctx.chooseLocator = [this](const QString& title, const QString& dir, const QString& filterName) {
        if (m_openChooser)
            return m_openChooser(title, dir, filterName);
        return runOpenDialog(m_ctx.window, title, dir,
                             filterName + QStringLiteral("|") + filterName + QStringLiteral("*.ini"));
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
    // The serial comes from the file name, not from the connected controller.
    ctx.serialText = ExportNameSerial(ctx.sourceFile);
    ctx.identSerial.clear();
    ctx.identProgram.clear();
    // Cleared on each call so that one file's choice never carries over to the next file.
    m_fileFlagLocator.clear();
    m_fileParamLocator.clear();
    ctx.flagLocatorFile = &m_fileFlagLocator;
    ctx.paramLocatorFile = &m_fileParamLocator;
    // Times adjusted in the file already; no CRC test.
    ctx.skipRecordCrc = true;
    return ctx;
}

// False only when no view exists for the archive; otherwise true once the modal view has closed.
bool ArchiveCommands::runView(int archive, QByteArray& records, DatHeader& header, uint8_t timesAdjusted,
                              const ViewContext& context, const QVector<bool>* storedBad, bool fromFile)
{
    std::unique_ptr<TArchiveView> view(CreateArchiveView(archive, m_ctx.window, context));
    if (!view)
        return false;
    // The view holds pointers to the caller's records and header; they outlive it because exec is
    // modal inside this call.
    view->setData(&records, &header, timesAdjusted);
    if (storedBad)
        view->setStoredVerdicts(*storedBad);
    // Emitted before exec, so connected slots get the view before its modal loop starts.
    emit viewOpened(view.get());
    view->exec();
    // A description file chosen for the controller's records serves the
    // controller from now on (while it is connected: a closed console keeps
    // nothing).
    ConsoleController& console = m_ctx.console;
    // Only controller reads write back, and a setter is called only when the name changed in the
    // view.
    if (!fromFile && !console.closed()) {
        if (m_flagLocator != console.flagLocatorFile())
            console.setFlagLocatorFile(m_flagLocator);
        if (m_paramLocator != console.paramLocatorFile())
            console.setParamLocatorFile(m_paramLocator);
    }
    return true;
}

void ArchiveCommands::NhdmReadClick(int archive)
{
    // The lambda returns the coroutine's task, which the console runs as its current command.
    m_ctx.console.run([this, archive] { return readCourse(archive, false); });
}

void ArchiveCommands::TopUpHourlyArchive()
{
    m_ctx.console.run([this] { return readCourse(ArchHour, true); });
}

Task<> ArchiveCommands::readCourse(int archive, bool momDataCall)
{
    ConsoleController& console = m_ctx.console;
    // The status poll waits for the whole command, its windows included.
    PollHold hold = console.holdPolling();
    EnableGuard enable(m_ctx.window);
    // The top-up always works on the hourly archive, whatever number is passed.
    if (momDataCall)
        archive = ArchHour;
    const ArchiveInfo* info = ArchiveByNumber(archive);
    // An unknown archive or a missing link ends the command silently.
    if (!info || !console.link())
        co_return;
    // The tables are named after the controller: without a usable serial
    // number and program name there is no table of its own, and a shared one
    // would mix controllers. Nothing is read.
    if (tableSuffix().isEmpty()) {
        msg(1, QStringLiteral("Архивы контроллера не сохраняются:"),
            QStringLiteral("заводской номер или наименование программы непригодны для имени таблицы"));
        co_return;
    }
    bool ok;
    {
        WaitCursor wc;
        // Reads 7 registers of the state block from offset 0; the wait cursor lives only for this
        // read because of the inner scope.
        ok = co_await console.readBlock(uint8_t(info->stateBlock), 0, 7);
    }
    if (!ok || console.closed())
        co_return;
    ArchiveState st = ArchiveState::fromImage(console.blocks().image(), info->stateBlock);
    // An empty or inconsistent archive is refused before any record is read.
    const QString bad = ValidateArchiveState(st, archive);
    if (!bad.isEmpty()) {
        msg(6, bad);
        co_return;
    }
    // The newest record's own time is the ring's last time (the period's end
    // and where a top-up counts from), whatever the state block tells; then
    // the oldest record's time is the period's start. A read that fails is
    // told, and the command goes on with what it knows.
    ControllerBlocks* blocks = &console.blocks();
    // Values are copied into the lambda because it runs on the status thread; only the blocks
    // object is shared by pointer.
    const StatusSink sink = console.statusSink();
    const int recordBlock = info->recordBlock;
    RingEnds ends;
    {
        WaitCursor wc;
        // The newest record is read first. When its CRC holds, its time replaces the state's
        // lastTime, and TakeNewestTime folds it into the state and the image. The oldest record is
        // read only if the first read succeeded; a failure anywhere leaves read false.
        const std::function<RingEnds()> readEnds = [blocks, recordBlock, sink, st, archive] {
            RingEnds e;
            e.state = st;
            e.newestTime = st.lastTime;
            LinkRecordReader reader(*blocks, recordBlock, sink);
            uint32_t t = 0;
            bool crcOk = false;
            bool read = ReadRecordTime(reader, e.state, e.state.lastIndex, t, crcOk);
            if (read) {
                if (crcOk)
                    e.newestTime = t;
                TakeNewestTime(blocks->image(), archive, e.state, t, crcOk);
                read = ReadRecordTime(reader, e.state, OldestIndex(e.state), t, crcOk);
                if (read)
                    e.oldest = PackDateTime(ShownDateTime(t));
            }
            e.read = read;
            return e;
        };
        // The job runs on the link's thread; the course resumes here with its result.
        ends = co_await console.onLink<RingEnds>(readEnds);
    }
    if (console.closed())
        co_return;
    // Takes the state as the job left it; after a failed first read it is the state block's own
    // copy.
    st = ends.state;
    // On failure the course goes on, with the state block's time as the newest and a default
    // oldest time.
    if (!ends.read) {
        msg(6, QStringLiteral("Данные из архива"), QStringLiteral("не прочитаны"));
        if (console.closed())
            co_return;
    }
    const PackedTime newest = PackDateTime(ShownDateTime(ends.newestTime));

    FlowSource source;
    source.momDataCall = momDataCall;
    PackedTime start{}, end{};
    bool byDate = true;
    // A top-up asks nothing: start and end stay zero and byDate stays true.
    if (!momDataCall) {
        TFormShortDate d(m_ctx.window);
        d.setup(ends.oldest, newest, archive, st.recordCount, st.lastIndex);
        d.exec();
        // The console may have closed while the window was open.
        if (!d.accepted() || console.closed())
            co_return;
        start = d.periodStart();
        end = d.periodEnd();
        byDate = d.choiceByDate();
        // A choice by count instead of by date sends the records raw to the work file rather than
        // into the table.
        if (!byDate)
            source.selection = d.selection();
    }

    ArchiveDb* db = database();
    const QString table = ArchiveDb::tableName(archive, tableSuffix());
    // A missing table is created; failing to open, check or create it ends the command with the
    // database's message.
    if (!db || (!db->tableExists(table) && !db->createTable(archive, table))) {
        databaseError();
        co_return;
    }
    source.toTable = byDate;
    if (byDate) {
        bool err = false;
        // err separates a failed query from an empty table, which gives nullopt.
        const std::optional<uint32_t> last = db->lastSeconds(table, &err);
        if (err) {
            databaseError();
            co_return;
        }
        // An empty table takes the whole ring, and every record counts as newer than 0.
        if (!last) {
            source.selection = ReadSelection::wholeRing(st);
            source.lastStored = 0;
        } else {
            source.lastStored = *last;
            TopUp t;
            {
                WaitCursor wc;
                const uint32_t lastStored = *last;
                // Counts, on the link's thread, the ring records newer than the last stored time.
                const std::function<TopUp()> count = [blocks, recordBlock, sink, st, archive, lastStored] {
                    LinkRecordReader reader(*blocks, recordBlock, sink);
                    return CountNewerRecords(st, archive, lastStored, reader);
                };
                t = co_await console.onLink<TopUp>(count);
            }
            if (console.closed())
                co_return;
            // A failed count is told, and the course still goes on with t.count.
            if (!t.ok) {
                msg(6, QStringLiteral("Данные из архива"), QStringLiteral("не прочитаны"));
                if (console.closed())
                    co_return;
            }
            // Only the newest t.count records are read; for example, 5 records newer than the
            // stored time give lastN(5).
            source.selection = ReadSelection::lastN(t.count);
        }
    }
    source.state = st;
    // The flow's result is not needed here; failures have already been told inside it.
    co_await ReadArchiveFlow(archive, start, end, false, source);
}

Task<bool> ArchiveCommands::ReadArchiveFlow(int archive, PackedTime start, PackedTime end, bool reportMode,
                                            FlowSource source)
{
    const ArchiveInfo* info = ArchiveByNumber(archive);
    if (!info)
        co_return false;
    ConsoleController& console = m_ctx.console;
    if (console.closed())
        co_return false;
    QWidget* window = m_ctx.window;
    EnableGuard enable(window);
    const QString path = workFile(archive);
    {
        WaitCursor wc;
        // No owner: a child of the disabled main window would be disabled too.
        TFormWait wait(nullptr, 1, QString::fromUtf8(kWords[archive]));
        wait.setCentreOn(window);
        // The maximum is at least 1, because a 0..0 range would make a QProgressBar show a busy
        // indicator instead of progress.
        wait.ProgressBar1->setRange(0, std::max(1, int(source.selection.count)));
        wait.ProgressBar1->setValue(0);
        // Only the main window is disabled; the unowned wait window stays usable for cancelling.
        if (window)
            window->setEnabled(false);
        wait.show();
        wait.raise();
        wait.activateWindow();

        // The records go on the status thread, into the table through a
        // connection of that thread's own (opened and closed by the job), or
        // raw into the work file. The progress and the cancel cross over.
        DownloadJob job;
        job.archive = archive;
        job.state = source.state;
        job.selection = source.selection;
        job.toTable = source.toTable;
        job.table = ArchiveDb::tableName(archive, tableSuffix());
        job.lastStored = source.lastStored;
        job.workFile = path;
        // The cancel flag is read by the job on the other thread; the shared_ptr keeps it alive
        // for as long as the job holds it.
        const std::shared_ptr<const std::atomic<bool>> cancel = wait.cancel();
        const QPointer<QProgressBar> bar = wait.ProgressBar1;
        ConsoleController* gui = &console;
        // Called on the link's thread; the value is posted to the GUI thread, and the QPointer
        // skips the update if the bar is gone.
        job.progress = [gui, bar](int done, int) {
            gui->onGui([bar, done] {
                if (bar)
                    bar->setValue(done);
            });
        };
        ControllerBlocks* blocks = &console.blocks();
        const StatusSink sink = console.statusSink();
        const int recordBlock = info->recordBlock;
        const QString dbFolder = programDir() + QStringLiteral("DB");
        // Mutable because it sets db and stop on its own copy of the job; the ArchiveDb is created
        // and destroyed inside the job, so its connection belongs to the link's thread.
        const std::function<DownloadResult()> download = [job, cancel, blocks, recordBlock, sink, dbFolder]() mutable {
            std::unique_ptr<ArchiveDb> db;
            if (job.toTable) {
                db = std::make_unique<ArchiveDb>(dbFolder);
                job.db = db.get();
            }
            job.stop = cancel.get();
            LinkRecordReader reader(*blocks, recordBlock, sink);
            return DownloadRecords(job, reader);
        };
        // Kept in a member so that callers of ReportFlow can read readFailed through
        // lastDownload().
        m_lastDownload = co_await console.onLink<DownloadResult>(download);
        if (console.closed())
            co_return false;
    }
    if (m_ctx.setStatusPanel)
        m_ctx.setStatusPanel(3, QString());
    if (m_ctx.clearMessageLater)
        m_ctx.clearMessageLater();
    if (window) {
        window->setEnabled(true);
        window->raise();
        window->activateWindow();
    }

    const DownloadResult& res = m_lastDownload;
    if (res.fileError) {
        // No requests means the file failed before any record was read; otherwise it failed part
        // way.
        msg(6, res.requests == 0 ? QStringLiteral("Ошибка открытия файла") : QStringLiteral("Сбой при работе с файлом"));
        co_return false;
    }
    // A report tells once, for all its parts, that records could not be read.
    if (res.readFailed && !reportMode) {
        msg(6, QStringLiteral("Данные из архива"),
            res.read == 0 ? QStringLiteral("не прочитаны") : QStringLiteral("прочитаны не полностью"));
        if (console.closed())
            co_return false;
    }
    if (res.dbError) {
        // Told in the window's words of the download's own connection.
        if (database())
            m_db->noteFailure(res.failure, res.error);
        databaseError();
        co_return false;
    }
    // The top-up ends after the download and shows no view.
    if (source.momDataCall)
        co_return true;

    QByteArray records;
    // Period reads: the rows' stored verdicts mark the records rebuilt from
    // the table (their checksums are not tested again).
    QVector<bool> storedBad;
    if (source.toTable) {
        // Table reads take the period's rows from the table; periodRows also writes them to the
        // work file, which is read back below.
        if (!periodRows(archive, start, end, records, storedBad))
            co_return false;
    }
    // Report mode stops once the report tables are filled.
    if (reportMode)
        co_return true;
    // Both paths read the work file: the raw download, or the rows periodRows wrote.
    if (!ReadWorkFile(path, info->recordSize, records)) {
        msg(6, QStringLiteral("Ошибка открытия файла"));
        co_return false;
    }
    if (records.isEmpty()) {
        msg(6, QStringLiteral("Ошибка чтения из файла"));
        co_return false;
    }
    const int count = int(records.size() / info->recordSize);
    // Hourly headers always carry address 0; other archives carry the link's slave address, or 0
    // when there is no link.
    DatHeader header = DatHeader::forArchive(archive, archive == ArchHour || !console.link()
                                                          ? uint8_t(0)
                                                          : console.link()->slaveAddress);
    header.recordCount = uint32_t(count);
    // Hourly and daily use the chosen period. Others take the leading little-endian 32-bit time of
    // the first and last records; with 3 records, these sit at offsets 0 and 2 × recordSize.
    if (archive == ArchHour || archive == ArchDay) {
        header.setPeriodPacked(start, end);
    } else {
        const auto* p = reinterpret_cast<const uint8_t*>(records.constData());
        header.setPeriodSeconds(GetU32LE(p), GetU32LE(p + qsizetype(count - 1) * info->recordSize));
    }
    // Makes the verdict list match the record count, whether it came from the table or not.
    storedBad.resize(count);
    ViewContext ctx = viewContext();
    ctx.periodOfDates = source.toTable;
    ctx.skipRecordCrc = source.toTable;
    // Times are not adjusted here (0), and stored verdicts are passed only for table reads.
    co_return runView(archive, records, header, 0, ctx, source.toTable ? &storedBad : nullptr);
}

// Selects the period's rows, writes them to the work file, then fills the report tables. Each
// failure is told before false is returned.
bool ArchiveCommands::periodRows(int archive, const PackedTime& start, const PackedTime& end, QByteArray& records,
                                 QVector<bool>& storedBad)
{
    ArchiveDb* db = database();
    const QString table = ArchiveDb::tableName(archive, tableSuffix());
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
    // An unknown archive fails without a message; the rows and verdicts read are then dropped.
    if (!ArchiveByNumber(archive))
        return false;
    QByteArray records;
    QVector<bool> storedBad;
    return periodRows(archive, start, end, records, storedBad);
}

Task<bool> ArchiveCommands::ReportFlow(int archive, ArchiveState st, ReadSelection sel, uint32_t lastStored,
                                       PackedTime start, PackedTime end)
{
    FlowSource source;
    source.state = st;
    source.selection = sel;
    source.lastStored = lastStored;
    source.toTable = true;
    // Always goes into the table and in report mode, so no view is shown and read failures are
    // left for the caller to tell.
    co_return co_await ReadArchiveFlow(archive, start, end, true, source);
}

void ArchiveCommands::FileReadClick(int archive)
{
    m_ctx.console.run([this, archive] { return fileCourse(archive); });
}

// Asks for a file, checks it with ReadExportFile, and shows a view of its records with times
// marked as adjusted (1). fromFile keeps any description file chosen in that view from reaching
// the console.
Task<> ArchiveCommands::fileCourse(int archive)
{
    const ArchiveInfo* info = ArchiveByNumber(archive);
    if (!info)
        co_return;
    const QString title = QStringLiteral("Выберите файл с данными");
    const QString dir = programDir() + QString::fromLatin1(info->folder);
    const QString filter = QString::fromUtf8(kOpenFilters[archive]);
    const QString path =
        m_openChooser ? m_openChooser(title, dir, filter) : runOpenDialog(m_ctx.window, title, dir, filter);
    // A cancelled dialog or a console closed while the dialog was open ends the command.
    if (path.isEmpty() || m_ctx.console.closed())
        co_return;
    ExportFile f;
    switch (ReadExportFile(path, archive, f)) {
    case ExportReadStatus::OpenFailed:
        msg(1, QStringLiteral("Сбой при работе с файлом"));
        co_return;
    case ExportReadStatus::Foreign:
        // The message names only the file, not its full path.
        msg(1, QStringLiteral("Файл %1 не является файлом, содержащим").arg(QFileInfo(path).fileName()),
            QString::fromUtf8(kForeignTexts[archive]));
        co_return;
    case ExportReadStatus::Truncated:
        msg(1, QStringLiteral("Файл %1 поврежден:").arg(QFileInfo(path).fileName()),
            QStringLiteral("записей в нем меньше, чем указано в заголовке"));
        co_return;
    case ExportReadStatus::Ok:
        break;
    }
    runView(archive, f.records, f.header, 1, fileViewContext(path), nullptr, true);
}

} // namespace svc
