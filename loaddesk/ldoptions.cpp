/*
 * Fills the option records taken by the shared about box, the requisites dialog and the state-flag
 * window, one function for each. Each function starts from a default-constructed record and sets
 * only the fields the loading-post workstation changes, then returns the record by value.
 */
#include "ldoptions.h"

namespace ld {

AboutOptions AboutBoxOptions()
{
    AboutOptions o;
    o.title = QStringLiteral("TANKO");
    o.lines = {QStringLiteral("Рабочее место оператора"), QStringLiteral("двух наливных постов СУГ"),
               QStringLiteral("Разработчики: отдел АСУ ТП"), TFormAbout::mailAddress()};
    o.version = QStringLiteral("1.0");
    o.year = QStringLiteral("2007");
    o.links = false;
    o.geometry = QRect(135, 20, 530, 528);
    return o;
}

FirmOptions RequisitesOptions()
{
    FirmOptions o;
    o.fieldLength = 49;
    o.organisationCaption = QStringLiteral("Реквизиты организации");
    o.size = QSize(800, 175);
    return o;
}

SitPrzOptions FlagWindowOptions()
{
    SitPrzOptions o;
    o.layout = SitPrzOptions::Layout::Memo;
    o.normText = QStringLiteral("Норма");
    o.firstButton = 1;
    o.lastButton = 4;
    o.size = QSize(520, 360);
    return o;
}

} // namespace ld
