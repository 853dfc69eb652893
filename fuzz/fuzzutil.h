#pragma once
// Small helpers shared by the fuzz targets.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

// A failed check is a finding: the fuzzer stops and keeps the input.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A path in the target's own temporary folder (made once, removed at exit);
// every file a target writes lies there.
inline QString tempPath(const QString& name)
{
    static QTemporaryDir dir;
    check(dir.isValid());
    return dir.filePath(name);
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    check(f.write(bytes) == bytes.size());
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    check(f.open(QIODevice::ReadOnly));
    return f.readAll();
}
