// Group MR: refilling cyclogram. No group reads, validates or writes it; the read
// workflow hides its sheet.
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "7. Циклограмма заправки";

} // namespace

const GroupSpec& MRGroupSpec()
{
    // The spec is built once, on the first call, and every later call gets the same object.
    static const GroupSpec spec = [] {
        // The command list is empty and nothing is pushed to defs, so a read, check or write has
        // nothing to run; the spec holds only the sheet's rows.
        GroupSpec g("MR", {});
        g.Rows("M", kSheet, {
            IntEdit("MRA", "Длительность импульса насоса дегазации [100-5000], мс:").Clicks(),
            IntEdit("MRB", "Пауза между импульсами дегазации [100-5000], мс:").Clicks(),
            IntEdit("MRC", "Интервал между циклами дегазации [0-14000], мин:").Clicks(),
            IntEdit("MRD", "Количество импульсов в цикле дегазации [1-50]:").Clicks(),
            IntEdit("MRH", "Опережение импульса запорного клапана [0-5000], мс:").Clicks(),
            IntEdit("MRF", "Длительность импульса насоса 1 [100-5000], мс:").Clicks(),
            IntEdit("MRG", "Длительность импульса насоса 2 [100-5000], мс:").Clicks(),
            IntEdit("MRE", "Задержка импульса запорного клапана [0-5000], мс:").Clicks(),
            IntEdit("MRI", "Количество импульсов дегазации при заправке [1-50]:").Clicks(),
        });
        // The rows still get their place, 6, in the configuration file.
        g.FileAt(6);
        return g;
    }();
    return spec;
}

} // namespace conf
