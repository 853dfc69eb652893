/*
 * Describes settings group CO, the odorization parameters: three real-valued parameters, each with
 * inclusive bounds and a hook that takes the decimals of the controller's reply after a read. The
 * description goes through the shared group engine, whose ending reads the group back after every
 * successful write unless the settings came from a file. COGroupSpec builds the group's form rows
 * and its one def once, in a function-local static, and hands out that same spec on every call.
 */
#include "groupco.h"

#include "groupparams.h"
#include "grouptable.h"
#include "items.h"
#include "parsers.h"

namespace conf {

namespace {

constexpr const char* kSheet = "2. Пар-ры одорирования";

// After a read from the controller the item shows, saves and sends with as
// many decimals as the controller's number had (no point: none; items keep
// at most 8). A file read keeps the decimals the item has.
void takeReplyDecimals(BaseElementItem& item, bool fromDevice)
{
    // A non-float item gives null here and is left untouched, as is every item read from a file.
    auto* f = dynamic_cast<ItemFloat*>(&item);
    // A negative reply-decimal count keeps the decimals the item already has.
    if (!fromDevice || !f || f->ReplyDecimals() < 0)
        return;
    f->SetDecimals(f->ReplyDecimals());
    // Redisplays the value so the control shows the new number of decimals at once.
    f->ShowValue();
}

GroupParam coParam(GroupParam p, double lo, double hi, const char* rangeText)
{
    // Ranged supplies the bounds and range text; the hook is added on top, so all three parameters
    // share the same after-load behaviour.
    p = Ranged(p, lo, hi, rangeText);
    p.afterLoad = takeReplyDecimals;
    return p;
}

GroupDef makeDef()
{
    // Per the NewGroupDef rule this gives the read command "CO.DIC", the markers CR LF CR LF +
    // "CO" and the write prefix three backslashes + "CO.".
    GroupDef s = NewGroupDef("CO", "DIC");
    s.readFailText = QStringLiteral("Не удалось прочитать Параметры одорирования!");
    s.writeFailText = QStringLiteral("Не удалось записать Параметры одорирования!");
    s.ending = WriteEnding::AlwaysReadBack;
    // No validateOrder or verifyOrder is set, so the validator collects and the writer verifies
    // these three in the reader's order: COD, COI, COC.
    s.params = {
        coParam(LoadedParam("COD",
                            "Не удалось распознать Плотность одоранта в пункте \"Параметры одорирования\"!",
                            "Ошибка при вводе плотности одоранта в пункте \"Параметры одорирования\"!",
                            "Не удалось записать Плотность одоранта в пункте \"Параметры одорирования\"!",
                            "Не удалось изменить Плотность одоранта в пункте \"Параметры одорирования\"!"),
                500, 1200,
                "Значение плотности одоранта в пункте \"Параметры одорирования\" должно быть в диапазоне "
                "[500-1200] г/дм3!"),
        coParam(LoadedParam("COI",
                            "Не удалось распознать параметр \"Входная концентраци серы\" в пункте "
                            "\"Параметры одорирования\"!",
                            "Ошибка при вводе входной концентраци серы в пункте \"Параметры одорирования\"!",
                            "Не удалось записать \"Входная концентрация серы\" в пункте \"Параметры одорирования\"!",
                            "Не удалось изменить \"Входная концентрация серы\" в пункте \"Параметры одорирования\"!"),
                0, 50,
                "Значение входной концентраци серы в пункте \"Параметры одорирования\" должно быть в диапазоне "
                "[0-50] мг/м3!"),
        coParam(LoadedParam("COC",
                            "Не удалось распознать параметр \"Выходная концентрация одоранта\" в пункте "
                            "\"Параметры одорирования\"!",
                            "Ошибка при вводе выходной концентрации одоранта в пункте \"Параметры одорирования\"!",
                            "Не удалось записать \"Выходная концентрация одоранта\" в пункте "
                            "\"Параметры одорирования\"!",
                            "Не удалось изменить \"Выходная концентрация одоранта\" в пункте "
                            "\"Параметры одорирования\"!"),
                1, 99999,
                "Значение выходной концентрации одоранта в пункте \"Параметры одорирования\" должно быть в "
                "диапазоне [1-99999] мг/м3!"),
    };
    return s;
}

} // namespace

const GroupSpec& COGroupSpec()
{
    // The lambda runs only on the first call; later calls return the same object, so references to
    // it stay valid.
    static const GroupSpec spec = [] {
        GroupSpec g("CO", {"CO"});
        g.Rows("C", kSheet, {
            RealEdit("COD", 2, "Плотность одоранта [500-1200], г/дм3:").Clicks().Col(0),
            RealEdit("COI", 1, "Входная концентрация серы [0-50], мг/м3:").Clicks().Col(0),
            RealEdit("COC", 1, "Выходная концентрация одоранта [1-99999], мг/м3:").Clicks().Col(0),
        });
        g.defs.push_back(makeDef());
        g.FileAt(11);
        return g;
    }();
    return spec;
}

} // namespace conf
