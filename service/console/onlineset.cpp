/*
 * Converts the online settings between the controller's data image, the window's edit texts and
 * the bytes written back. Six numbers lie in the settings and mode blocks at the places kBlock and
 * kElement give; mode and heater are 32-bit words of the mode block. AcceptOnline checks the edits
 * in a fixed order and returns the first refusal with its field, or the new values with eight
 * change flags. WriteOnlineChanges writes the flagged elements one by one, then reads the blocks
 * back into the image.
 */
#include "onlineset.h"

#include "archrec.h"

#include <QLocale>
#include <cmath>
#include <cstring>

namespace svc {

namespace {

uint32_t imageU32(const DataImage& image, int block, int element)
{
    // A short read gives 0, which imageF32 then reads as 0.0.
    const QByteArray b = image.read(BlockImageOffset(block, element), 4);
    if (b.size() < 4)
        return 0;
    return GetU32LE(reinterpret_cast<const uint8_t*>(b.constData()));
}

float imageF32(const DataImage& image, int block, int element)
{
    const uint32_t u = imageU32(image, block, element);
    float f;
    // memcpy reinterprets the word's bits as a float without breaking aliasing rules.
    std::memcpy(&f, &u, 4);
    return f;
}

std::optional<double> toNumber(const QString& text)
{
    bool ok = false;
    // The C locale accepts "1.5" and refuses "1,5" whatever the PC's locale; NaN and infinity are
    // refused as well.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Number of the edit as shown; an unreadable text counts as 0.
double shownNumber(const QString& text)
{
    return toNumber(text).value_or(0.0);
}

// Where each number lies: block and element.
constexpr int kBlock[6] = {BlockSettings, BlockSettings, BlockSettings, BlockMode, BlockMode, BlockMode};
// Number i lies at block kBlock[i], element kElement[i]: numbers 0..2 are settings elements 0..2,
// and numbers 3..5 are mode elements 0, 2 and 3. Mode elements 1 and 4 are the mode and heater
// words.
constexpr int kElement[6] = {0, 1, 2, 0, 2, 3};

} // namespace

QString OnlineNumberText(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString();
    // Fixed notation of at most 8 significant digits before the point.
    if (std::fabs(value) >= 1e8)
        return QString::number(value, 'E', 7);
    return QString::number(value, 'f', decimals);
}

OnlineValues OnlineValuesFromImage(const DataImage& image)
{
    OnlineValues v;
    for (int i = 0; i < 6; ++i)
        v.number[size_t(i)] =
            shownNumber(OnlineNumberText(double(imageF32(image, kBlock[i], kElement[i])), kOnlineDecimals[i]));
    v.mode = imageU32(image, BlockMode, 1) != 0 ? 1 : 0;
    // The heater is inverted: a nonzero word gives heater 0 and a zero word gives 1.
    // OnlineElementBytes inverts it back.
    v.heater = imageU32(image, BlockMode, 4) != 0 ? 0 : 1;
    return v;
}

OnlineValues OnlineLoadedFrom(const std::array<QString, 6>& texts, int mode, int heater)
{
    OnlineValues v;
    for (int i = 0; i < 6; ++i)
        v.number[size_t(i)] = shownNumber(texts[size_t(i)]);
    v.mode = mode;
    v.heater = heater;
    return v;
}

bool OnlineNumberChanged(double now, double loaded)
{
    // The tolerance is 1e-4 of the loaded value: from 500, a change of 0.05 or less counts as
    // none. With loaded 0, any nonzero difference counts.
    return std::fabs(now - loaded) > 0.0001 * std::fabs(loaded);
}

OnlineAccept AcceptOnline(const std::array<QString, 6>& texts, int mode, int heater, const QString& hourText,
                          const OnlineValues& loaded, const QString& lowText, const QString& highText)
{
    OnlineAccept a;
    auto refuse = [&a](const QString& l1, const QString& l2, int field) {
        a.line1 = l1;
        a.line2 = l2;
        a.field = field;
        // field is the edit concerned: 0..5 a number, 6 the contract hour, -1 none.
        return a;
    };
    auto empty = [&texts](int i) { return texts[size_t(i)].trimmed().isEmpty(); };
    // 1. The required edits.
    bool missing = empty(0) || empty(1) || empty(2);
    // The heater temperatures are required only with heater 0, and the flow only with mode 1.
    if (heater == 0)
        missing = missing || empty(4) || empty(5);
    if (mode == 1)
        missing = missing || empty(3);
    if (missing)
        return refuse(QStringLiteral("Введены не все параметры"), QString(), -1);
    auto notNumber = [&](int field, const QString& text) {
        return refuse(QStringLiteral("\"%1\" не является числом").arg(text.trimmed()), QString(), field);
    };
    // Starting from the loaded values lets optional numbers left empty keep them.
    OnlineValues v = loaded;
    v.mode = mode;
    v.heater = heater;
    // 2. Norm.
    const std::optional<double> low = toNumber(lowText), high = toNumber(highText);
    // The range limits are checked before the norm; a bad limit refuses with no field.
    if (!low)
        return notNumber(-1, lowText);
    if (!high)
        return notNumber(-1, highText);
    const std::optional<double> norm = toNumber(texts[0]);
    if (!norm)
        return notNumber(0, texts[0]);
    // The range has 0.001 of slack at both ends: with 10..20, 20.0009 passes and 20.002 is
    // refused.
    if (*norm < *low - 0.001 || *norm > *high + 0.001)
        return refuse(QStringLiteral("Введите значение нормы одоранта "), QStringLiteral("согласно допустимого диапазона"),
                      0);
    // 3. Density.
    const std::optional<double> density = toNumber(texts[1]);
    if (!density)
        return notNumber(1, texts[1]);
    // The density range 500..1200 has 0.1 of slack, so 499.95 passes.
    if (*density < 499.9 || *density > 1200.1)
        return refuse(QStringLiteral("Введите значение плотности одоранта"),
                      QStringLiteral("согласно допустимого диапазона"), 1);
    // 4. Mercaptan sulphur.
    const std::optional<double> mercaptan = toNumber(texts[2]);
    if (!mercaptan)
        return notNumber(2, texts[2]);
    if (*mercaptan < -0.001 || *mercaptan > 10.001)
        return refuse(QStringLiteral("Введите значение концентрации меркаптановой серы"),
                      QStringLiteral("согласно допустимого диапазона"), 2);
    v.number[0] = *norm;
    v.number[1] = *density;
    v.number[2] = *mercaptan;
    // 5. The other numbers, without range; an empty one that is not required
    // keeps its loaded value.
    for (int i = 3; i < 6; ++i) {
        if (empty(i))
            continue;
        const std::optional<double> n = toNumber(texts[size_t(i)]);
        if (!n)
            return notNumber(i, texts[size_t(i)]);
        v.number[size_t(i)] = *n;
    }
    // The contract hour: 0..23.
    bool hourOk = false;
    // toInt refuses "7.5" and empty text, so both get the hour message.
    const int hour = hourText.trimmed().toInt(&hourOk);
    if (!hourOk || hour < 0 || hour > 23)
        return refuse(QStringLiteral("Контрактный час вне допустимого диапазона"), QStringLiteral("(0...23)"), 6);
    // 6. Change flags.
    for (int i = 0; i < 3; ++i)
        a.changed[size_t(i)] = OnlineNumberChanged(v.number[size_t(i)], loaded.number[size_t(i)]);
    // The flags follow OnlineElementBytes' indexes: 0..2 the settings, 3 the flow, 4 the mode, 5
    // and 6 the heater numbers, 7 the heater word. Numbers 4 and 5 therefore map to flags 5 and 6.
    a.changed[3] = OnlineNumberChanged(v.number[3], loaded.number[3]);
    a.changed[4] = v.mode != loaded.mode;
    a.changed[5] = OnlineNumberChanged(v.number[4], loaded.number[4]);
    a.changed[6] = OnlineNumberChanged(v.number[5], loaded.number[5]);
    a.changed[7] = v.heater != loaded.heater;
    a.ok = true;
    a.values = v;
    a.contractHour = hour;
    return a;
}

QByteArray OnlineElementBytes(const OnlineValues& v, int i)
{
    uint8_t b[4] = {};
    auto f32 = [&b](double d) {
        const float f = float(d);
        uint32_t u;
        std::memcpy(&u, &f, 4);
        PutU32LE(b, u);
    };
    switch (i) {
    case 0: case 1: case 2: f32(v.number[size_t(i)]); break;   // norm, density, mercaptan
    case 3: f32(v.number[3]); break;                             // flow
    case 4: PutU32LE(b, uint32_t(v.mode)); break;
    case 5: f32(v.number[4]); break;                             // heater on
    case 6: f32(v.number[5]); break;                             // heater off
    // The controller word is 1 for heater 0, the inverse of what OnlineValuesFromImage reads.
    case 7: PutU32LE(b, v.heater == 0 ? 1u : 0u); break;
    default: return QByteArray();
    }
    return QByteArray(reinterpret_cast<const char*>(b), 4);
}

OnlineWrite WriteOnlineChanges(ControllerBlocks& blocks, const OnlineValues& values, const OnlineChanged& changed,
                               const StatusSink& sink)
{
    OnlineWrite w;
    bool settingsWritten = false;
    for (int i = 0; i < 8; ++i) {
        if (!changed[size_t(i)])
            continue;
        // Indexes 0..2 are settings elements 0..2 and indexes 3..7 mode elements 0..4, so change 5
        // writes mode element 2.
        const uint8_t block = i < 3 ? BlockSettings : BlockMode;
        const uint8_t element = uint8_t(i < 3 ? i : i - 3);
        // Any settings change, even one whose write fails, brings a read-back of the settings
        // block. A failed write is not counted, and the loop goes on.
        settingsWritten = settingsWritten || i < 3;
        // The value goes from the window to the controller, not through the image.
        if (blocks.writeBlockRegs(BlockWrite{block, element, 1, OnlineElementBytes(values, i)}, sink))
            ++w.writes;
    }
    // A read that fails leaves the image as it was (a block read writes only
    // what it read).
    if (settingsWritten)
        w.settingsReadBack = blocks.readBlock(BlockRequest{BlockSettings, 0, 3}, sink);
    // The mode block is read back whether anything changed or not, and w.mode is taken from the
    // image only when that read succeeded.
    w.readBack = blocks.readBlock(BlockRequest{BlockMode, 0, 5}, sink);
    if (w.readBack)
        w.mode = imageU32(blocks.image(), BlockMode, 1);
    return w;
}

} // namespace svc
