// The controller's flag-description files, found or imported at the
// identification ("Локаторы признаков", "Распределение признаков"), and the
// severity of the flags set, by the distribution file. The questions of the
// identification move no stage of the post: they are asked one after the
// other once the identification's event is handled, and the post goes on
// meanwhile.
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

void PostController::identifyFiles()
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
    m_namePart = part(serial) + QStringLiteral(" ! ") + part(program) + QStringLiteral(" ! ") + part(build)
                 + QStringLiteral(" ! [") + now.toString(QStringLiteral("dd_MM_yyyy_HH_mm_ss"))
                 + QStringLiteral("].ini");

    m_s.locatorFile.clear();
    m_s.distributionFile.clear();
    reloadFlagFiles();                      // a new connection reads its files afresh
    QDir iniDir(m_env.iniDir);
    const QStringList files = iniDir.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    const QString serialPart = part(serial), buildPart = part(build);
    for (const QString& f : files) {
        const bool belongs = f.contains(buildPart) && f.contains(serialPart);
        if (f.contains(QStringLiteral("Локаторы признаков"))) {
            if (belongs)
                m_s.locatorFile = iniDir.filePath(f);
        } else if (f.contains(QStringLiteral("Распределение признаков"))) {
            if (belongs)
                m_s.distributionFile = iniDir.filePath(f);
        }
    }
    log(QStringLiteral("Зав.№:   %1").arg(serial));
    log(QStringLiteral("Версия ПО: %1").arg(build));

    // The questions are asked once the handler has returned, one after the
    // other; the post goes on meanwhile.
    m_imports.clear();
    if (m_s.locatorFile.isEmpty())
        m_imports.push_back(ImportKind::Locators);
    if (m_s.distributionFile.isEmpty())
        m_imports.push_back(ImportKind::Distribution);
    if (!m_imports.empty() && !m_importAsked) {
        m_importAsked = true;
        later([this] { handle(postevent::NextImport{}); });
    }
}

void PostController::nextImport()
{
    if (m_imports.empty() || m_s.linkIs<LinkOff>()) {
        m_importAsked = false;
        m_imports.clear();
        return;
    }
    m_importAsked = true;
    if (m_imports.front() == ImportKind::Locators) {
        emit importAsked(ImportKind::Locators, QStringLiteral("Отсутствует файл расшифровки локаторов признаков "));
    } else {
        log(QStringLiteral("Отсутствует файл распределения признаков"));
        emit importAsked(ImportKind::Distribution, QStringLiteral("Отсутствует файл распределения признаков "));
    }
}

void PostController::importAnswered(const postevent::ImportAnswer& e)
{
    if (m_imports.empty() || m_imports.front() != e.kind)
        return;                               // not the question asked
    m_imports.pop_front();
    importFile(e.kind, e.yes, e.chosenFile);
    nextImport();
}

void PostController::importFile(ImportKind kind, bool yes, const QString& chosen)
{
    QDir iniDir(m_env.iniDir);
    if (kind == ImportKind::Locators && yes) {
        log(QStringLiteral("Отсутствует файл локаторов признаков"));
        const QString target = iniDir.filePath(QStringLiteral("Локаторы признаков ! ") + m_namePart);
        m_s.locatorFile = target;
        if (!chosen.isEmpty()) {
            if (chosen.contains(QStringLiteral(".ini"))) {
                QFile::remove(target);
                log(QFile::copy(chosen, target) ? QStringLiteral("Файл успешно скопирован")
                                                : QStringLiteral("Не удалось скопировать Файл"));
            } else {
                QFile in(chosen);
                QFile out(target);
                if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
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
                } else {
                    log(QStringLiteral("Не удалось скопировать Файл"));
                }
            }
        }
    } else if (kind == ImportKind::Distribution && yes && !chosen.isEmpty()) {
        m_s.distributionFile = chosen;
        reloadFlagFiles();
        const QString target = iniDir.filePath(QStringLiteral("Распределение признаков ! ") + m_namePart);
        QFile::remove(target);
        log(QFile::copy(chosen, target) ? QStringLiteral("Файл успешно скопирован")
                                        : QStringLiteral("Не удалось скопировать Файл"));
    }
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
    if (m_s.distributionFile.isEmpty())
        return 0;
    // The file is read again when it changed (its modification time and
    // size are looked at on every poll: an edited file takes effect at the
    // next poll), when another file becomes the post's, or when asked to
    // (reloadFlagFiles()).
    const QFileInfo info(m_s.distributionFile);
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    if (!c.loaded || c.path != m_s.distributionFile || c.modified != modified || c.size != size) {
        c.path = m_s.distributionFile;
        c.loaded = true;
        c.modified = modified;
        c.size = size;
        c.classes.clear();
        IniFile ini(m_s.distributionFile);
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
