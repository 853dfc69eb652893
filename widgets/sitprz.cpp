/*
 * Builds a dialog listing the status flags that are set in nine status words and also enabled for
 * a button section of the distribution file, with each flag's text read from the flag-locator
 * file. The constructor picks one of two layouts. The memo layout fills its text at once, over a
 * range of button sections. The label layout builds a title and 26 labels and fills them on the
 * first show, so a button number set after construction still takes effect. Both paths walk five
 * groups of 26 bits in the same order, and Escape closes the dialog.
 */
#include "sitprz.h"

#include "cp1251.h"
#include "inifile.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
const char* const kLocatorSection = "Локаторы признаков";

// Returns the position 0..4 of letter among the group letters, or -1 when it matches none, as with
// a null groupLetter.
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
        // The memo holds keyboard focus, so Escape is caught in eventFilter rather than reaching
        // keyPressEvent.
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
    // The letter at index 2 gives Button3. A letter matching no group gives n of 0, so the window
    // shows only the norm text and an empty title.
    const int n = m_buttonNumber > 0 ? m_buttonNumber : g0 + 1;   // button number of the group letter
    IniFile dist(m_distFile);
    IniFile loc(m_locFile);
    const QString section = QString("Button%1").arg(n);
    m_title->setText(n > 0 ? dist.readString(section, "name") : QString());
    m_listed = 0;
    if (n > 0) {
        // Listing stops at 26 entries because only 26 labels exist, and later set flags are
        // dropped.
        for (int g = 0; g < 5 && m_listed < 26; ++g) {
            const uint32_t word = m_status[size_t(kFlagGroupWord[g])];
            for (int b = 0; b < 26 && m_listed < 26; ++b) {
                if (!(word & (1u << b)))
                    continue;
                const QString key = flagKey(kFlagGroupLetters[g], b);
                // A set flag is listed only when the button section gives its key a nonzero value;
                // a missing key reads as 0.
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
    // The height follows m_listed, not shown. For example, 3 flags give 145 pixels, and with none
    // the 94 pixels still fit the norm text in c1.
    setFixedHeight(17 * m_listed + 94);
}

void TFormSitPrz::fillMemo()
{
    IniFile dist(m_distFile);
    IniFile loc(m_locFile);
    m_memo->clear();
    m_listed = 0;
    QStringList lines;
    // Unlike the label layout, the memo has no 26-line cap, and a flag enabled in several sections
    // appears once per section.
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
    // Here m_listed stays 0 while the memo shows the norm text line.
    if (lines.isEmpty())
        lines << m_options.normText;
    m_memo->setPlainText(lines.join('\n'));
}

QStringList TFormSitPrz::listedTexts() const
{
    if (m_memo)
        return m_memo->toPlainText().split('\n');
    QStringList out;
    // With nothing listed, this still returns c1, which holds the norm text.
    for (int i = 0; i < std::max(m_listed, 1); ++i)
        out << m_labels[size_t(i)]->text();
    return out;
}

void TFormSitPrz::showEvent(QShowEvent* e)
{
    // m_filled limits the fill to the first show, so showing the dialog again does not reread the
    // files.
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
