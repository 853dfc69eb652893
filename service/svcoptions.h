#pragma once
// What the service console asks of the shared link and boxes: its link
// options, its format of real values, and the texts and layouts of the about
// box, the requisites dialog and the state-flag window.
// The box options are declared only: whoever shows a box includes its header.
#include "modbusbox.h"
#include "suplfunc.h"

#include <QChar>
#include <QString>

struct AboutOptions;
struct FirmOptions;
struct SitPrzOptions;

namespace svc {

// Write time-outs at every attempt, the reply searched for among foreign
// bytes, no pause, the exchange log.
LinkOptions ConsoleLinkOptions();

// Real values: below 0.0001 (negative ones included) "0"; 0.0001.. 5
// decimals, 0.001.. 4, 0.01.. 3, 1.. 3, 10.. 3, 100.. 2, 1000.. 1.
const FloatFormat& ValueFormat();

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
