#pragma once
// The diagnostics report form TQRA, built by both Modbus programs: a title
// band with the heading "Диагностические сообщения" and the column captions,
// one row per diagnostic record (date-time, flag name, event type), a closing
// line as wide as the table. The pages the table runs on after its first
// begin with the form's name and the column captions. Each program hands in
// its rows and its options; the form appends its bands to the program's
// ReportBuilder.
//
// Flag name: a flag field whose low byte (a signed character) is not above
// 'Z' names its flag by its low two bytes as two characters, looked up in the
// section "Локаторы признаков" of the flag-text file (the key itself when the
// file lacks it); other fields name nothing. Flag field and type both 0: the
// power-on record "Включение питания" with a blank type. Types 9
// "Установлен", 11 "Подтвержден", 8 the reset text of the options; any other
// type prints nothing. An empty row set prints "ДАННЫХ НЕТ" under the title.
#include "reportdoc.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>

class IniFile;

struct TQRARow {
    QDateTime time;          // as shown to the operator
    uint32_t Prizn = 0;
    uint16_t Type = 0;
    bool crcFailed = false;  // the record failed its CRC test: marked, no values
};

struct TQRAOptions {
    QString flagTextFile;                      // path of the "Локаторы признаков" file
    bool upperCaseKeys = false;                // key letters a..z made capital
    QString resetText = QStringLiteral("Снят"); // text of event type 8
};

class TQRA {
public:
    explicit TQRA(const TQRAOptions& options);
    ~TQRA();
    TQRA(const TQRA&) = delete;
    TQRA& operator=(const TQRA&) = delete;

    QString flagText(uint32_t prizn, uint16_t type) const;   // QPrizn
    QString typeText(uint32_t prizn, uint16_t type) const;   // QType
    // Appends the form's bands to `b` (the pages it runs on after the first
    // begin with its name, a line and the column captions).
    void build(ReportBuilder& b, const QVector<TQRARow>& rows) const;

    static constexpr double kRowHeight = 5.0;   // mm

private:
    TQRAOptions m_options;
    std::unique_ptr<IniFile> m_ini;
};

// Shared pieces of the composite report forms.
namespace ReportForms {
// A heading centred over the body, bold.
ReportBand headingBand(double width, const QString& text, double pointSize = 12);
// The running head of a form's continuation pages: its name left, a line.
ReportBand runningHeadBand(double width, const QString& name);
// "ДАННЫХ НЕТ" centred.
ReportBand noDataBand(double width);
// A closing line across the body.
ReportBand lineBand(double width);
// "Стр. n из m" at the bottom right.
ReportBand pageFooterBand(double width);
inline const QString kNoData = QStringLiteral("ДАННЫХ НЕТ");
inline const QString kCrcFailed = QStringLiteral("Ош. КС");
} // namespace ReportForms
