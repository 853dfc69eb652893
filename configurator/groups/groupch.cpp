/*
 * Defines group CH in two parts that CHGroupSpec joins. makeDef supplies the exchange definition:
 * the read and write failure texts and two temperature parameters, each range-checked on its own.
 * The Rows call supplies the form side: one real-number edit per parameter on sheet kSheet, under
 * the same ids CHH and CHL. The spec is built once as a static, and DEFINE_GROUP_ROLES at the end
 * attaches it to the id CH.
 */
#include "groupch.h"

#include "groupparams.h"
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "4. Пар-ры подогревателя";

GroupDef makeDef()
{
    // The letters H and L are the last letters of CHH and CHL, listed in the same order as params.
    GroupDef s = NewGroupDef("CH", "HL");
    s.readFailText = QStringLiteral("Не удалось прочитать Параметры подогревателя!");
    s.writeFailText = QStringLiteral("Не удалось записать Параметры подогревателя!");
    s.ending = WriteEnding::TrueAfterReadBack;
    // Each temperature is checked on its own: a switch-on temperature above
    // the switch-off one is accepted.
    s.params = {
        Ranged(LoadedParam("CHH",
                           "Не удалось распознать параметр \"Температура отключения\" в пункте "
                           "\"Параметры подогревателя\"!",
                           "Ошибка при вводе параметра \"Температура отключения\" в пункте "
                           "\"Параметры подогревателя\"!",
                           "Не удалось записать параметр \"Температура отключения\" в пункте "
                           "\"Параметры подогревателя\"!",
                           "Не удалось изменить параметр \"Температура отключения\" в пункте "
                           "\"Параметры подогревателя\"!"),
               0, 60,
               "Значение параметра \"Температура отключения\" в пункте \"Параметры подогревателя\" должно быть в "
               "диапазоне [0-60] град.Цельсия!"),
        Ranged(LoadedParam("CHL",
                           "Не удалось распознать параметр \"Температура включения\" в пункте "
                           "\"Параметры подогревателя\"!",
                           "Ошибка при вводе параметра \"Температура включения\" в пункте "
                           "\"Параметры подогревателя\"!",
                           "Не удалось записать параметр \"Температура включения\" в пункте "
                           "\"Параметры подогревателя\"!",
                           "Не удалось изменить параметр \"Температура включения\" в пункте "
                           "\"Параметры подогревателя\"!"),
               0, 50,
               "Значение параметра \"Температура включения\" в пункте \"Параметры подогревателя\" должно быть в "
               "диапазоне [0-50] град.Цельсия!"),
    };
    return s;
}

} // namespace

const GroupSpec& CHGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("CH", {"CH"});
        // These labels repeat the bounds 0-60 and 0-50 that makeDef gives to Ranged and writes
        // into its range messages. A change to a bound has to be made in all three places.
        g.Rows("C", kSheet, {
            RealEdit("CHH", 0, "Температура отключения [0-60], C:").Clicks().Col(0),
            RealEdit("CHL", 0, "Температура включения [0-50], C:").Clicks().Col(0),
        });
        // makeDef runs only once, inside the lambda that initialises the static spec. The group's
        // only GroupDef is therefore the copy held in this spec's defs.
        g.defs.push_back(makeDef());
        g.FileAt(12);
        return g;
    }();
    return spec;
}

DEFINE_GROUP_ROLES(CH, CHGroupSpec)

} // namespace conf
