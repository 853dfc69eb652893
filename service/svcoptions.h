#pragma once
// What the service program's windows ask of the shared boxes: the texts and
// layouts of the about box, the requisites dialog and the state-flag window.
// The box options are declared only: whoever shows a box includes its header.
#include <QChar>
#include <QString>

struct AboutOptions;
struct FirmOptions;
struct SitPrzOptions;

namespace svc {

// "VAXOL22", "Программа обслуживания" / "комплекса одоризации газа", the
// maker's links, the version and year the main window holds (year 0: none).
AboutOptions AboutBoxOptions(const QString& version, int year);

// REPORT/firmdata.ini below the program folder; second caption "Наименование
// организации"; 800 x 182.
FirmOptions RequisitesOptions(const QString& programDir);

// Labels for the flags of the clicked button (group letter), caption
// "Признаки состояния контроллера", "  Норма" when none is set.
SitPrzOptions FlagWindowOptions(QChar groupLetter);

} // namespace svc
