// The controller's flag-description files, found or imported at the
// identification ("Локаторы признаков", "Распределение признаков"), and the
// severity of the flags set, by the distribution file. What the post holds
// of them, and the questions still to ask, are its state (moved by the
// machine, postmachine.cpp): this unit reads the controller's identity and
// the folder, and copies a file the operator imports.
#include "postcontroller.h"

#include "cp1251.h"
#include "inifile.h"
#include "nametext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ld {

namespace {

// Group letters in scan order and the status word of each group.
constexpr char kGroupLetters[5] = {'A', 'B', 'C', 'X', 'Z'};
constexpr int kGroupWord[5] = {3, 0, 8, 4, 5};
QString groupKey(char group, int bit)
{
    return QString(QLatin1Char(group)) + QLatin1Char(char('A' + bit));
}

// Characters that cannot stand in a file name become "_".
QString safeFilePart(const QString& s)
{
    QString out;
    for (QChar c : s) {
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            out += QLatin1Char('_');
        else
            out += c;
    }
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        out = QStringLiteral("_");
    return out;
}

} // namespace

postevent::FlagFilesFound PostController::identifyFiles()
{
    const QByteArray ident = m_image.block(BlkIdent);
    const auto* id = reinterpret_cast<const uint8_t*>(ident.constData());
    QString serial = readCp1251Field(id, 64);
    const int cr = serial.indexOf(QLatin1Char('\r'));
    if (cr >= 0)
        serial.truncate(cr);
    const QString program = readCp1251Field(id + 64, 64);
    const QString build = readCp1251Field(id + 128, 64);
    const QDateTime now = m_clock.now();
    // A controller text stands in a file name made safe and cut to its byte
    // bound, alike where a name is made and where one is looked for: the name
    // fits the file system, and the file is found again.
    auto part = [](const QString& text) { return fileNameText(safeFilePart(text)); };
    postevent::FlagFilesFound found;
    found.serial = serial;
    found.build = build;
    found.namePart = part(serial) + QStringLiteral(" ! ") + part(program) + QStringLiteral(" ! ") + part(build)
                     + QStringLiteral(" ! [") + now.toString(QStringLiteral("dd_MM_yyyy_HH_mm_ss"))
                     + QStringLiteral("].ini");
    reloadFlagFiles();                      // a new connection reads its files afresh
    QDir iniDir(m_env.iniDir);
    const QStringList files = iniDir.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    const QString serialPart = part(serial), buildPart = part(build);
    for (const QString& f : files) {
        const bool belongs = f.contains(buildPart) && f.contains(serialPart);
        if (f.contains(QStringLiteral("Локаторы признаков"))) {
            if (belongs)
                found.locator = iniDir.filePath(f);
        } else if (f.contains(QStringLiteral("Распределение признаков"))) {
            if (belongs)
                found.distribution = iniDir.filePath(f);
        }
    }
    return found;
}

void PostController::copyFlagFile(const QString& from, const QString& to, bool convert)
{
    reloadFlagFiles();
    if (!convert) {
        QFile::remove(to);
        log(QFile::copy(from, to) ? QStringLiteral("Файл успешно скопирован") : QStringLiteral("Не удалось скопировать Файл"));
        return;
    }
    // A flag list: a key of two characters after the first, the rest of the
    // line its value, up to an empty line.
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        log(QStringLiteral("Не удалось скопировать Файл"));
        return;
    }
    out.write(toCp1251(QStringLiteral("[Локаторы признаков]")) + "\r\n");
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        if (line.size() >= 2 && (line.at(1) == '\n' || line.at(1) == '\r'))
            break;
        const QByteArray key = line.mid(1, 2);
        const QByteArray value = line.mid(3);
        out.write(key + " = " + value);
    }
    log(QStringLiteral("Файл успешно скопирован"));
}

void PostController::reloadFlagFiles()
{
    m_sev.loaded = false;
}

int PostController::severity()
{
    return severity(m_s.status);
}

int PostController::severity(const std::array<uint32_t, 9>& status)
{
    SeverityCache& c = m_sev;
    const QString& file = m_s.files.distribution;
    if (file.isEmpty())
        return 0;
    // The file is read again when it changed (its modification time and
    // size are looked at on every poll: an edited file takes effect at the
    // next poll), when another file becomes the post's, or when asked to
    // (reloadFlagFiles()).
    const QFileInfo info(file);
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    if (!c.loaded || c.path != file || c.modified != modified || c.size != size) {
        c.path = file;
        c.loaded = true;
        c.modified = modified;
        c.size = size;
        c.classes.clear();
        IniFile ini(file);
        for (int b = 1; b <= 3; ++b) {
            const QString sec = QStringLiteral("Button%1").arg(b);
            for (char g : kGroupLetters)
                for (int bit = 0; bit < 26; ++bit) {
                    const QString key = groupKey(g, bit);
                    const int v = ini.readInteger(sec, key, 0);
                    int& cur = c.classes[key];
                    cur = std::max(cur, v);
                }
        }
    }
    int sev = 0;
    for (int gi = 0; gi < 5; ++gi) {
        const uint32_t w = status[size_t(kGroupWord[gi])];
        if (!w)
            continue;
        for (int bit = 0; bit < 26; ++bit)
            if (w & (1u << bit)) {
                auto it = c.classes.find(groupKey(kGroupLetters[gi], bit));
                if (it != c.classes.end())
                    sev = std::max(sev, it->second);
            }
    }
    return sev;
}

} // namespace ld
