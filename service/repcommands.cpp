#include "repcommands.h"

#include "arhcommands.h"
#include "arhfiles.h"
#include "arhtables.h"
#include "firm.h"
#include "locthread.h"
#include "question.h"
#include "regblocks.h"
#include "repdt.h"
#include "reportpreview.h"
#include "reptables.h"
#include "tformmain.h"
#include "wait.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace svc {

namespace {

void msg(int kind, const QString& a, const QString& b = QString())
{
    MsgKind = kind;
    ShowMsg(a, b);
}

void notRead()
{
    msg(6, QStringLiteral("Данные из архива"), QStringLiteral("не прочитаны"));
}

PackedTime packedOf(uint32_t controllerSeconds)
{
    // As shown to the operator and stored in the tables: summer hour added.
    return PackDateTime(ShownDateTime(controllerSeconds));
}

} // namespace

ReportCommands::ReportCommands(TFormMain& mainWindow) : QObject(&mainWindow), m_main(mainWindow)
{
    setObjectName("ReportCommands");
    const struct {
        const char* item;
        int kind;
    } create[] = {{"N24", DailyReport}, {"N26", MonthlyReport}};
    for (const auto& c : create)
        if (QAction* a = m_main.menuAction(QString::fromLatin1(c.item))) {
            const int kind = c.kind;
            connect(a, &QAction::triggered, this, [this, kind] { NRep_Cr(kind); });
            m_main.setCommandAvailable(a->objectName(), true);
        }
    for (const char* item : {"N25", "N28"})
        if (QAction* a = m_main.menuAction(QString::fromLatin1(item))) {
            connect(a, &QAction::triggered, this, &ReportCommands::LookRep);
            m_main.setCommandAvailable(a->objectName(), true);
        }
}

ArchiveCommands* ReportCommands::archiveCommands() const
{
    return m_main.findChild<ArchiveCommands*>("ArchiveCommands");
}

bool ReportCommands::readRecordTime(int archive, const ArchiveState& st, uint16_t index, PackedTime& out)
{
    const ArchiveInfo* info = ArchiveByNumber(archive);
    LinkRecordReader reader(info->recordBlock, m_main.statusSink());
    QByteArray data;
    WaitCursor wc;
    if (!reader.read(RecordAddress(st, index), uint16_t(st.recordSize / 2), data) || data.size() < 4)
        return false;
    out = packedOf(GetU32LE(reinterpret_cast<const uint8_t*>(data.constData())));
    return true;
}

ReportCommands::Part ReportCommands::runPart(ArchiveCommands& ac, int archive, const ArchiveState& st,
                                             const PackedTime& start, const PackedTime& end)
{
    ArchiveDb* db = ac.database();
    const QString table = ArchiveDb::tableName(archive, m_main.tableSuffix());
    auto dbError = [db] {
        msg(1, QStringLiteral("Ошибка базы данных архивов"), db ? db->lastError() : QString());
        return Part::Failed;
    };
    if (!db || (!db->tableExists(table) && !db->createTable(archive, table)))
        return dbError();
    bool err = false;
    const std::optional<uint32_t> last = db->lastSeconds(table, &err);
    if (err)
        return dbError();
    ReadSelection sel = ReadSelection::wholeRing(st);
    uint32_t lastStored = 0;
    if (last) {
        lastStored = *last;
        const ArchiveInfo* info = ArchiveByNumber(archive);
        LinkRecordReader reader(info->recordBlock, m_main.statusSink());
        TopUp t;
        {
            WaitCursor wc;
            t = CountNewerRecords(st, archive, lastStored, reader);
        }
        if (!t.ok) {
            notRead();
            // Not one record could be read: the part is left out of the top-up.
            if (t.reads <= 1)
                return Part::Skipped;
        }
        sel = ReadSelection::lastN(t.count);
    }
    return ac.ReportFlow(archive, st, sel, lastStored, start, end) ? Part::Done : Part::Failed;
}

bool ReportCommands::gather(int kind, PackedTime& start)
{
    UiBusyGuard busy;
    MsgKind = 0;
    ArchiveCommands* ac = archiveCommands();
    if (!m_main.link() || !ac)
        return false;
    // The tables are named after the controller (as in the archive commands).
    if (m_main.tableSuffix().isEmpty()) {
        msg(1, QStringLiteral("Архивы контроллера не сохраняются:"),
            QStringLiteral("заводской номер или наименование программы непригодны для имени таблицы"));
        return false;
    }
    const StatusSink sink = m_main.statusSink();
    auto readState = [&sink](int archive, ArchiveState& st) {
        const ArchiveInfo* info = ArchiveByNumber(archive);
        bool ok;
        {
            WaitCursor wc;
            ok = ReadBlock(BlockRequest{uint8_t(info->stateBlock), 0, 7}, sink);
        }
        if (ok)
            st = ArchiveState::fromBytes(Image().blockData(info->stateBlock));
        return ok;
    };

    // 2. The stored range of the report's archive.
    const int archive = kind == MonthlyReport ? ArchDay : ArchHour;
    ArchiveState st;
    if (!readState(archive, st))
        return false;
    const QString bad = ValidateArchiveState(st, archive);
    if (!bad.isEmpty()) {
        msg(6, bad);
        return false;
    }
    PackedTime oldest{}, newest{};
    if (!readRecordTime(archive, st, st.lastIndex, newest) || !readRecordTime(archive, st, OldestIndex(st), oldest)) {
        notRead();
        msg(6, QStringLiteral("В архиве еще нет ни одной записи"));
        return false;
    }

    // 3. The period window.
    CompactTime chosen;
    {
        TFormRepDt d(&m_main);
        d.setup(oldest, newest, kind);
        d.exec();
        if (!d.accepted())
            return false;
        chosen = d.chosen();
    }

    // 4. The period: from the contract hour of the chosen day (month) to the
    // same hour a day (month) later; a daily report cannot begin before the
    // oldest record's hour.
    start = PackedTime{chosen.year, chosen.month, chosen.day, uint8_t(m_main.contractHour()), 0, 0};
    CompactTime e = start.compact();
    IncCompact(e, kind == MonthlyReport ? 2 : 1);
    const PackedTime end{e.year, e.month, e.day, e.hour, 0, 0};
    if (kind == DailyReport && CompareCompact(start.compact(), oldest.compact(), 0) < 0)
        start.hour = oldest.hour;

    // Nothing of an earlier report may stand in for a part that cannot be read.
    ArchiveDb* db = ac->database();
    if (!db || !ClearReportTables(*db)) {
        msg(1, QStringLiteral("Ошибка базы данных архивов"), db ? db->lastError() : QString());
        return false;
    }

    // 5. The report's archive.
    if (runPart(*ac, archive, st, start, end) == Part::Failed)
        return false;

    // 6., 7. Diagnostics and interventions: their results do not stop the report.
    for (int events : {int(ArchAla), int(ArchAud)}) {
        ArchiveState es;
        if (!readState(events, es))
            return false;
        if (es.recordCount == 0)
            continue;   // nothing stored: the part prints "ДАННЫХ НЕТ"
        const QString invalid = ValidateArchiveState(es, events);
        if (!invalid.isEmpty()) {
            msg(6, invalid);
            continue;
        }
        PackedTime a, b;
        if (!readRecordTime(events, es, es.lastIndex, a) || !readRecordTime(events, es, OldestIndex(es), b))
            notRead();
        runPart(*ac, events, es, start, end);
    }
    return true;
}

bool ReportCommands::loadData(int kind, const PackedTime& start)
{
    ReportData d;
    ReportHeader& h = d.header;
    h.kind = kind;
    // A missing file leaves both texts empty; each text is read within its field.
    FirmData firm;
    firm.load(FirmData::pathIn(m_main.programDir()));
    h.objectName = firm.objectName();
    h.organisationName = firm.organisationName();
    h.day = start.day;
    h.month = start.month;
    h.year = start.year;
    if (m_main.identified()) {
        h.serialText = m_main.identTexts().serialText;
        h.programText = m_main.identTexts().programName;
    }
    h.made = QDateTime::currentDateTime();
    d.flagLocatorFile = m_main.flagLocatorFile();
    d.paramLocatorFile = m_main.paramLocatorFile();
    ArchiveCommands* ac = archiveCommands();
    ArchiveDb* db = ac ? ac->database() : nullptr;
    if (!db || !ReadHdRows(*db, d.hd) || !ReadAlaRows(*db, d.ala) || !ReadAudRows(*db, d.aud)) {
        msg(1, QStringLiteral("Ошибка базы данных архивов"), db ? db->lastError() : QString());
        return false;
    }
    m_data = d;
    return true;
}

void ReportCommands::NRep_Cr(int kind)
{
    if (kind != DailyReport && kind != MonthlyReport)
        return;
    PackedTime start{};
    if (!gather(kind, start))
        return;
    {
        WaitCursor wc;
        if (!loadData(kind, start))
            return;
        m_doc = BuildCompositeReport(m_data);
    }
    ReportPreview preview(m_doc, &m_main);
    preview.setSaveTarget(m_main.programDir() + QStringLiteral("REPORT"), m_doc.title + QStringLiteral(".pdf"));
    preview.setErrorReporter([](const QString& a, const QString& b) { msg(1, a, b); });
    preview.exec();
    if (preview.printFailed())
        msg(1, QStringLiteral("Ошибка печати данных"));
}

void ReportCommands::LookRep()
{
    const QString title = QStringLiteral("Выберите сохраненный отчет");
    const QString dir = m_main.programDir() + QStringLiteral("REPORT");
    const QString filter = QStringLiteral("Отчеты|*.pdf|Все файлы|*.*");
    QString path;
    if (m_openChooser) {
        path = m_openChooser(title, dir, filter);
    } else {
        QFileDialog d(&m_main, title, dir);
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
    if (!f.open(QIODevice::ReadOnly) || !f.read(5).startsWith("%PDF-")) {
        msg(1, QStringLiteral("Файл %1 не является сохраненным отчетом").arg(name));
        return;
    }
    f.close();
    const bool opened = m_opener ? m_opener(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        msg(1, QStringLiteral("Не удалось открыть отчет %1").arg(name),
            QStringLiteral("(нет программы просмотра файлов PDF)"));
}

} // namespace svc
