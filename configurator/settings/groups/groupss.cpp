#include "groupss.h"

#include "groupparams.h"
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "5. Пар-ры уровнемера";

GroupDef makeDef()
{
    GroupDef s = NewGroupDef("SS", "HL");
    // The read reply's marker follows a single CR LF; "\r\nS" alone is the
    // partial answer. The write reply carries the usual marker.
    s.marker = "\r\nSS";
    s.partialOk = true;
    s.writeMarker = "\r\n\r\nSS";
    s.readFailText = QStringLiteral("Не удалось прочитать Уровни сигнализации уровнемера!");
    s.writeFailText = QStringLiteral("Не удалось записать Уровни сигнализации уровнемера!");
    s.ending = WriteEnding::TrueAfterReadBack;
    // Both levels have an enable box: a missing field leaves the level
    // without a value, so there is no parse-failure text. Each level is
    // checked against its own range only.
    s.params = {
        Ranged(LoadedParam("SSH", "",
                           "Ошибка при вводе верхнего уровня сигнализации в пункте "
                           "\"Уровни сигнализации уровнемера\"!",
                           "Не удалось записать Верхний уровень сигнализации в пункте "
                           "\"Уровни сигнализации уровнемера\"!",
                           "Не удалось изменить Верхний уровень сигнализации в пункте "
                           "\"Уровни сигнализации уровнемера\"!"),
               10, 2500,
               "Значение верхнего уровня сигнализации в пункте \"Уровни сигнализации уровнемера\" должно быть в "
               "диапазоне [10-2500] мм!"),
        Ranged(LoadedParam("SSL", "",
                           "Ошибка при вводе нижнего уровня сигнализации в пункте "
                           "\"Уровни сигнализации уровнемера\"!",
                           "Не удалось записать Нижний уровень сигнализации в пункте "
                           "\"Уровни сигнализации уровнемера\"!",
                           "Не удалось изменить Нижний уровень сигнализации в пункте "
                           "\"Уровни сигнализации уровнемера\"!"),
               5, 2495,
               "Значение нижнего уровня сигнализации в пункте \"Уровни сигнализации уровнемера\" должно быть в "
               "диапазоне [5-2495] мм!"),
    };
    return s;
}

} // namespace

const GroupSpec& SSGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("SS", {"SS"});
        g.Rows("C", kSheet, "Уровень сигнализации уровнемера :", {
            IntEdit("SSH", "    Верхний уровень сигнализации [10-2500], мм:").Box().Col(0),
            IntEdit("SSL", "     Нижний уровень сигнализации [5-2495], мм:").Box().Col(1),
        });
        g.defs.push_back(makeDef());
        g.FileAt(14);
        return g;
    }();
    return spec;
}

} // namespace conf
