/*
 * Runs the report commands as console courses built from coroutines. gather holds the status poll
 * and finds the range of the report's archive, from the controller or else from the stored rows.
 * It then asks for the period, clears the report tables and runs three parts in order: the
 * report's archive, diagnostics and interventions. Each part either tops up its table from the
 * controller or takes only the stored rows. Two flags shared across one report tie the steps
 * together: m_linkDown stops every later read once one has failed, and m_newestUnread records that
 * a download was left out, so reportCourse tells the operator once before building and previewing
 * the document. LookRep opens a saved PDF.
 */
#include "repcommands.h"

#include "arhcommands.h"
#include "arhfiles.h"
#include "arhtables.h"
#include "console.h"
#include "firm.h"
#include "question.h"
#include "regblocks.h"
#include "repdt.h"
#include "reportpreview.h"
#include "reptables.h"
#include "wait.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace svc {

namespace {

// Message boxes go through AskMsg. This file uses kinds 1 and 6.
void msg(int kind, const QString& a, const QString& b = QString())
{
    AskMsg(kind, a, b);
}

void notRead()
{
    msg(6, QStringLiteral("Данные из архива"), QStringLiteral("не прочитаны"));
}

// Records are stored and compared in this packed form, so the range that comes back from the
// controller can be compared directly with stored rows.
PackedTime packedOf(uint32_t controllerSeconds)
{
    // As shown to the operator and stored in the tables: summer hour added.
    return PackDateTime(ShownDateTime(controllerSeconds));
}

} // namespace

const char* const ReportCommands::kNewestUnreadText[2] = {
    "Последние записи архивов не прочитаны из контроллера",
    "(отчет составлен по записям, сохраненным в компьютере)"};

ReportCommands::ReportCommands(const CommandContext& context, ArchiveCommands& archives, QObject* parent)
    : QObject(parent), m_ctx(context), m_archives(archives)
{
    setObjectName("ReportCommands");
}

Task<std::optional<ReportCommands::RecordTime>> ReportCommands::readRecord(int archive, ArchiveState st,
                                                                           uint16_t index)
{
    // Once a read has failed for good, every later read returns empty at once, without using the
    // link.
    if (m_linkDown)
        co_return std::nullopt;
    ConsoleController& console = m_ctx.console;
    // The closure passed to onLink captures only values and a pointer, so it does not refer to
    // this coroutine's locals or to this object.
    ControllerBlocks* blocks = &console.blocks();
    const StatusSink sink = console.statusSink();
    const int recordBlock = ArchiveByNumber(archive)->recordBlock;
    std::optional<RecordTime> t;
    {
        WaitCursor wc;
        const std::function<std::optional<RecordTime>()> read = [blocks, recordBlock, sink, st, index] {
            LinkRecordReader reader(*blocks, recordBlock, sink);
            RecordTime r;
            // A failed read turns into an empty optional. That empty result then sets m_linkDown
            // below.
            if (!ReadRecordTime(reader, st, index, r.seconds, r.crcOk))
                return std::optional<RecordTime>();
            return std::optional<RecordTime>(r);
        };
        t = co_await console.onLink<std::optional<RecordTime>>(read);
    }
    if (!t)
        m_linkDown = true;
    co_return t;
}

Task<std::optional<ArchiveState>> ReportCommands::readState(int archive)
{
    if (m_linkDown)
        co_return std::nullopt;
    const ArchiveInfo* info = ArchiveByNumber(archive);
    ConsoleController& console = m_ctx.console;
    bool ok;
    {
        WaitCursor wc;
        ok = co_await console.readBlock(uint8_t(info->stateBlock), 0, 7);
    }
    if (!ok) {
        m_linkDown = true;
        co_return std::nullopt;
    }
    // The state is parsed from the data image that the block read has just filled.
    co_return ArchiveState::fromImage(console.blocks().image(), info->stateBlock);
}

Task<std::optional<ReportCommands::Range>> ReportCommands::readRange(int archive, ArchiveState st)
{
    // The newest record, at lastIndex, is read first and the oldest one second. If either read
    // fails, the whole range fails and nothing is returned.
    const std::optional<RecordTime> tNew = co_await readRecord(archive, st, uint16_t(st.lastIndex));
    if (!tNew)
        co_return std::nullopt;
    const std::optional<RecordTime> tOld = co_await readRecord(archive, st, uint16_t(OldestIndex(st)));
    if (!tOld)
        co_return std::nullopt;
    Range r;
    r.newest = packedOf(tNew->seconds);
    r.oldest = packedOf(tOld->seconds);
    r.state = st;
    // The crcOk flag of the newest record goes along with its time into TakeNewestTime.
    TakeNewestTime(m_ctx.console.blocks().image(), archive, r.state, tNew->seconds, tNew->crcOk);
    co_return r;
}

bool ReportCommands::fromStored(ArchiveCommands& ac, int archive, const PackedTime& start, const PackedTime& end)
{
    // Taking only stored rows always marks the newest records as unread, even when the stored rows
    // later fail.
    m_newestUnread = true;
    return ac.ReportRows(archive, start, end);
}

Task<ReportCommands::Part> ReportCommands::runPart(ArchiveCommands& ac, int archive, std::optional<ArchiveState> known,
                                                   PackedTime start, PackedTime end)
{
    ArchiveDb* db = ac.database();
    const QString table = ArchiveDb::tableName(archive, m_ctx.console.tableSuffix());
    // If there is no database, or the table is missing and cannot be created, the part fails after
    // the database error has been shown.
    if (!db || (!db->tableExists(table) && !db->createTable(archive, table))) {
        ac.databaseError();
        co_return Part::Failed;
    }
    // Stored rows alone count as Skipped when they are taken and as Failed when they are not.
    // Skipped still lets the report go on.
    auto stored = [&] { return fromStored(ac, archive, start, end) ? Part::Skipped : Part::Failed; };

    // The ring: the state as the range read it, else read now (the event
    // archives, whose newest and oldest records are read as well).
    ArchiveState st;
    // A known state is the one gather already read and validated, so the ring is not read a second
    // time.
    if (known) {
        st = *known;
    } else {
        const std::optional<ArchiveState> read = co_await readState(archive);
        if (!read)
            co_return stored();
        st = *read;
        // An empty ring gives Done rather than Skipped, so this case does not set m_newestUnread.
        if (st.recordCount == 0) {
            // The controller holds no record: nothing to read, nothing missed.
            co_return ac.ReportRows(archive, start, end) ? Part::Done : Part::Failed;
        }
        if (!ValidateArchiveState(st, archive).isEmpty())
            co_return stored();
        const std::optional<Range> range = co_await readRange(archive, st);
        if (!range)
            co_return stored();
        st = range->state;
    }

    bool err = false;
    // err separates a database failure from an empty table, which gives no value and no error.
    const std::optional<uint32_t> last = db->lastSeconds(table, &err);
    if (err) {
        ac.databaseError();
        co_return Part::Failed;
    }
    // An empty table downloads the whole ring. Otherwise CountNewerRecords counts the ring records
    // newer than the last stored second, and only that many are read.
    ReadSelection sel = ReadSelection::wholeRing(st);
    uint32_t lastStored = 0;
    if (last) {
        lastStored = *last;
        ConsoleController& console = m_ctx.console;
        ControllerBlocks* blocks = &console.blocks();
        const StatusSink sink = console.statusSink();
        const int recordBlock = ArchiveByNumber(archive)->recordBlock;
        TopUp t;
        {
            WaitCursor wc;
            const std::function<TopUp()> count = [blocks, recordBlock, sink, st, archive, lastStored] {
                LinkRecordReader reader(*blocks, recordBlock, sink);
                return CountNewerRecords(st, archive, lastStored, reader);
            };
            t = co_await console.onLink<TopUp>(count);
        }
        if (!t.ok) {
            // A read failed for good: nothing more is read for this report.
            m_linkDown = true;
            co_return stored();
        }
        sel = ReadSelection::lastN(t.count);
    }
    // ReportFlow both downloads the selection and puts the period's rows into the report table. A
    // false result fails the report.
    if (!co_await ac.ReportFlow(archive, st, sel, lastStored, start, end))
        co_return Part::Failed;
    // When the download was cut short, the part still counts as Skipped, and m_linkDown and
    // m_newestUnread are both set.
    if (ac.lastDownload().readFailed) {
        m_linkDown = true;
        m_newestUnread = true;
        co_return Part::Skipped;
    }
    co_return Part::Done;
}

bool ReportCommands::storedRange(ArchiveCommands& ac, int archive, PackedTime& oldest, PackedTime& newest,
                                 bool& any)
{
    any = false;
    ArchiveDb* db = ac.database();
    QString a, b;
    if (!db || !db->storedRange(archive, ArchiveDb::tableName(archive, m_ctx.console.tableSuffix()), a, b)) {
        ac.databaseError();
        return false;
    }
    const QDateTime da = QDateTime::fromString(a, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QDateTime db2 = QDateTime::fromString(b, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // When the table holds no rows, the strings do not parse. The result is then true with any
    // still false, which is not treated as an error.
    if (!da.isValid() || !db2.isValid())
        return true;
    auto packed = [](const QDateTime& d) {
        // The year is stored as an offset from 2000 in one byte, the same form PackedTime uses
        // elsewhere.
        return PackedTime{uint8_t(d.date().year() - 2000), uint8_t(d.date().month()), uint8_t(d.date().day()),
                          uint8_t(d.time().hour()), uint8_t(d.time().minute()), uint8_t(d.time().second())};
    };
    oldest = packed(da);
    newest = packed(db2);
    any = true;
    return true;
}

Task<std::optional<PackedTime>> ReportCommands::gather(int kind)
{
    ConsoleController& console = m_ctx.console;
    // The poll is held while this coroutine frame is alive, which is until gather returns.
    PollHold hold = console.holdPolling();
    // Both flags are reset here, so each report starts with a link that has not failed.
    m_linkDown = false;
    m_newestUnread = false;
    ArchiveCommands* ac = &m_archives;
    if (!console.link())
        co_return std::nullopt;
    // The tables are named after the controller (as in the archive commands).
    if (console.tableSuffix().isEmpty()) {
        msg(1, QStringLiteral("Архивы контроллера не сохраняются:"),
            QStringLiteral("заводской номер или наименование программы непригодны для имени таблицы"));
        co_return std::nullopt;
    }

    // 2. The range of the report's archive: the controller's ring; when it
    // cannot be read, or is empty or inconsistent, the rows the computer holds
    // (the report is then built from them alone).
    const int archive = kind == MonthlyReport ? ArchDay : ArchHour;
    ArchiveState st;
    PackedTime oldest{}, newest{};
    bool stateRead = false, ringRead = false;
    QString bad;
    // The range is read only when the state was read and passes its check. Otherwise ringRead
    // stays false and the stored range is used.
    if (const std::optional<ArchiveState> read = co_await readState(archive)) {
        st = *read;
        stateRead = true;
        bad = ValidateArchiveState(st, archive);
        if (bad.isEmpty()) {
            if (const std::optional<Range> range = co_await readRange(archive, st)) {
                st = range->state;
                oldest = range->oldest;
                newest = range->newest;
                ringRead = true;
            }
        }
    }
    // The console may close while a read is awaited, so it is checked before any dialog is shown.
    if (console.closed())
        co_return std::nullopt;
    if (!ringRead) {
        bool any = false;
        if (!storedRange(*ac, archive, oldest, newest, any))
            co_return std::nullopt;
        if (!any) {
            // Nothing stored either: the ring's failure ends the command (a
            // state read that failed has asked its own question).
            if (!bad.isEmpty()) {
                // A state that was read and passed its check, but still gave no usable ring, is
                // reported as not read and with no record yet.
                msg(6, bad);
            } else if (stateRead) {
                notRead();
                msg(6, QStringLiteral("В архиве еще нет ни одной записи"));
            }
            co_return std::nullopt;
        }
    }

    // 3. The period window.
    CompactTime chosen;
    {
        TFormRepDt d(m_ctx.window);
        d.setup(oldest, newest, kind);
        d.exec();
        // The console may have closed while the window was open.
        if (!d.accepted() || console.closed())
            co_return std::nullopt;
        chosen = d.chosen();
    }

    // 4. The period: from the contract hour of the chosen day (month) to the
    // same hour a day (month) later; a daily report cannot begin before the
    // oldest record's hour.
    PackedTime start{chosen.year, chosen.month, chosen.day, uint8_t(console.contractHour()), 0, 0};
    CompactTime e = start.compact();
    IncCompact(e, kind == MonthlyReport ? 2 : 1);
    const PackedTime end{e.year, e.month, e.day, e.hour, 0, 0};
    // A daily period is moved forward to the oldest record's hour, while its day is kept. For
    // example, with start 05.03 10:00 and the oldest record at 05.03 14:00, the start becomes
    // 05.03 14:00 and the end stays a day after 10:00.
    if (kind == DailyReport && CompareCompact(start.compact(), oldest.compact(), 0) < 0)
        start.hour = oldest.hour;

    // Nothing of an earlier report may stand in for a part.
    ArchiveDb* db = ac->database();
    // A failure to clear the tables stops the report, because old rows would otherwise be mixed
    // into it.
    if (!db || !ClearReportTables(*db)) {
        ac->databaseError();
        co_return std::nullopt;
    }

    // 5.-7. The report's archive, the diagnostics and the interventions: each
    // topped up from the controller when it can be read, and its period's
    // stored rows taken into the report whether or not it could.
    Part main;
    // A validated ring goes into runPart as the known state. An empty ring takes its stored rows
    // as Done. Any other failure of the ring falls back to stored rows and is reported as Skipped.
    if (ringRead)
        main = co_await runPart(*ac, archive, st, start, end);
    else if (stateRead && st.recordCount == 0)   // the controller holds no record: nothing missed
        main = ac->ReportRows(archive, start, end) ? Part::Done : Part::Failed;
    else
        main = fromStored(*ac, archive, start, end) ? Part::Skipped : Part::Failed;
    if (main == Part::Failed || console.closed())
        co_return std::nullopt;
    // Diagnostics and interventions are passed no known state, so runPart reads each of their
    // rings itself.
    for (int events : {int(ArchAla), int(ArchAud)})
        if (co_await runPart(*ac, events, std::nullopt, start, end) == Part::Failed || console.closed())
            co_return std::nullopt;
    // The adjusted start is returned because it gives the report header its date.
    co_return start;
}

bool ReportCommands::loadData(int kind, const PackedTime& start)
{
    ReportData d;
    ReportHeader& h = d.header;
    h.kind = kind;
    // A missing file leaves both texts empty; each text is read within its field.
    const ConsoleController& console = m_ctx.console;
    FirmData firm;
    // The firm file is read from the program folder on every build.
    firm.load(FirmData::pathIn(console.programDir()));
    h.objectName = firm.objectName();
    h.organisationName = firm.organisationName();
    h.day = start.day;
    h.month = start.month;
    h.year = start.year;
    // The controller texts are filled in only after the controller has identified itself.
    // Otherwise they stay empty and the header's identification line is blank.
    if (console.identified()) {
        h.serialText = console.identTexts().serialText;
        h.programText = console.identTexts().programName;
    }
    h.made = QDateTime::currentDateTime();
    d.flagLocatorFile = console.flagLocatorFile();
    d.paramLocatorFile = console.paramLocatorFile();
    ArchiveDb* db = m_archives.database();
    // If any of the three table reads fails, the error is shown and m_data keeps the previous
    // report.
    if (!db || !ReadHdRows(*db, d.hd) || !ReadAlaRows(*db, d.ala) || !ReadAudRows(*db, d.aud)) {
        m_archives.databaseError();
        return false;
    }
    m_data = d;
    return true;
}

void ReportCommands::NRep_Cr(int kind)
{
    // Kinds other than daily (0) and monthly (1) are ignored without a message.
    if (kind != DailyReport && kind != MonthlyReport)
        return;
    m_ctx.console.run([this, kind] { return reportCourse(kind); });
}

void ReportCommands::LookRepCommand()
{
    // After the command under way, like every command.
    m_ctx.console.run([this] { return Now([this] { LookRep(); }); });
}

Task<> ReportCommands::reportCourse(int kind)
{
    const std::optional<PackedTime> start = co_await gather(kind);
    if (!start)
        co_return;
    // The unread notice is shown once here, even when several parts set the flag. The console may
    // close while the box is open.
    if (m_newestUnread) {
        msg(6, QString::fromUtf8(kNewestUnreadText[0]), QString::fromUtf8(kNewestUnreadText[1]));
        if (m_ctx.console.closed())
            co_return;
    }
    {
        WaitCursor wc;
        if (!loadData(kind, *start))
            co_return;
        // The document is kept as a member so that it stays alive while the preview uses it.
        m_doc = BuildCompositeReport(m_data);
    }
    ReportPreview preview(m_doc, m_ctx.window);
    // The preview saves the PDF into the REPORT folder under the report's title.
    preview.setSaveTarget(m_ctx.console.programDir() + QStringLiteral("REPORT"), m_doc.title + QStringLiteral(".pdf"));
    preview.setErrorReporter([](const QString& a, const QString& b) { msg(1, a, b); });
    preview.exec();
    if (preview.printFailed())
        msg(1, QStringLiteral("Ошибка печати данных"));
}

void ReportCommands::LookRep()
{
    const QString title = QStringLiteral("Выберите сохраненный отчет");
    const QString dir = m_ctx.console.programDir() + QStringLiteral("REPORT");
    const QString filter = QStringLiteral("Отчеты|*.pdf|Все файлы|*.*");
    QString path;
    // An installed chooser replaces the file dialog, and an empty path means the choice was
    // cancelled.
    if (m_openChooser) {
        path = m_openChooser(title, dir, filter);
    } else {
        QFileDialog d(m_ctx.window, title, dir);
        d.setFileMode(QFileDialog::ExistingFile);
        d.setOption(QFileDialog::ReadOnly, true);
        d.setNameFilters(DialogNameFilters(filter));
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
            path = d.selectedFiles().first();
    }
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    QFile f(path);
    // Only a file that opens and begins with the PDF signature "%PDF-" is accepted as a saved
    // report.
    if (!f.open(QIODevice::ReadOnly) || !f.read(5).startsWith("%PDF-")) {
        msg(1, QStringLiteral("Файл %1 не является сохраненным отчетом").arg(name));
        return;
    }
    f.close();
    // An installed opener replaces the desktop viewer, and false from either one is reported as
    // having no PDF viewer.
    const bool opened = m_opener ? m_opener(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        msg(1, QStringLiteral("Не удалось открыть отчет %1").arg(name),
            QStringLiteral("(нет программы просмотра файлов PDF)"));
}

} // namespace svc
