#include "sitprz.h"

#include "cp1251.h"
#include "inifile.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

QString flagKey(char group, int bit)
{
    return QString(QChar(group)) + QChar(char('A' + bit));
}

namespace {
const char* const kLocatorSection = "Локаторы признаков";

int groupIndex(QChar letter)
{
    for (int g = 0; g < 5; ++g)
        if (letter == QChar(kFlagGroupLetters[g]))
            return g;
    return -1;
}
} // namespace

TFormSitPrz::TFormSitPrz(const SitPrzOptions& options, const std::array<uint32_t, 9>& status,
                         const QString& distributionFile, const QString& flagLocatorFile,
                         QWidget* parent)
    : QDialog(parent), m_options(options), m_status(status), m_group(options.groupLetter),
      m_distFile(distributionFile), m_locFile(flagLocatorFile)
{
    setObjectName("FormSitPrz");
    if (!m_options.caption.isEmpty())
        setWindowTitle(m_options.caption);
    if (m_options.layout == SitPrzOptions::Layout::Memo) {
        resize(m_options.size);
        auto* lay = new QVBoxLayout(this);
        m_memo = new QPlainTextEdit(this);
        m_memo->setObjectName("Memo1");
        m_memo->setReadOnly(true);
        m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_memo->installEventFilter(this);
        lay->addWidget(m_memo);
        fillMemo();
        return;
    }
    setFixedWidth(520);
    m_title = new QLabel(this);
    m_title->setObjectName("Label71");
    m_title->setTextFormat(Qt::PlainText);
    m_title->setGeometry(16, 12, 488, 20);
    QFont f = m_title->font();
    f.setBold(true);
    m_title->setFont(f);
    for (int i = 0; i < 26; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QString("c%1").arg(i + 1));
        l->setTextFormat(Qt::PlainText);
        l->setGeometry(16, 44 + 17 * i, 488, 17);
        m_labels[size_t(i)] = l;
    }
    FormCreate();
}

void TFormSitPrz::FormCreate()
{
    for (QLabel* l : m_labels)
        l->clear();
}

void TFormSitPrz::FormShow()
{
    const int g0 = groupIndex(m_group);
    const int n = m_buttonNumber > 0 ? m_buttonNumber : g0 + 1;   // button number of the group letter
    IniFile dist(m_distFile);
    IniFile loc(m_locFile);
    const QString section = QString("Button%1").arg(n);
    m_title->setText(n > 0 ? dist.readString(section, "name") : QString());
    m_listed = 0;
    if (n > 0) {
        for (int g = 0; g < 5 && m_listed < 26; ++g) {
            const uint32_t word = m_status[size_t(kFlagGroupWord[g])];
            for (int b = 0; b < 26 && m_listed < 26; ++b) {
                if (!(word & (1u << b)))
                    continue;
                const QString key = flagKey(kFlagGroupLetters[g], b);
                if (dist.readInteger(section, key, 0) == 0)
                    continue;
                QLabel* l = m_labels[size_t(m_listed++)];
                l->setText(loc.readString(kLocatorSection, key));
                l->setStyleSheet("color: black;");
            }
        }
    }
    int shown = m_listed;
    if (m_listed == 0) {
        m_labels[0]->setText(m_options.normText);
        m_labels[0]->setStyleSheet("color: black;");
        shown = 1;
    }
    for (int i = shown; i < 26; ++i)
        m_labels[size_t(i)]->clear();
    setFixedHeight(17 * m_listed + 94);
}

void TFormSitPrz::fillMemo()
{
    IniFile dist(m_distFile);
    IniFile loc(m_locFile);
    m_memo->clear();
    m_listed = 0;
    QStringList lines;
    for (int n = m_options.firstButton; n <= m_options.lastButton; ++n) {
        const QString section = QString("Button%1").arg(n);
        for (int g = 0; g < 5; ++g) {
            const uint32_t word = m_status[size_t(kFlagGroupWord[g])];
            for (int b = 0; b < 26; ++b) {
                if (!(word & (1u << b)))
                    continue;
                const QString key = flagKey(kFlagGroupLetters[g], b);
                if (dist.readInteger(section, key, 0) == 0)
                    continue;
                lines << loc.readString(kLocatorSection, key);
                ++m_listed;
            }
        }
    }
    if (lines.isEmpty())
        lines << m_options.normText;
    m_memo->setPlainText(lines.join('\n'));
}

QStringList TFormSitPrz::listedTexts() const
{
    if (m_memo)
        return m_memo->toPlainText().split('\n');
    QStringList out;
    for (int i = 0; i < std::max(m_listed, 1); ++i)
        out << m_labels[size_t(i)]->text();
    return out;
}

void TFormSitPrz::showEvent(QShowEvent* e)
{
    if (m_options.layout == SitPrzOptions::Layout::Labels && !m_filled) {
        m_filled = true;
        FormShow();
    }
    QDialog::showEvent(e);
}

void TFormSitPrz::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFormSitPrz::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_memo && e->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// ---- Flag-description files ------------------------------------------------

#include <QDir>
#include <QFile>

namespace {
bool isWordChar(QChar c) { return c.isLetterOrNumber(); }

// The name without its extension and without bracketed parts.
QString matchableName(const QString& fileName)
{
    QString n = fileName;
    if (n.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive))
        n.chop(4);
    QString out;
    int depth = 0;
    for (QChar c : n) {
        if (c == '[') {
            ++depth;
            out += ' ';
        } else if (c == ']' && depth > 0) {
            --depth;
            out += ' ';
        } else {
            out += depth > 0 ? QChar(' ') : c;
        }
    }
    return out;
}

const char* const kKindNames[3] = {"Локаторы признаков", "Локаторы параметров", "Распределение признаков"};
} // namespace

QString flagFileKindName(FlagFileKind k)
{
    return QString::fromUtf8(kKindNames[int(k)]);
}

bool containsToken(const QString& haystack, const QString& needle)
{
    if (needle.isEmpty())
        return false;
    qsizetype from = 0;
    while (true) {
        const qsizetype i = haystack.indexOf(needle, from, Qt::CaseInsensitive);
        if (i < 0)
            return false;
        const qsizetype end = i + needle.size();
        const bool leftOk = i == 0 || !isWordChar(haystack.at(i - 1)) || !isWordChar(needle.at(0));
        const bool rightOk = end == haystack.size() || !isWordChar(haystack.at(end))
                             || !isWordChar(needle.at(needle.size() - 1));
        if (leftOk && rightOk)
            return true;
        from = i + 1;
    }
}

int flagFileKindOf(const QString& fileName)
{
    const QString n = matchableName(fileName);
    for (int k = 0; k < 3; ++k)
        if (containsToken(n, QString::fromUtf8(kKindNames[k])))
            return k;
    return -1;
}

bool flagFileMatches(const QString& fileName, FlagFileKind kind, const QString& serial, const QString& build)
{
    if (flagFileKindOf(fileName) != int(kind))
        return false;
    const QString n = matchableName(fileName);
    return containsToken(n, serial) && containsToken(n, build);
}

QString sanitizeFileText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.isLetterOrNumber() || c == ' ' || c == '.' || c == '-' || c == '_')
            out += c;
        else
            out += '_';
    }
    return out;
}

bool isUsableFileText(const QString& s)
{
    for (QChar c : s)
        if (c != '.' && c != ' ')
            return true;
    return false;
}

FlagFileSearch findFlagFiles(const QString& iniDir, const QString& serial, const QString& build)
{
    FlagFileSearch r;
    if (!isUsableFileText(serial) || !isUsableFileText(build))
        return r;
    QDir dir(iniDir);
    const QStringList names = dir.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const int k = flagFileKindOf(name);
        if (k < 0)
            continue;
        if (flagFileMatches(name, FlagFileKind(k), serial, build))
            r.path[k] = dir.filePath(name);
    }
    return r;
}

QString importedFlagFileName(FlagFileKind kind, const QString& serial, const QString& program,
                             const QString& build, const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    const QString stamp = QString::asprintf("%.4d_%.2d_%.2d_%.2d_%.2d_%.2d", d.year(), d.month(), d.day(),
                                            t.hour(), t.minute(), t.second());
    return flagFileKindName(kind) + " ! " + serial + " ! " + program + " ! " + build + " ! [" + stamp + "].ini";
}

bool convertFlagLocatorSource(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    QByteArray out = toCp1251(QStringLiteral("[Локаторы признаков]")) + "\r\n";
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.size() <= 1)
            break;
        out += line.mid(1, 2) + " = " + line.mid(3) + "\r\n";
    }
    QFile o(target);
    if (!o.open(QIODevice::WriteOnly | QIODevice::Truncate) || o.write(out) != out.size()) {
        if (error)
            *error = o.errorString();
        return false;
    }
    return true;
}

FlagDistribution readFlagDistribution(const QString& path)
{
    FlagDistribution d;
    IniFile ini(path);
    for (int n = 1; n <= 10; ++n) {
        const QString name = ini.readString(QString("Button%1").arg(n), "name");
        if (name.isEmpty())
            break;
        d.buttonNames << name;
    }
    auto modbus = [&](const char* key, bool* present) {
        QString v = ini.readString("MODBUS", key, QString());
        *present = ini.valueExists("MODBUS", key);
        const int semi = v.indexOf(';');
        if (semi >= 0)
            v.truncate(semi);
        return v.trimmed();
    };
    auto flag = [&](const char* key) {
        bool present = false;
        const QString v = modbus(key, &present);
        if (!present)
            return true;   // a missing key counts as "1"
        bool ok = false;
        const int i = v.toInt(&ok);
        return ok ? i != 0 : true;
    };
    d.workLevelShown = flag("mb1080");
    d.storageLevelShown = flag("mb1082");
    d.storagePressureShown = flag("mb1084");
    bool present = false;
    const QString unit = modbus("mb1052", &present);
    if (present && !unit.isEmpty()) {
        const QStringList f = unit.split(',');
        if (f.size() >= 4)
            d.normUnitText = f.at(3).trimmed().left(31);
    }
    return d;
}

int buttonClass(const IniFile& dist, int n, const std::array<uint32_t, 9>& status)
{
    int cls = 0;
    const QString section = QString("Button%1").arg(n);
    for (int g = 0; g < 5; ++g) {
        const uint32_t word = status[size_t(kFlagGroupWord[g])];
        if (word == 0)
            continue;
        for (int b = 0; b < 26; ++b)
            if (word & (1u << b))
                cls = std::max(cls, dist.readInteger(section, flagKey(kFlagGroupLetters[g], b), 0));
    }
    return cls;
}

