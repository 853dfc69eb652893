// Group MHF: common PLI polling parameters (every item may be left out).
#include "groupmhf.h"

#include "groupparams.h"
#include "grouptable.h"

namespace conf {

namespace {

// Describes the single group of common PLI polling parameters: one sheet with six items and one
// GroupDef, built by makeDef for the fields R, I, D, G, A and N. Unlike the per-instance groups
// MC, MF and MH, its parameters come from LoadedParam, not from NumberedParam. MHF_PLACE is joined
// onto the input and range texts by string-literal concatenation. As a result, those messages also
// give the menu path to the sheet.
constexpr const char* kSheet = "6. Пар-ры опроса HART/2.Пар-ры опроса по PLI";
constexpr const char* kList = "Выключен|Включен";
// Used only inside makeDef and undefined right after it, so it cannot reach the code that follows.
#define MHF_PLACE " (Конфигурирование-Параметры опроса HART-Параметры опроса PLI)"

GroupDef makeDef()
{
    GroupDef s = NewGroupDef("MHF", "RIDGAN");
    // A reply that ends its header with "MH" instead of "MHF" is the answer
    // of a controller without PLI polling: the group is read, empty.
    s.partialOk = true;
    s.partialClearsParams = true;
    s.readFailText = QStringLiteral("Не удалось прочитать общие параметры опроса по PLI!");
    s.writeFailText = QStringLiteral("Не удалось записать общие параметры опроса по PLI!");
    // This group ends its write with TrueAfterReadBack, while MC, MF and MH use ReturnReadBack.
    s.ending = WriteEnding::TrueAfterReadBack;
    // Params follow the read fields R I D G A N, and the four numeric ones take the ranges of
    // their labels. A and N go through RangedAsInput with 0 to 1, the two positions of the kList
    // radio lists.
    s.params = {
        Ranged(LoadedParam("MHFR", "Не удалось распознать количество повторных запросов по PLI!",
                           "Ошибка при вводе количества повторных PLI-запросов!" MHF_PLACE,
                           "Не удалось записать количество повторных запросов по PLI!",
                           "Не удалось изменить количество повторных запросов по PLI!"),
               0, 10, "количество повторных PLI-запросов должно быть в диапазоне [0-10]!" MHF_PLACE),
        Ranged(LoadedParam("MHFI", "Не удалось распознать интервал между PLI-запросами!",
                           "Ошибка при вводе интервала между PLI-запросами!" MHF_PLACE,
                           "Не удалось записать интервал между PLI-запросами!",
                           "Не удалось изменить интервал между PLI-запросами!"),
               0, 300000, "Интервал между PLI-запросами должен быть в диапазоне [0-300000] мс!" MHF_PLACE),
        Ranged(LoadedParam("MHFD", "Не удалось распознать максимальную задержку ответа на PLI-запрос!",
                           "Ошибка при вводе максимальной задержки ответа на PLI-запрос!" MHF_PLACE,
                           "Не удалось записать максимальную задержку ответа на PLI-запрос!",
                           "Не удалось изменить максимальную задержку ответа на PLI-запрос!"),
               0, 5000, "Максимальная задержка ответа на PLI-запрос должна быть в диапазоне [0-5000] мс!" MHF_PLACE),
        Ranged(LoadedParam("MHFG", "Не удалось распознать интервал между байтами ответа в PLI-запросе!",
                           "Ошибка при вводе интервала между байтами ответа в PLI-запросе!" MHF_PLACE,
                           "Не удалось записать интервал между байтами ответа в PLI-запросе!",
                           "Не удалось изменить интервал между байтами ответа в PLI-запросе!"),
               0, 5000,
               "Максимальный интервала между байтами ответа в PLI-запросе должен быть в диапазоне [0-5000] мс!" MHF_PLACE),
        RangedAsInput(LoadedParam("MHFA", "Не удалось распознать включение монитора линии опроса по PLI!",
                                  "Ошибка при вводе включения монитора линии опроса по PLI!" MHF_PLACE,
                                  "Не удалось записать параметр включения монитора линии опроса по PLI!",
                                  "Не удалось изменить параметр включения монитора линии опроса по PLI!"),
                      0, 1),
        RangedAsInput(LoadedParam("MHFN", "Не удалось распознать режим нестандартного опроса по PLI!",
                                  "Ошибка при вводе режима нестандартного опроса по PLI!" MHF_PLACE,
                                  "Не удалось записать режим нестандартного опроса по PLI!",
                                  "Не удалось изменить режим нестандартного опроса по PLI!"),
                      0, 1),
    };
    return s;
}
#undef MHF_PLACE

} // namespace

const GroupSpec& MHFGroupSpec()
{
    // Built once on first call; it holds the single instance MHF.
    static const GroupSpec spec = [] {
        GroupSpec g("MHF", {"MHF"});
        // The R combo offers 0 to 10, the same span that Ranged allows for MHFR.
        g.Rows("M", kSheet, {
            ComboList("MHFR", "    Количество повторных запросов [0-10]:", "0|1|2|3|4|5|6|7|8|9|10").Box().NoFocusControl(),
            IntEdit("MHFI", "    Интервал между запросами [0-300000], мс:").Box(),
            IntEdit("MHFD", "    Максимальная задержка ответа [0-5000], мс:").Box(),
            IntEdit("MHFG", "    Интервал между байтами ответа [0-5000], мс:").Box(),
            RadioList("MHFA", "     Монитор линии :", kList).Box(),
            RadioList("MHFN", "     Нестандартный режим запроса  :", kList).Box(),
        });
        g.defs.push_back(makeDef());
        g.FileAt(22);
        return g;
    }();
    return spec;
}

} // namespace conf
