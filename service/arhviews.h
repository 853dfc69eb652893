#pragma once
// Archive views of the service program: one modal window per archive kind
// showing the records in a grid, with "Печать" (the records as a paged
// table in the print preview, prnhdm.h), "Сохранить в файле" (the common save
// to an export file) and "Выход".
//
// A view is given the opener's records (whole records of the kind; the view
// is sized by them), the header and TimesAdjusted. Unless TimesAdjusted is set
// the view adds the summer hour to every record (one failing its CRC test is
// marked, not shown), in the opener's array, once; a later save writes the
// shifted times and a file opened from disk is shown with TimesAdjusted set,
// so no time is shifted twice.
//   TFormArhivHDM   hourly and daily (header kind 0 / 1)
//   TFormAla        diagnostics (flag names from the "Локаторы признаков" file)
//   TFormAud        interventions (parameter names from "Локаторы параметров")
//   TFormArhivSess  sessions
//   TFormTags       tags (never tested against their CRC)
#include "archrec.h"
#include "reportdoc.h"

#include <QDialog>
#include <QVector>
#include <QString>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;
class IniFile;

namespace svc {

// What the views take from the program. Records of the connected controller
// come with its serial, identification and description files; records read
// from a file on disk with the file's name, the serial its export name holds
// (if any), and description files of their own (empty: the view asks, and the
// choice serves that view alone), as the file's header names no controller.
struct ViewContext {
    QString programDir;              // ends in '/'
    QString serialText;              // controller serial made fit for file names (export names)
    QString* flagLocatorFile = nullptr;
    QString* paramLocatorFile = nullptr;
    // Open dialog for a description file (title, folder, filter name); "" = cancelled.
    std::function<QString(const QString&, const QString&, const QString&)> chooseLocator;
    // The identified controller's serial-number text and program name, for
    // the first line of a printout (both empty: no controller).
    QString identSerial;
    QString identProgram;
    // Records read from a file: its name without the folder (the printout's
    // controller line names it).
    QString sourceFile;
    // The records' checksums are not tested: records rebuilt from table rows
    // (whose stored verdicts mark the bad ones, setStoredVerdicts) or read
    // from a file on disk.
    bool skipRecordCrc = false;
    // The records are those of a period of dates the operator chose, read
    // through the archive's table: the captions name the period.
    bool periodOfDates = false;
};

// The serial part of an export file's name as the views propose it
// ("<archive title> ! <serial> ! [<time>].dat"); empty when the name is not
// of that form.
QString ExportNameSerial(const QString& fileName);

// "   dd.mm.yyyy  hh:mm:ss" of controller seconds taken as they are.
QString ViewTimeText(uint32_t seconds);
// (width - length) / 2 blanks (none when not positive) and the text.
QString Centered(const QString& text, int width);

// Texts of the diagnostics and interventions views (and their printouts).
// Flag name of a diagnostics record ("Включение питания" for flag and type 0).
QString AlaFlagName(uint32_t flag, uint16_t type, const IniFile* flagLocators);
QString AlaTypeText(uint32_t flag, uint16_t type);
// Parameter name of an intervention record (parameter field 0: the power record).
QString AudParamName(uint32_t param, const IniFile* paramLocators);
// Parameter, values and type all 0: the record of a power-on.
bool AudPowerOn(uint32_t param, uint32_t newVal, uint32_t oldVal, uint16_t type);
// A value by the parameter type; empty for a type without a form of its own.
QString AudValueText(uint16_t type, uint32_t value);
// The key of a tag record as a date-time, or "0".
QString TagKeyText(const uint8_t key[4]);

class TArchiveView : public QDialog {
    Q_OBJECT
public:
    // Save dialog: title, folder, proposed file name, filter -> chosen path
    // ("" = cancelled); none: the standard file dialog.
    using SaveChooser = std::function<QString(const QString&, const QString&, const QString&, const QString&)>;
    void setSaveChooser(SaveChooser c) { m_saveChooser = std::move(c); }

    TArchiveView(QWidget* owner, const ViewContext& ctx);
    // The opener's records (changed in place), header and TimesAdjusted.
    void setData(QByteArray* records, DatHeader* header, uint8_t timesAdjusted);
    // Records rebuilt from table rows: the rows' checksum verdicts (true =
    // failed), used instead of a test of the rebuilt record; such a record is
    // marked as a failing one is.
    void setStoredVerdicts(const QVector<bool>& bad);

    int recordCount() const;
    QString cell(int row, int col) const;

    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* BitBtn1 = nullptr;   // "Выход"
    QPushButton* BitBtn2 = nullptr;   // "Сохранить в файле"
    QPushButton* BitBtn3 = nullptr;   // "Печать"

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    // Rows shown as failing their CRC test (one flag per record).
    const QVector<bool>& badRows() const { return m_badRows; }
    // The printout of the records as shown (prnhdm.h); empty document for an
    // unknown kind.
    ReportDocument printout() const;

protected:
    void showEvent(QShowEvent* e) override;
    virtual void FormShow() = 0;
    // Heading labels and column widths of the grid.
    void setColumns(const QStringList& headings, const QList<int>& widths);
    // One grid row per record, the grid's height and the window's size; with
    // a scroll bar the column narrowColumn (>= 0) gives way to it.
    void layoutRows(int width, int narrowColumn);
    void fitColumns();
    void setCell(int row, int col, const QString& text);
    // One row per record, its time given the summer hour once: a record
    // failing its CRC test (unless the context skips it; badColumn < 0: never
    // tested)
    // shows only badText in badColumn; the others their time in timeColumn
    // and `cells`.
    void fillRows(int timeColumn, int badColumn, const QString& badText,
                  const std::function<void(int row, const uint8_t* record)>& cells);
    // The record's time as shown: the summer hour added once unless TimesAdjusted.
    uint32_t adjustTime(uint8_t* record);
    uint8_t* record(int i);
    int archive() const;

    ViewContext m_ctx;
    QByteArray* m_records = nullptr;
    DatHeader* m_header = nullptr;
    uint8_t m_timesAdjusted = 0;
    QVector<bool> m_badRows;
    QVector<bool> m_storedBad;
    bool m_hasStoredVerdicts = false;

private:
    QString defaultFileName() const;
    QString saveFilter() const;
    SaveChooser m_saveChooser;
    bool m_shown = false;
    int m_layoutWidth = 0;
};

class TFormArhivHDM : public TArchiveView {
    Q_OBJECT
public:
    using TArchiveView::TArchiveView;
    void ShowValues(int row, float gas, float odor);

protected:
    void FormShow() override;
};

class TFormAla : public TArchiveView {
    Q_OBJECT
public:
    using TArchiveView::TArchiveView;
    void ShowFlagCells(uint32_t flag, uint16_t type, int row);

protected:
    void FormShow() override;

private:
    IniFile* m_ini = nullptr;
};

class TFormAud : public TArchiveView {
    Q_OBJECT
public:
    using TArchiveView::TArchiveView;
    void ShowParamCells(uint32_t param, uint32_t newVal, uint32_t oldVal, uint16_t type, int row);

protected:
    void FormShow() override;

private:
    IniFile* m_ini = nullptr;
};

class TFormArhivSess : public TArchiveView {
    Q_OBJECT
public:
    using TArchiveView::TArchiveView;
    void ShowSessCells(uint16_t type, int row, float gas, float odor);

protected:
    void FormShow() override;
};

class TFormTags : public TArchiveView {
    Q_OBJECT
public:
    using TArchiveView::TArchiveView;
    void ShowTagCells(const QString& plate, const uint8_t key[4], int row);

protected:
    void FormShow() override;
};

// A view for archive `number` (0..5) with the main window as owner.
TArchiveView* CreateArchiveView(int number, QWidget* owner, const ViewContext& ctx);

} // namespace svc
