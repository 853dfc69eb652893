/*
 * Shows one archive's raw records in a read-only grid dialog, with print, save and exit buttons.
 * The opener hands over its record buffer and header through setData. On the first show, showEvent
 * runs the subclass's FormShow, which calls setColumns, layoutRows and fillRows in that order, and
 * then fitColumns widens columns to fit their texts. fillRows writes each record's shifted time
 * back into the opener's buffer and records which rows are bad; the save and the printout then
 * work from that same buffer and those same flags. CreateArchiveView picks the subclass for an
 * archive number, and the free functions build the cell texts.
 */
#include "arhviews.h"

#include "arhfiles.h"
#include "cp1251.h"
#include "dtfun.h"
#include "inifile.h"
#include "prnhdm.h"
#include "question.h"
#include "reportpreview.h"
#include "suplfunc.h"
#include "svclink.h"
#include "svcoptions.h"
#include "wait.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstring>

namespace svc {

// The date comes from SecondsToQDateTime with the full year, after three leading blanks, so the
// text lines up with the blank-padded texts in the other columns.
QString ViewTimeText(uint32_t seconds)
{
    const QDateTime d = SecondsToQDateTime(seconds);
    return QString::asprintf("   %02d.%02d.%02d  %02d:%02d:%02d", d.date().day(), d.date().month(), d.date().year(),
                             d.time().hour(), d.time().minute(), d.time().second());
}

// Pads on the left only. For example, width 28 and a 7-character text give 10 blanks then the
// text. A text as long as the width, or longer, is returned unchanged.
QString Centered(const QString& text, int width)
{
    const int n = (width - int(text.size())) / 2;
    return n > 0 ? QString(n, u' ') + text : text;
}

namespace {

// The titles that begin the export files' names, per archive.
const char* const kExportTitles[ArchiveCount] = {"Архив часовых данных", "Архив суточных данных",
                                                 "Архив диагностики",    "Архив вмешательств",
                                                 "Архив сессий",         "Архив тегов"};

// Right-aligns within the width. For example, "Снят" (4 characters) at width 14 gets 10 leading
// blanks; a longer text is left as it is.
QString leftPadded(const QString& text, int width)
{
    const int n = width - int(text.size());
    return n > 0 ? QString(n, u' ') + text : text;
}

} // namespace

// Builds a header-less, non-editable, focus-less grid above a row of three buttons, each wired to
// its click handler. Columns, rows and captions are all set later by the subclass's FormShow.
TArchiveView::TArchiveView(QWidget* owner, const ViewContext& ctx) : QDialog(owner), m_ctx(ctx)
{
    setObjectName("FormArchiveView");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    outer->addWidget(Panel1);
    auto* lay = new QVBoxLayout(Panel1);
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName("Panel2");
    auto* p2 = new QVBoxLayout(Panel2);
    p2->setContentsMargins(0, 0, 0, 0);
    StringGrid1 = new QTableWidget(Panel2);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    // Rows are 20 px high; layoutRows counts 21 px per row, which allows for the grid lines.
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid1->setFocusPolicy(Qt::NoFocus);
    StringGrid1->setWordWrap(false);
    StringGrid1->setTextElideMode(Qt::ElideNone);
    StringGrid1->horizontalHeader()->setSectionsClickable(false);
    StringGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The last column takes what the window's width leaves, so no blank
    // heading stands beside it.
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    p2->addWidget(StringGrid1);
    lay->addWidget(Panel2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtn3 = new QPushButton(QStringLiteral("Печать"), Panel1);
    BitBtn3->setObjectName("BitBtn3");
    BitBtn2 = new QPushButton(QStringLiteral("Сохранить в файле"), Panel1);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn1 = new QPushButton(QStringLiteral("Выход"), Panel1);
    BitBtn1->setObjectName("BitBtn1");
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    lay->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TArchiveView::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TArchiveView::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TArchiveView::BitBtn3Click);
}

// Only the pointers are kept. The buffer must outlive the view, because adjustTime rewrites record
// times inside it. A non-zero timesAdjusted means no time is shifted.
void TArchiveView::setData(QByteArray* records, DatHeader* header, uint8_t timesAdjusted)
{
    m_records = records;
    m_header = header;
    m_timesAdjusted = timesAdjusted;
}

// From now on fillRows takes these flags instead of a CRC test. A record whose index lies past the
// end of the vector counts as good.
void TArchiveView::setStoredVerdicts(const QVector<bool>& bad)
{
    m_storedBad = bad;
    m_hasStoredVerdicts = true;
}

// Returns -1 when there is no header or its kind code names no known archive; the lookups below
// then return null.
int TArchiveView::archive() const
{
    const ArchiveInfo* a = m_header ? ArchiveByKindCode(m_header->kindCode) : nullptr;
    return a ? a->number : -1;
}

// Integer division drops a trailing partial record. For example, 100 bytes of 16-byte records give
// 6 records. Returns 0 with no buffer or an unknown archive.
int TArchiveView::recordCount() const
{
    const ArchiveInfo* a = ArchiveByNumber(archive());
    if (!a || !m_records)
        return 0;
    return int(m_records->size() / a->recordSize);
}

// Expects a known archive and 0 <= i < recordCount(); it returns a pointer into the opener's
// buffer, so writes through it change that buffer.
uint8_t* TArchiveView::record(int i)
{
    const ArchiveInfo* a = ArchiveByNumber(archive());
    return reinterpret_cast<uint8_t*>(m_records->data()) + qsizetype(i) * a->recordSize;
}

// Returns an empty text for a cell that was never set.
QString TArchiveView::cell(int row, int col) const
{
    const QTableWidgetItem* it = StringGrid1->item(row, col);
    return it ? it->text() : QString();
}

// Replaces any earlier item in the cell. The flags leave out ItemIsEditable, so no cell can be
// edited.
void TArchiveView::setCell(int row, int col, const QString& text)
{
    auto* it = new QTableWidgetItem(text);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    StringGrid1->setItem(row, col, it);
}

// Each subclass passes its own columns and its cell filler, so the bad-record test and the time
// shift live only here.
void TArchiveView::fillRows(int timeColumn, int badColumn, const QString& badText,
                            const std::function<void(int, const uint8_t*)>& cells)
{
    const ArchiveInfo* info = ArchiveByNumber(archive());
    const int n = recordCount();
    // One flag per record, reset on every fill, so badRows() and the printout always match the
    // grid.
    m_badRows.fill(false, n);
    for (int i = 0; i < n; ++i) {
        uint8_t* r = record(i);
        // Stored verdicts take precedence over skipRecordCrc, and a negative badColumn switches
        // off both, so no row is ever bad.
        const bool bad = badColumn >= 0
                         && (m_hasStoredVerdicts ? m_storedBad.value(i, false)
                                                 : !m_ctx.skipRecordCrc && !RecordCrcOk(r, info->recordSize));
        m_badRows[i] = bad;   // the printout marks the same rows
        // Every record gets the summer hour once, a bad one too (not shown):
        // an export file then holds all its times adjusted, as its reader
        // takes them.
        const uint32_t t = adjustTime(r);
        // A bad row shows only badText; its time and values stay blank.
        if (bad) {
            setCell(i, badColumn, badText);
            continue;
        }
        setCell(i, timeColumn, ViewTimeText(t));
        cells(i, r);
    }
}

// The first four bytes of a record are its time in seconds, little-endian. The summer hour is
// written back into the record, so a later save or printout carries the shifted time.
uint32_t TArchiveView::adjustTime(uint8_t* r)
{
    uint32_t t = GetU32LE(r);
    if (!m_timesAdjusted && IsSummerTime(t)) {
        t += 3600;
        PutU32LE(r, t);
    }
    return t;
}

// There may be more widths than headings; the leading columns then get blank labels. For example,
// the hourly view passes 6 widths and 5 headings, so column 0 is a 2-px spacer and the time falls
// in column 1.
void TArchiveView::setColumns(const QStringList& headings, const QList<int>& widths)
{
    // The heading panels are the grid's own header, so they stay aligned
    // with the columns.
    StringGrid1->setColumnCount(int(widths.size()));
    QStringList labels;
    const int offset = int(widths.size()) - int(headings.size());
    for (int i = 0; i < offset; ++i)
        labels << QString();
    labels << headings;
    StringGrid1->setHorizontalHeaderLabels(labels);
    StringGrid1->horizontalHeader()->show();
    StringGrid1->horizontalHeader()->setObjectName("Headings");
    // Lets the 1-px and 2-px spacer columns keep their width instead of being raised to the
    // header's default minimum.
    StringGrid1->horizontalHeader()->setMinimumSectionSize(1);
    for (int i = 0; i < widths.size(); ++i)
        StringGrid1->setColumnWidth(i, widths[i]);
}

// Up to 21 rows, the grid is exactly as tall as its rows. For example, 10 rows give 10*21+1 = 211
// px. With more rows the height is fixed at 443 px and a scroll bar appears, and narrowColumn then
// gives up 17 px to make room for it.
void TArchiveView::layoutRows(int width, int narrowColumn)
{
    const int rows = recordCount();   // sized by the records actually there
    StringGrid1->setRowCount(rows);
    int gridHeight = 443;
    if (rows <= 21) {
        gridHeight = rows * 21 + 1;
    } else if (narrowColumn >= 0) {
        StringGrid1->setColumnWidth(narrowColumn, StringGrid1->columnWidth(narrowColumn) - 17);
    }
    m_layoutWidth = width;
    // The 22-px floor keeps an empty grid visible. The header's own height is added because the
    // row heights leave it out.
    StringGrid1->setFixedHeight(std::max(gridHeight, 22) + StringGrid1->horizontalHeader()->sizeHint().height());
    Panel2->setFixedHeight(StringGrid1->height());
    // The 65 extra pixels hold the button row and the margins below the grid.
    resize(width, StringGrid1->height() + 65);
}

// Only widens. A column of 2 px or less is a spacer and keeps its width. The window's width grows
// to the columns' total plus 40 px when that exceeds the width layoutRows chose.
void TArchiveView::fitColumns()
{
    // Columns are at least as wide as their texts need in the font at hand.
    int total = 0;
    for (int c = 0; c < StringGrid1->columnCount(); ++c) {
        int need = StringGrid1->horizontalHeader()->sectionSizeHint(c);
        const QFontMetrics fm(StringGrid1->font());
        for (int r = 0; r < StringGrid1->rowCount(); ++r)
            if (const QTableWidgetItem* it = StringGrid1->item(r, c))
                need = std::max(need, fm.horizontalAdvance(it->text()) + 8);
        if (StringGrid1->columnWidth(c) > 2 && need > StringGrid1->columnWidth(c))
            StringGrid1->setColumnWidth(c, need);
        total += StringGrid1->columnWidth(c);
    }
    resize(std::max(m_layoutWidth, total + 40), height());
}

void TArchiveView::showEvent(QShowEvent* e)
{
    // Guarding FormShow matters because a second fill would shift every time again when
    // TimesAdjusted is 0.
    if (!m_shown) {
        m_shown = true;   // the summer hour is added at most once
        if (m_records && m_header) {
            FormShow();
            fitColumns();
        }
        // The last row becomes current, at its time (the session and tag
        // views have no spacer column in front).
        if (StringGrid1->rowCount() > 0)
            StringGrid1->setCurrentCell(StringGrid1->rowCount() - 1, archive() >= ArchSess ? 0 : 1);
    }
    QDialog::showEvent(e);
}

void TArchiveView::BitBtn1Click()
{
    // Closes the modal dialog; nothing has to be saved or undone.
    accept();
}

// The name reads "<archive title> ! <serial> ! [stamp].dat", and ExportNameSerial reads the serial
// back from that form. The stamp is year-first, or day-first for sessions and tags. The serial
// part drops out only for a file from disk with no known serial. An unknown archive falls back to
// the tag title.
QString TArchiveView::defaultFileName() const
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    const QString yearFirst = QString::asprintf("[%.4d_%.2d_%.2d_%.2d_%.2d_%.2d].dat", d.year(), d.month(), d.day(),
                                                t.hour(), t.minute(), t.second());
    const QString dayFirst = QString::asprintf("[%.2d_%.2d_%.4d_%.2d_%.2d_%.2d].dat", d.day(), d.month(), d.year(),
                                               t.hour(), t.minute(), t.second());
    // A file that names no controller gives a name without a serial part.
    const QString s = m_ctx.serialText.isEmpty() && !m_ctx.sourceFile.isEmpty()
                          ? QString()
                          : m_ctx.serialText + QStringLiteral(" ! ");
    const int a = archive();
    return QString::fromUtf8(kExportTitles[a >= 0 && a < ArchiveCount ? a : ArchTag]) + QStringLiteral(" ! ") + s
           + (a == ArchSess || a == ArchTag ? dayFirst : yearFirst);
}

// The head includes " ! ", so one title cannot match a longer one that merely starts with it. The
// serial is the text up to the last " ! [". For example, "Архив тегов ! 123 ! [stamp].dat" gives
// "123". The first title that matches decides the result.
QString ExportNameSerial(const QString& fileName)
{
    for (const char* title : kExportTitles) {
        const QString head = QString::fromUtf8(title) + QStringLiteral(" ! ");
        if (!fileName.startsWith(head))
            continue;
        const QString rest = fileName.mid(head.size());
        const qsizetype cut = rest.lastIndexOf(QStringLiteral(" ! ["));
        return cut > 0 ? rest.left(cut) : QString();
    }
    return QString();
}

// Pairs of a description and a pattern separated by '|'. The session and tag filters also require
// the file name to begin with the archive's title.
QString TArchiveView::saveFilter() const
{
    switch (archive()) {
    case ArchSess:
        return QStringLiteral("DataFiles(*.dat)|Архив сессий*.dat|DataFiles(*.*)|*.*");
    case ArchTag:
        return QStringLiteral("DataFiles(*.dat)|Архив тегов*.dat|DataFiles(*.*)|*.*");
    default:
        return QStringLiteral("DataFiles(*.dat)|*.dat|DataFiles(*.*)|*.*");
    }
}

// Loops until the operator cancels, picks a name that does not exist yet, or agrees to replace an
// existing file. Declining proposes the same name again.
void TArchiveView::BitBtn2Click()
{
    const ArchiveInfo* info = ArchiveByNumber(archive());
    if (!info || !m_records || !m_header)
        return;
    const QString title = QStringLiteral("Введите имя файла для сохранения данных");
    const QString folder = m_ctx.programDir + QString::fromLatin1(info->folder);
    QString name = defaultFileName();
    QString path;
    for (;;) {
        if (m_saveChooser) {
            path = m_saveChooser(title, folder, name, saveFilter());
        } else {
            QFileDialog d(this, title, folder);
            d.setObjectName("SaveDialog1");
            d.setAcceptMode(QFileDialog::AcceptSave);
            // The dialog's own overwrite prompt is turned off because ".dat" may be added after
            // the dialog closes; only then is the real name known, and the AskMsg below checks
            // that name.
            d.setOption(QFileDialog::DontConfirmOverwrite, true);
            d.setNameFilters(DialogNameFilters(saveFilter()));
            d.selectFile(name);
            path = d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first()
                                                                                   : QString();
        }
        if (path.isEmpty())
            return;
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".dat");
        if (!QFileInfo::exists(path))
            break;
        if (AskMsg(3, QStringLiteral("Файл %1 уже есть.").arg(QFileInfo(path).fileName()),
                   QStringLiteral("Вы хотите заменить существующий файл?")))
            break;
        name = QFileInfo(path).fileName();
    }
    bool ok;
    {
        // Scoping the wait cursor restores the pointer before any message box appears.
        WaitCursor wc;
        // A copy of the header gets the count of whole records. The opener's header stays
        // unchanged, and bytes past the last whole record are not written.
        DatHeader h = *m_header;
        h.recordCount = uint32_t(recordCount());
        ok = WriteExportFile(path, h, m_records->left(qsizetype(recordCount()) * info->recordSize));
    }
    if (!ok) {
        AskMsg(1, QStringLiteral("Сбой при работе с файлом"), QString());
        return;
    }
    AskMsg(6, QStringLiteral("Данные сохранены в файле %1.").arg(QFileInfo(path).fileName()), QString());
}

// Passes the same record bytes and bad-row flags the grid shows. Before the view has been shown,
// m_badRows is still empty.
ReportDocument TArchiveView::printout() const
{
    const ArchiveInfo* info = ArchiveByNumber(archive());
    if (!info || !m_records)
        return ReportDocument();
    PrintSource src;
    src.serialText = m_ctx.identSerial;
    src.programText = m_ctx.identProgram;
    src.sourceFile = m_ctx.sourceFile;
    // The locator paths are copied only when the context points to them; a path chosen in
    // loadLocator is included.
    if (m_ctx.flagLocatorFile)
        src.flagLocatorFile = *m_ctx.flagLocatorFile;
    if (m_ctx.paramLocatorFile)
        src.paramLocatorFile = *m_ctx.paramLocatorFile;
    TFormPrnHDM form(src);
    form.Build(info->number, m_records->left(qsizetype(recordCount()) * info->recordSize), m_badRows);
    return form.document();
}

void TArchiveView::BitBtn3Click()
{
    if (!m_records || !m_header || !ArchiveByNumber(archive()))
        return;
    ReportDocument doc;
    {
        WaitCursor wc;
        doc = printout();
    }
    // The preview prints (a machine without a printer writes a PDF file) and
    // saves the pages as PDF.
    ReportPreview preview(doc, this);
    // The PDF is offered in the REPORT folder under the program's directory, named after the
    // document's title.
    preview.setSaveTarget(m_ctx.programDir + QStringLiteral("REPORT"), doc.title + QStringLiteral(".pdf"));
    preview.setErrorReporter([](const QString& a, const QString& b) { AskMsg(1, a, b); });
    preview.exec();
    if (preview.printFailed()) {
        AskMsg(1, QStringLiteral("Ошибка печати данных"), QString());
    }
}

// ---------------------------------------------------------------------------
// Hourly and daily

void TFormArhivHDM::FormShow()
{
    // Six widths against five headings put a 2-px spacer in column 0. The note column (5) holds
    // either the CRC error text or the power-on mark.
    setObjectName("FormArhivHDM");
    setColumns({QStringLiteral("Начало\n( дд.мм.гг  чч:мм:сс )"), QStringLiteral("Объем газа\n( нм3 )"),
                QStringLiteral("Масса одоранта\n( г )"), QStringLiteral("Средняя степень\nодоризации\n( мг/нм3 )"),
                QStringLiteral("Примеч.")},
               {2, 126, 105, 104, 104, 64});
    layoutRows(550, -1);
    const PackedTime s = m_header->periodStartPacked();
    const PackedTime e = m_header->periodEndPacked();
    // The hourly caption includes the start and end hours; the daily caption gives dates only.
    // Years appear as two digits.
    if (archive() == ArchHour) {
        setWindowTitle(m_ctx.periodOfDates
                           ? QString::asprintf(" Часовые измерительные данные за период  с  %02d.%02d.%02d  %02dч  по  "
                                               "%02d.%02d.%02d  %02dч",
                                               s.day, s.month, s.year % 100, s.hour, e.day, e.month, e.year % 100, e.hour)
                           : QStringLiteral(" Часовые измерительные данные"));
    } else {
        setWindowTitle(m_ctx.periodOfDates ? QString::asprintf(" Суточные измерительные данные за период  с  %02d.%02d.%02d  "
                                                          "по  %02d.%02d.%02d",
                                                          s.day, s.month, s.year % 100, e.day, e.month, e.year % 100)
                                      : QStringLiteral(" Суточные измерительные данные"));
    }
    fillRows(1, 5, QStringLiteral("Ош. КС"), [this](int row, const uint8_t* r) {
        const HourRecord h = HourRecord::fromBytes(r);
        ShowValues(row, h.Vgas, h.Vodor);
    });
}

// The degree is odor*1000/gas. For example, gas 200 and odor 3 give 15. Zero gas gives "0" rather
// than dividing by zero, and gas and odor both zero mark the row as a power-on.
void TFormArhivHDM::ShowValues(int row, float gas, float odor)
{
    setCell(row, 2, Centered(FloatToText(gas, ValueFormat()), 28));
    setCell(row, 3, Centered(FloatToText(odor, ValueFormat()), 28));
    const QString degree = gas != 0 ? FloatToText(odor * 1000 / gas, ValueFormat()) : QStringLiteral("0");
    setCell(row, 4, Centered(degree, 26));
    if (gas == 0 && odor == 0)
        setCell(row, 5, QStringLiteral("Вкл.пит."));
}

// ---------------------------------------------------------------------------
// Diagnostics and interventions

namespace {

// Loads the description file of a view into `ini`; asks for one when none is
// known yet (a cancelled choice leaves `ini` empty: look-ups give defaults).
void loadLocator(const ViewContext& ctx, QString* known, const QString& title, const QString& filterName, IniFile& ini)
{
    // A null pointer means there is no file to use or ask for. The chosen path is written back
    // through the pointer, so later calls, including the printout, find it without asking again.
    if (!known)
        return;
    if (known->isEmpty() && ctx.chooseLocator)
        *known = ctx.chooseLocator(title, ctx.programDir + QStringLiteral("INI"), filterName);
    if (!known->isEmpty())
        ini.load(*known);
}

} // namespace

void TFormAla::FormShow()
{
    setObjectName("FormAla");
    IniFile ini;
    loadLocator(m_ctx, m_ctx.flagLocatorFile, QStringLiteral("Выберите файл локаторов признаков"),
                QStringLiteral("Локаторы признаков"), ini);
    // The pointer to the local ini lives only while fillRows runs and is cleared afterwards, so it
    // never outlives the local.
    m_ini = &ini;
    setColumns({QStringLiteral("Дата события\n( дд.мм.гг  чч:мм:сс )"), QStringLiteral("Наименование признака"),
                QStringLiteral("Тип события")},
               {1, 128, 512, 128});
    // With a scroll bar, the event-type column (3) gives up the width.
    layoutRows(780, 3);
    setWindowTitle(QStringLiteral(" Диагностические сообщения"));
    fillRows(1, 3, QStringLiteral("    Ошибка КС"), [this](int row, const uint8_t* r) {
        const AlaRecord a = AlaRecord::fromBytes(r);
        ShowFlagCells(a.Prizn, a.Type, row);
    });
    m_ini = nullptr;
}

// The flag's bytes are taken little-endian. A first byte above 'Z' when read as a signed char
// gives an empty name; bytes of 0x80 and above are negative and pass. The key found in the locator
// file's section is returned, or the key itself when there is no ini or no entry.
QString AlaFlagName(uint32_t flag, uint16_t type, const IniFile* ini)
{
    if (flag == 0 && type == 0)
        return QStringLiteral("Включение питания");
    const uint8_t b[4] = {uint8_t(flag), uint8_t(flag >> 8), uint8_t(flag >> 16), uint8_t(flag >> 24)};
    if (int8_t(b[0]) > 'Z' || flag == 0)
        return QString();
    const QString key = readCp1251Field(b, 2);
    return ini ? ini->readString(QStringLiteral("Локаторы признаков"), key, key) : key;
}

QString AlaTypeText(uint32_t flag, uint16_t type)
{
    // The power-on record's name is shown in the other column, so a single blank goes here.
    if (flag == 0 && type == 0)
        return QStringLiteral(" ");
    switch (type) {
    case 8: return QStringLiteral("Снят");
    case 9: return QStringLiteral("Установлен");
    case 11: return QStringLiteral("Подтвержден");
    default: return QString::number(type);   // a type without a text of its own shows its number
    }
}

void TFormAla::ShowFlagCells(uint32_t flag, uint16_t type, int row)
{
    setCell(row, 2, leftPadded(AlaFlagName(flag, type, m_ini), 70));
    setCell(row, 3, leftPadded(AlaTypeText(flag, type), 14));
}

void TFormAud::FormShow()
{
    setObjectName("FormAud");
    IniFile ini;
    loadLocator(m_ctx, m_ctx.paramLocatorFile, QStringLiteral("Выберите файл локаторов параметров"),
                QStringLiteral("Локаторы параметров"), ini);
    m_ini = &ini;
    setColumns({QStringLiteral("Дата события\n( дд.мм.гг  чч:мм:сс )"), QStringLiteral("Наименование параметра"),
                QStringLiteral("Старое значение"), QStringLiteral("Новое значение")},
               {1, 128, 389, 145, 145});
    // Five widths against four headings give a 1-px spacer. With a scroll bar, the new-value
    // column (4) narrows. A bad record's text replaces the time in column 1.
    layoutRows(820, 4);
    setWindowTitle(QStringLiteral(" Сообщения о вмешательствах"));
    fillRows(1, 1, QStringLiteral("    Ошибка КС"), [this](int row, const uint8_t* r) {
        const AudRecord a = AudRecord::fromBytes(r);
        ShowParamCells(a.Param, a.NewVal, a.OldVal, a.ParType, row);
    });
    m_ini = nullptr;
}

// The name read from the four bytes is looked up in upper case, but when no entry exists it is
// returned exactly as read.
QString AudParamName(uint32_t param, const IniFile* ini)
{
    if (param == 0)
        return QStringLiteral("Время выключения и включения питания");
    const uint8_t b[4] = {uint8_t(param), uint8_t(param >> 8), uint8_t(param >> 16), uint8_t(param >> 24)};
    const QString own = readCp1251Field(b, 4);
    return ini ? ini->readString(QStringLiteral("Локаторы параметров"), own.toUpper(), own) : own;
}

bool AudPowerOn(uint32_t param, uint32_t newVal, uint32_t oldVal, uint16_t type)
{
    return param == 0 && newVal == 0 && oldVal == 0 && type == 0;
}

// Types 1-3 and 5-7 are signed, so 0xFFFFFFFF shows "-1". Type 4 reads the bits as a float, type
// 10 is a time with 0 shown as zeros in ViewTimeText's layout, and type 12 is a set/cleared flag.
QString AudValueText(uint16_t type, uint32_t v)
{
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
        return QString::number(int32_t(v));
    case 4: {
        float f;
        std::memcpy(&f, &v, 4);
        return FloatBitsToText(f);
    }
    case 10:
        if (v == 0)
            return QStringLiteral("   00.00.00  00:00:00");
        return ViewTimeText(uint32_t(ShownSeconds(v)));
    case 12:
        return v ? QStringLiteral("Установлен") : QStringLiteral("Снят");
    default:
        return QString();
    }
}

// The arguments arrive with the new value first, but the grid puts the old value in column 3 and
// the new one in column 4. The power-on row blanks both value cells explicitly.
void TFormAud::ShowParamCells(uint32_t param, uint32_t newVal, uint32_t oldVal, uint16_t type, int row)
{
    if (AudPowerOn(param, newVal, oldVal, type)) {
        setCell(row, 2, leftPadded(QStringLiteral("Включение питания"), 60));
        setCell(row, 3, QString());
        setCell(row, 4, QString());
        return;
    }
    setCell(row, 2, leftPadded(AudParamName(param, m_ini), 60));
    setCell(row, 3, AudValueText(type, oldVal));
    setCell(row, 4, AudValueText(type, newVal));
}

// ---------------------------------------------------------------------------
// Sessions and tags

void TFormArhivSess::FormShow()
{
    setObjectName("FormArhivSess");
    // Four headings for four widths means no spacer, so the time sits in column 0. A bad record's
    // text goes in the event column (3).
    setColumns({QStringLiteral("Начало\n( дд.мм.гг  чч:мм:сс )"), QStringLiteral("Объем газа\n( нм3 )"),
                QStringLiteral("Масса одоранта\n( г )"), QStringLiteral("Тип события")},
               {130, 130, 130, 230});
    layoutRows(650, -1);
    if (m_ctx.periodOfDates) {
        // The header holds the first and last record times in controller
        // seconds: shown with the summer hour like the rows.
        const QDateTime s = SecondsToQDateTime(ShownSeconds(m_header->periodStartSeconds()));
        const QDateTime e = SecondsToQDateTime(ShownSeconds(m_header->periodEndSeconds()));
        setWindowTitle(QString::asprintf(" Данные архива сессий за период  с  %02d.%02d.%02d  %02dч  по  %02d.%02d.%02d  "
                                         "%02dч",
                                         s.date().day(), s.date().month(), s.date().year() % 100, s.time().hour(),
                                         e.date().day(), e.date().month(), e.date().year() % 100, e.time().hour()));
    } else {
        setWindowTitle(QStringLiteral(" Данные архива сессий"));
    }
    fillRows(0, 3, QStringLiteral("Ош. КС"), [this](int row, const uint8_t* r) {
        const SessRecord s = SessRecord::fromBytes(r);
        ShowSessCells(s.EvType, row, s.Vgas, s.Modor);
    });
}

// Event codes step by 256; for example, 512 shows "Начало режима НАСТРОЙКА". Any other code leaves
// column 3 without an item.
void TFormArhivSess::ShowSessCells(uint16_t type, int row, float gas, float odor)
{
    setCell(row, 1, Centered(FloatToText(gas, ValueFormat()), 28));
    setCell(row, 2, Centered(FloatToText(odor, ValueFormat()), 28));
    QString t;
    switch (type) {
    case 0: t = QStringLiteral("Отключение питания"); break;
    case 256: t = QStringLiteral("Возобновление работы"); break;
    case 512: t = QStringLiteral("Начало режима НАСТРОЙКА"); break;
    case 768: t = QStringLiteral("Конец режима НАСТРОЙКА"); break;
    case 1024: t = QStringLiteral("Начало холостого хода"); break;
    case 1280: t = QStringLiteral("Конец холостого хода"); break;
    default: return;   // the cell stays empty
    }
    setCell(row, 3, QStringLiteral("   ") + t);
}

void TFormTags::FormShow()
{
    setObjectName("FormTags");
    setColumns({QStringLiteral("Дата \n( дд.мм.гг  чч:мм:сс )"), QStringLiteral("Госномер"), QStringLiteral("Ключ")},
               {130, 220, 150});
    // With a scroll bar, the key column (2) narrows. Because badColumn is -1, badRows() stays all
    // false.
    layoutRows(540, 2);
    setWindowTitle(QStringLiteral(" Архив тегов"));
    // Tag records are shown without a CRC test.
    fillRows(0, -1, QString(), [this](int row, const uint8_t* r) {
        const TagRecord g = TagRecord::fromBytes(r);
        ShowTagCells(readCp1251Field(g.GosNumb.data(), TagRecord::GosNumbSize), g.Key.data(), row);
    });
}

QString TagKeyText(const uint8_t key[4])
{
    // The key's four bytes are read little-endian.
    const uint32_t k = GetU32LE(key);
    // The whole key: a time whose first byte is 0 is still a time.
    return k != 0 ? DateTimeToText(SecondsToDateTime(k)) : QStringLiteral("0");
}

void TFormTags::ShowTagCells(const QString& plate, const uint8_t key[4], int row)
{
    setCell(row, 1, Centered(plate, 28));
    setCell(row, 2, Centered(TagKeyText(key), 28));
}

// Hourly and daily share one view class, which reads the kind from the header. Any other number
// gives null. The owner becomes the dialog's Qt parent.
TArchiveView* CreateArchiveView(int number, QWidget* owner, const ViewContext& ctx)
{
    switch (number) {
    case ArchHour:
    case ArchDay:
        return new TFormArhivHDM(owner, ctx);
    case ArchAla:
        return new TFormAla(owner, ctx);
    case ArchAud:
        return new TFormAud(owner, ctx);
    case ArchSess:
        return new TFormArhivSess(owner, ctx);
    case ArchTag:
        return new TFormTags(owner, ctx);
    default:
        return nullptr;
    }
}

} // namespace svc
