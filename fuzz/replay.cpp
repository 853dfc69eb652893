// A plain driver for a fuzz target: runs LLVMFuzzerTestOneInput once per file
// of the target's seed corpus (or of the files and folders given), so that
// the main build compiles every target and its seeds run as a test.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

int runFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray bytes = f.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    QStringList inputs;
    for (int i = 1; i < argc; ++i)
        inputs << QString::fromLocal8Bit(argv[i]);
    if (inputs.isEmpty())
        inputs << QStringLiteral(VAX_FUZZ_CORPUS);
    int files = 0, failed = 0;
    for (const QString& in : inputs) {
        const QFileInfo info(in);
        if (info.isDir()) {
            const QDir dir(in);
            const QStringList names = dir.entryList(QDir::Files, QDir::Name);
            for (const QString& name : names) {
                failed += runFile(dir.filePath(name));
                ++files;
            }
        } else {
            failed += runFile(in);
            ++files;
        }
    }
    std::printf("%d passed, %d failed\n", files - failed, failed);
    return failed == 0 && files > 0 ? 0 : 1;
}
