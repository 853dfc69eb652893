// Group PM: working dosing levels (PM1: PML PMC PMA) and measuring-tube geometry
// (PM2: PMH PMD), read and written with one command each.
#include "grouppm.h"

#include "groupparams.h"
#include "grouptable.h"
#include "items.h"
#include "session.h"
#include "settingsview.h"

namespace conf {

namespace {

constexpr const char* kSheet = "1. Геометрия мерн.трубки (M)";

void takeTubeBound(BaseElementItem& item)
{
    if (auto* i = dynamic_cast<ItemInt*>(&item); i && i->value != ItemNoValue)
        item.session().values.TubeUpperBound = i->value;
}

// Geometry: the tube's inner diameter and its upper bound.
GroupDef makeGeometryDef()
{
    GroupDef s = NewGroupDef("PM", "DH");
    s.id = "PM2";
    s.readFailText = QStringLiteral("Не удалось прочитать параметры геометрии мерной трубки!");
    s.writeFailText = QStringLiteral("Не удалось записать параметры геометрии мерной трубки!");
    s.ending = WriteEnding::TrueAfterReadBack;
    GroupParam h = Ranged(LoadedParam("PMH", "Не удалось распознать верхнюю границу мерной трубки!",
                                      "Ошибка при вводе верхней грвницы мерной трубки!",
                                      "Не удалось записать параметр \"Верхняя граница мерной трубки\"!",
                                      "Не удалось изменить параметр \"Длина мерной трубки\"!"),
                          200, 2500, "Верхняя граница мерной трубки должна быть в диапазоне [200-2500] мм!");
    // The levels' upper bound follows PMH as loaded (also outside its range)
    // and as accepted.
    h.afterLoad = [](BaseElementItem& item, bool) { takeTubeBound(item); };
    h.afterCheck = [](BaseElementItem& item, std::string&, std::size_t) { takeTubeBound(item); };
    GroupParam d = Ranged(LoadedParam("PMD", "Не удалось распознать внутренний диаметр мерной трубки!",
                                      "Ошибка при вводе внутреннего диаметра мерной трубки!",
                                      "Не удалось записать внутренний диаметр мерной трубки!",
                                      "Не удалось изменить внутренний диаметр мерной трубки!"),
                          2000, 64000, "Внутренний диаметр мерной трубки должен быть в диапазоне [2000-64000] мкм!");
    // PMD is the last item: once it has loaded the read has succeeded, and the
    // working-tank geometry (which has no settings group) is hidden for good.
    d.afterLoad = [](BaseElementItem& item, bool) {
        if (item.session().form)
            item.session().form->SetSheetVisible(QStringLiteral("GeometryWorkingTankTabSheet"), false);
    };
    s.params = {h, d};
    return s;
}

GroupParam level(const char* name, const char* parseText, const char* inputText, const char* rangeFormat,
                 const char* missingText, const char* differsText)
{
    GroupParam p = LoadedParam(name, parseText, inputText, missingText, differsText);
    p.hasRange = true;
    p.lo = 0;
    p.hiFn = [](Session& s) { return double(s.values.TubeUpperBound); };
    const QString format = QString::fromUtf8(rangeFormat);
    p.rangeTextFn = [format](double lo, double hi) { return format.arg(qint64(lo)).arg(qint64(hi)); };
    return p;
}

#define PM_PLACE " в пункте \"Рабочие уровни дозирования\""

// Working levels: each from 0 to the tube's upper bound of the moment.
GroupDef makeLevelsDef()
{
    GroupDef s = NewGroupDef("PM", "LCA");
    s.id = "PM1";
    s.readFailText = QStringLiteral("Не удалось прочитать параметры рабочих уровней дозирования!");
    s.writeFailText = QStringLiteral("Не удалось записать параметры рабочих уровней дозирования!");
    s.ending = WriteEnding::NoReadBack;
    s.params = {
        level("PML", "Не удалось распознать нижний начальный уровень мерного столба" PM_PLACE "!",
              "Ошибка при вводе нижнего начального уровня мерного столба" PM_PLACE "!",
              "Значение нижнего начального уровня мерного столба" PM_PLACE " должно быть в диапазоне [%1-%2] мм!",
              "Не удалось записать нижний начальный уровень мерного столба" PM_PLACE "!",
              "Не удалось изменить нижний начальный уровень мерного столба" PM_PLACE "!"),
        level("PMC", "Не удалось распознать уровень принудительного наполнения" PM_PLACE "!",
              "Ошибка при вводе уровня принудительного наполнения" PM_PLACE "!",
              "Значение уровня принудительного наполнения" PM_PLACE " должно быть в диапазоне [%1-%2] мм!",
              "Не удалось записать уровень принудительного наполнения" PM_PLACE "!",
              "Не удалось изменить уровень принудительного наполнения" PM_PLACE "!"),
        level("PMA", "Не удалось распознать нижний аварийный уровень" PM_PLACE "!",
              "Ошибка при вводе нижнего аварийного уровня" PM_PLACE "!",
              "Значение нижнего аварийного уровня" PM_PLACE " должно быть в диапазоне [%1-%2] мм!",
              "Не удалось записать нижний аварийный уровень" PM_PLACE "!",
              "Не удалось изменить нижний аварийный уровень" PM_PLACE "!"),
    };
    return s;
}

#undef PM_PLACE

} // namespace

const GroupSpec& PMGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("PM", {"PM1", "PM2"});
        g.Rows("P", kSheet, "Мерная трубка :", {
            IntEdit("PMD", "Внутренний диаметр мерной трубки [2000-64000], мкм :").Clicks(),
        });
        g.Rows("P", kSheet, "Рабочие уровни дозирования :", {
            // The caption names the bound the check uses (200, as its range
            // text says).
            IntEdit("PMH", "Верхний аварийный уровень [200-2500], мм:").Clicks().NoFocusControl().Col(0),
            IntEdit("PMA", "Нижний аварийный уровень [10-1491], мм :").Col(0),
            IntEdit("PML", "Верхний уровень [10-1491], мм :").Col(1),
            IntEdit("PMC", "Нижний уровень [10-1491], мм :").Col(1),
        });
        // The working levels and the tube's geometry stand apart in the file.
        g.FileAt(16, {"PML", "PMC", "PMA"});
        g.FileAt(24, {"PMH", "PMD"});
        g.defs.push_back(makeLevelsDef());
        g.defs.push_back(makeGeometryDef());
        return g;
    }();
    return spec;
}

} // namespace conf
