/*
 * Fills the option structures that the about box, the requisites dialog and the state-flag window
 * take. Each function builds one value from its argument and fixed texts, and no state is kept
 * between calls.
 */
#include "svcoptions.h"

#include "about.h"
#include "firm.h"
#include "sitprz.h"

namespace svc {

AboutOptions AboutBoxOptions(const QString& version, int year)
{
    AboutOptions o;
    o.title = QStringLiteral("VAXOL22");
    o.lines = {QStringLiteral("Программа обслуживания"), QStringLiteral("комплекса одоризации газа")};
    o.version = version;
    // A year of 0 leaves the year text empty; any other year is written as its number, so 7
    // becomes "7".
    o.year = year == 0 ? QString() : QString::number(year);
    o.links = true;
    return o;
}

FirmOptions RequisitesOptions(const QString& programDir)
{
    FirmOptions o;
    o.programDir = programDir;
    o.organisationCaption = QStringLiteral("Наименование организации");
    o.size = QSize(800, 182);
    return o;
}

SitPrzOptions FlagWindowOptions(QChar groupLetter)
{
    SitPrzOptions o;
    o.layout = SitPrzOptions::Layout::Labels;
    o.caption = QStringLiteral("Признаки состояния контроллера");
    o.normText = QStringLiteral("  Норма");
    o.groupLetter = groupLetter;
    return o;
}

} // namespace svc
