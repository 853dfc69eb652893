// Group MH: the HART sensors M, T, R, L and P, one instance each (MH1 to MH5).
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

// Sheet paths for the five sensors' rows, in the order of the Rows calls below. Each path is used
// by exactly one call.
constexpr const char* kSheet1 = "6. Пар-ры опроса HART/3.Датч.мерн.трубки";
constexpr const char* kSheet2 = "6. Пар-ры опроса HART/4.Датчик температуры";
constexpr const char* kSheet3 = "6. Пар-ры опроса HART/5.Датчик ур-ня раб.емкости";
constexpr const char* kSheet4 = "6. Пар-ры опроса HART/6.Датчик ур-ня емкости хранения";
constexpr const char* kSheet5 = "6. Пар-ры опроса HART/7.Датчик давления емкости хранен.";

} // namespace

const GroupSpec& MHGroupSpec()
{
    // The lambda runs once, on the first call, and its result initializes the static. C++ makes
    // that initialization thread-safe, so every caller gets a reference to the same spec.
    static const GroupSpec spec = [] {
        // The item ids follow the pattern MH, then the sensor letter, then the parameter letter,
        // for example MHMT, MHTT, MHRT, MHLT, MHPT.
        GroupSpec g("MH", {"MH1", "MH2", "MH3", "MH4", "MH5"});
        // Each sheet gets the same four edits with suffixes T, S, P and I, and only the
        // polling-rate edit calls Box(). All five Rows calls pass the same first argument, "M".
        g.Rows("M", kSheet1, {
            IntEdit("MHMT", "    Темп опроса [0-300000], мс:").Box(),
            IntEdit("MHMS", "Пусковая пауза связи [1000-120000], мс:"),
            IntEdit("MHMP", "Длина преамбулы [2-25], байт:"),
            IntEdit("MHMI", "Интервал достоверности данных [1000-120000],мс:"),
        });
        g.Rows("M", kSheet2, {
            IntEdit("MHTT", "    Темп опроса [0-300000], мс:").Box(),
            IntEdit("MHTS", "Пусковая пауза связи [1000-120000], мс:"),
            IntEdit("MHTP", "Длина преамбулы [2-25], байт:"),
            IntEdit("MHTI", "Интервал достоверности данных [1000-120000],мс:"),
        });
        g.Rows("M", kSheet3, {
            IntEdit("MHRT", "    Темп опроса [0-300000], мс:").Box(),
            IntEdit("MHRS", "Пусковая пауза связи [1000-120000], мс:"),
            IntEdit("MHRP", "Длина преамбулы [2-25], байт:"),
            IntEdit("MHRI", "Интервал достоверности данных [1000-120000],мс:"),
        });
        g.Rows("M", kSheet4, {
            IntEdit("MHLT", "    Темп опроса [0-300000], мс:").Box(),
            IntEdit("MHLS", "Пусковая пауза связи [1000-120000], мс:"),
            IntEdit("MHLP", "Длина преамбулы [2-25], байт:"),
            IntEdit("MHLI", "Интервал достоверности данных [1000-120000],мс:"),
        });
        g.Rows("M", kSheet5, {
            IntEdit("MHPT", "    Темп опроса [0-300000], мс:").Box(),
            IntEdit("MHPS", "Пусковая пауза связи [1000-120000], мс:"),
            IntEdit("MHPP", "Длина преамбулы [2-25], байт:"),
            IntEdit("MHPI", "Интервал достоверности данных [1000-120000],мс:"),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
