// Group PM: working dosing levels (PM1: PML PMC PMA) and measuring-tube geometry
// (PM2: PMH PMD), read and written with one command each.
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "1. Геометрия мерн.трубки (M)";

} // namespace

const GroupSpec& PMGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("PM", {"PM1", "PM2"});
        g.Rows("P", kSheet, "Мерная трубка :", {
            IntEdit("PMD", "Внутренний диаметр мерной трубки [2000-64000], мкм :"),
        });
        g.Rows("P", kSheet, "Рабочие уровни дозирования :", {
            IntEdit("PMH", "Верхний аварийный уровень [100-2500], мм:"),
            IntEdit("PMA", "Нижний аварийный уровень [10-1491], мм :"),
            IntEdit("PML", "Верхний уровень [10-1491], мм :"),
            IntEdit("PMC", "Нижний уровень [10-1491], мм :"),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
