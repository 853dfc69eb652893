/*
 * Implements the settings records' 8-byte floating field access, file reading and writing,
 * defaults and the range checks. Loading always starts from the defaults and lays the file's bytes
 * over them. Only the link record is then range-checked. Saving writes the whole record, so every
 * byte read is written back.
 */
#include "settingsrec.h"

#include <QDateTime>
#include <QFile>
#include <cmath>
#include <cstring>

namespace svc {

template <size_t N>
double ByteRecord<N>::f64(size_t off) const
{
    // The bytes are assembled little-endian into an integer and copied bit for bit into the
    // double, so the result does not depend on the host's byte order.
    uint64_t u = 0;
    for (size_t i = 0; i < 8; ++i)
        u |= uint64_t(bytes[off + i]) << (8 * i);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

template <size_t N>
void ByteRecord<N>::setF64(size_t off, double v)
{
    uint64_t u;
    std::memcpy(&u, &v, 8);
    for (size_t i = 0; i < 8; ++i)
        bytes[off + i] = uint8_t(u >> (8 * i));
}

// The f64 bodies live in this file, so only these two record sizes are instantiated.
template struct ByteRecord<327>;
template struct ByteRecord<44>;

namespace {
bool readInto(const QString& path, uint8_t* dst, size_t n)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // At most n bytes are read. A short file copies only what it has, and the rest of dst keeps
    // its defaults. A read error copies nothing yet still reports success.
    const QByteArray b = f.read(qint64(n));
    std::memcpy(dst, b.constData(), size_t(b.size()));
    return true;
}

bool writeFrom(const QString& path, const uint8_t* src, size_t n)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 w = f.write(reinterpret_cast<const char*>(src), qint64(n));
    f.close();
    // Success needs every byte written and no error after close, which flushes the file.
    return w == qint64(n) && f.error() == QFileDevice::NoError;
}
} // namespace

void ConnectSettings::setDefaults()
{
    // Zeroing first leaves every byte not set below at 0.
    bytes.fill(0);
    setU8(0, 1);
    setU8(1, 0);
    setU8(2, 1);
    setU8(3, 1);
    setI32(4, 9600);
    setU8(8, 5);
    setU8(9, 2);
    setI32(10, 100);
    setI32(14, 1);
    setU8(18, 1);
    setU8(19, 1);
    setI32(20, 19200);
    setU8(24, 1);
    setI32(25, 100);
    setI32(29, 2);
    setU8(33, 0);
    setI32(34, 1000);
    setI32(38, 8);
    setI32(42, 0);
    setI32(46, 0);
    setU8(50, 1);
    setI32(306, 50);
    setU8(310, 0);
    setI32(311, 2);
    setU8(315, 1);
    setU8(316, 1);
    setU8(317, 230);
    setU8(318, 250);
    setI32(323, 1900);
}

int ConnectSettings::sanitize()
{
    // A default-constructed record supplies the replacement value for each field.
    const ConnectSettings d;   // defaults
    int fixed = 0;
    auto fixU8 = [&](size_t off, int lo, int hi) {
        if (u8(off) < lo || u8(off) > hi) {
            setU8(off, d.u8(off));
            ++fixed;
        }
    };
    auto fixI32 = [&](size_t off, int lo, int hi) {
        if (i32(off) < lo || i32(off) > hi) {
            setI32(off, d.i32(off));
            ++fixed;
        }
    };
    fixU8(0, 1, 1);          // link mode: direct link only
    fixU8(18, 1, 247);       // slave address
    fixU8(19, 1, 8);         // COM port
    fixU8(24, 1, 5);         // attempts
    fixI32(25, 55, 5000);    // next-byte time-out, ms
    fixI32(29, 1, 120);      // reply time-out, s
    fixI32(34, 0, 60000);    // open time-out, ms
    fixI32(38, 4, 8);        // data bits
    fixI32(42, 0, 2);        // parity code
    fixI32(46, 0, 2);        // stop code
    // A stored baud outside the table is kept: the dialog then shows no
    // selection. Only values no port can take fall back.
    fixI32(20, 1, 4000000);
    return fixed;
}

void ConnectSettings::loadBytes(const QByteArray& data)
{
    setDefaults();
    // Data longer than 327 bytes is cut; shorter data keeps the defaults of the tail.
    std::memcpy(bytes.data(), data.constData(), std::min(size_t(data.size()), size()));
    sanitize();
}

bool ConnectSettings::load(const QString& path)
{
    setDefaults();
    if (!readInto(path, bytes.data(), size()))
        return false;
    sanitize();
    return true;
}

bool ConnectSettings::save(const QString& path) const
{
    return writeFrom(path, bytes.data(), size());
}

void ArhSettings::setDefaults()
{
    bytes.fill(0);
    setI32(0, 0);
    setI32(4, 1);
    const QDateTime now = QDateTime::currentDateTime();
    // TDateTime day count: whole days since 1899-12-30 plus the fraction of the day, e.g. noon
    // adds 0.5.
    setF64(8, double(QDate(1899, 12, 30).daysTo(now.date()))
                  + double(now.time().msecsSinceStartOfDay()) / 86400000.0);
    // 0.375 of a day is hour 9, the same hour contractHour falls back to.
    setF64(16, 0.375);
}

bool ArhSettings::load(const QString& path)
{
    setDefaults();
    // Unlike the link record, nothing is range-checked here; contractHour guards its own use.
    return readInto(path, bytes.data(), size());
}

bool ArhSettings::save(const QString& path) const
{
    return writeFrom(path, bytes.data(), size());
}

int ArhSettings::contractHour() const
{
    const double t = contractTime();
    if (!std::isfinite(t) || std::fabs(t) > 1e7)
        return 9;
    // The fraction lies in [0, 1) even for negative values: -0.25 gives 0.75, hour 18.
    const double frac = t - std::floor(t);
    // The small nudge keeps a fraction stored a hair below a whole hour on that hour; 0.375 * 24
    // gives 9.
    const int h = int(std::floor(frac * 24.0 + 1e-7));
    return (h >= 0 && h <= 23) ? h : 9;
}

} // namespace svc
