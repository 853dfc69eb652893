#pragma once
// The forms of the daily and monthly report, chained into one document:
//   TQRHead  title: "Коммерческий отчет", the kind and date of the report, the
//            object and organisation names, the controller, when it was made
//   TQRHD    measured data: one row per hour (daily) or day (monthly) with gas
//            volume, odorant mass, mean degree of odorization, and the totals
//   TQRV     intervention messages
//   TQRA     diagnostic messages (shared form, qar.h)
//   TQRFoot  signatures and "Конец отчета"
// A form without rows prints its heading and "ДАННЫХ НЕТ". A row whose record
// failed its CRC test is marked "Ош. КС", shows no values and adds nothing to
// the totals. The pages run on from form to form; every page ends in
// "Стр. n из m", and a form that runs on to a new page repeats its name (and
// the data form its column captions) at the top.
#include "qar.h"
#include "reportdoc.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <cstdint>

class IniFile;

namespace svc {

enum ReportKind : int { DailyReport = 0, MonthlyReport = 1 };

// One row of the measured-data table ("RepTab").
struct HdRow {
    QDateTime time;          // as shown to the operator
    float Vgas = 0;          // NaN: a value that could not be read
    float Vodor = 0;
    bool crcFailed = false;
};

// One row of the interventions table ("RepTabAud").
struct AudRow {
    QDateTime time;
    uint32_t Param = 0;
    uint32_t NewVal = 0;
    uint32_t OldVal = 0;
    uint16_t ParType = 0;
    bool crcFailed = false;
};

struct ReportHeader {
    int kind = DailyReport;
    QString objectName;          // "firmdata.ini"
    QString organisationName;
    int day = 1, month = 1, year = 0;   // period start; year - 2000
    QString serialText;          // controller identification
    QString programText;
    QDateTime made;              // when the report was made (local time)
};

struct ReportData {
    ReportHeader header;
    QVector<HdRow> hd;
    QVector<AudRow> aud;
    QVector<TQRARow> ala;
    QString flagLocatorFile;     // "Локаторы признаков" of the controller
    QString paramLocatorFile;    // "Локаторы параметров"
};

class TQRHead {
public:
    // "Отчет за сутки" / "Отчет за месяц".
    static QString KindText(int kind);
    // Daily: "5 марта 2017"; monthly: "март 2017".
    static QString DateText(int kind, int day, int month, int year);
    static void build(ReportBuilder& b, const ReportHeader& h);
};

class TQRHD {
public:
    // The cells of one row: date, gas, odorant, degree, remark.
    static QStringList rowCells(const HdRow& r);
    // Adds the rows and their totals (rows that failed their CRC test and
    // values that cannot be read add nothing).
    void build(ReportBuilder& b, int kind, const QVector<HdRow>& rows);
    float gasSum() const { return m_gas; }
    float odorSum() const { return m_odor; }

private:
    float m_gas = 0, m_odor = 0;
};

class TQRV {
public:
    explicit TQRV(const QString& paramLocatorFile);
    ~TQRV();
    TQRV(const TQRV&) = delete;
    TQRV& operator=(const TQRV&) = delete;
    // Name, new value, old value of one row.
    QStringList rowCells(const AudRow& r) const;
    QString paramName(uint32_t param) const;
    void build(ReportBuilder& b, const QVector<AudRow>& rows) const;

private:
    IniFile* m_ini = nullptr;
};

class TQRFoot {
public:
    static void build(ReportBuilder& b);
};

// The whole report: A4 portrait, margins 10 mm.
ReportDocument BuildCompositeReport(const ReportData& data);
// "Отчет за сутки 05.03.2017" / "Отчет за месяц 03.2017".
QString ReportTitle(const ReportHeader& h);

} // namespace svc
