// Group MC: pulse flow meters 1 to 4, one instance each (MC1 to MC4), two write
// commands per meter.
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet1 = "4. Пар-ры импульсн.расходомер./Расходомер 1";
constexpr const char* kSheet2 = "4. Пар-ры импульсн.расходомер./Расходомер 2";
constexpr const char* kSheet3 = "4. Пар-ры импульсн.расходомер./Расходомер 3";
constexpr const char* kSheet4 = "4. Пар-ры импульсн.расходомер./Расходомер 4";
// Eight pipe-separated choices for the counting-input combo, matching the [0-7] in its label.
constexpr const char* kList1 = "0|1|2|3|4|5|6|7";
// The two choices of the pulse-skip radio list, shared by all four meters.
constexpr const char* kList2 = "Запрещен|Разрешен";

} // namespace

const GroupSpec& MCGroupSpec()
{
    static const GroupSpec spec = [] {
        // One instance id per meter. The four Rows blocks below follow the same order: meter n
        // uses sheet kSheetn and items whose ids end in n.
        GroupSpec g("MC", {"MC1", "MC2", "MC3", "MC4"});
        // Every block lists the same six items in the order E, P, X, S, N, Z, so a change to one
        // meter's item has to be repeated in the other three blocks. In each block, only the
        // enable check and the pulse-skip radio are marked ChangedOnly, and only the radio list is
        // drawn with Box.
        g.Rows("M", kSheet1, {
            CheckItem("MCE1", "Разрешено использовать канал").ChangedOnly(),
            RealEdit("MCP1", 6, "Порция [0.0001-3000], м3/имп:"),
            RealEdit("MCX1", 2, "Мин.расход (отсечка) [0.01-1000.00], м3/час"),
            IntEdit("MCS1", "Строб антидребезга [20-500000], мкс"),
            ComboList("MCN1", "Номер счетного входа [0-7] :", kList1),
            RadioList("MCZ1", "Пропуск импульса при отсечке :", kList2).Box().ChangedOnly(),
        });
        g.Rows("M", kSheet2, {
            CheckItem("MCE2", "Разрешено использовать канал").ChangedOnly(),
            RealEdit("MCP2", 6, "Порция [0.0001-3000], м3/имп:"),
            RealEdit("MCX2", 2, "Мин.расход (отсечка) [0.01-1000.00], м3/час"),
            IntEdit("MCS2", "Строб антидребезга [20-500000], мкс"),
            ComboList("MCN2", "Номер счетного входа [0-7] :", kList1),
            RadioList("MCZ2", "Пропуск импульса при отсечке :", kList2).Box().ChangedOnly(),
        });
        g.Rows("M", kSheet3, {
            CheckItem("MCE3", "Разрешено использовать канал").ChangedOnly(),
            RealEdit("MCP3", 6, "Порция [0.0001-3000], м3/имп:"),
            RealEdit("MCX3", 2, "Мин.расход (отсечка) [0.01-1000.00], м3/час"),
            IntEdit("MCS3", "Строб антидребезга [20-500000], мкс"),
            ComboList("MCN3", "Номер счетного входа [0-7] :", kList1),
            RadioList("MCZ3", "Пропуск импульса при отсечке :", kList2).Box().ChangedOnly(),
        });
        g.Rows("M", kSheet4, {
            CheckItem("MCE4", "Разрешено использовать канал").ChangedOnly(),
            RealEdit("MCP4", 6, "Порция [0.0001-3000], м3/имп:"),
            RealEdit("MCX4", 2, "Мин.расход (отсечка) [0.01-1000.00], м3/час"),
            IntEdit("MCS4", "Строб антидребезга [20-500000], мкс"),
            ComboList("MCN4", "Номер счетного входа [0-7] :", kList1),
            RadioList("MCZ4", "Пропуск импульса при отсечке :", kList2).Box().ChangedOnly(),
        });
        // No Ranged checks are attached anywhere in this spec. The bracketed ranges in the labels,
        // such as [0.0001-3000] for the portion, are text only here.
        return g;
    }();
    return spec;
}

} // namespace conf
