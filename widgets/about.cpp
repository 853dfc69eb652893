/*
 * Builds an about dialog from AboutOptions. From top to bottom it shows a large bold title, the
 * given plain-text lines, the product line, the web and mail labels when links is set, a stretch,
 * then the version panel, the city and year panel and an OK button. Clicks on the link labels
 * reach eventFilter, which passes them to Label7Click or Label8Click; these open the address
 * through the injected opener or QDesktopServices. Escape rejects the dialog, both from the dialog
 * itself and while the OK button has focus.
 */
#include "about.h"

#include <QDesktopServices>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char* const kProduct = "Вахо-Сервис: обслуживание комплексов одоризации";
const char* const kCity = "г. Москва";
const char* const kWeb = "http://www.vaxo.example";
const char* const kMail = "service@vaxo.example";
} // namespace

QString TFormAbout::webAddress() { return QString::fromUtf8(kWeb); }
QString TFormAbout::mailAddress() { return QString::fromUtf8(kMail); }
QString TFormAbout::city() { return QString::fromUtf8(kCity); }

TFormAbout::TFormAbout(const AboutOptions& options, QWidget* parent) : QDialog(parent), m_options(options)
{
    setObjectName("FormAbout");
    auto* lay = new QVBoxLayout(this);
    auto* name = new QLabel(m_options.title, this);
    name->setObjectName("Label1");
    QFont f = name->font();
    f.setPointSize(24);
    f.setBold(true);
    name->setFont(f);
    name->setAlignment(Qt::AlignCenter);
    lay->addWidget(name);
    for (const QString& s : m_options.lines) {
        auto* l = new QLabel(s, this);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        lay->addWidget(l);
    }
    auto* product = new QLabel(QString::fromUtf8(kProduct), this);
    product->setAlignment(Qt::AlignCenter);
    lay->addWidget(product);
    if (m_options.links) {
        // The link labels exist only when links is set; otherwise they stay null and the filter's
        // comparisons with them never match.
        Label7 = new QLabel(webAddress(), this);
        Label7->setObjectName("Label7");
        Label8 = new QLabel(mailAddress(), this);
        Label8->setObjectName("Label8");
        for (QLabel* l : {Label7, Label8}) {
            // Plain text shows the address literally; the click is handled by the event filter,
            // not by label link activation.
            l->setTextFormat(Qt::PlainText);
            l->setCursor(Qt::PointingHandCursor);
            l->setStyleSheet("color: blue; text-decoration: underline;");
            l->setAlignment(Qt::AlignCenter);
            // This dialog's eventFilter receives the label's mouse events, so a plain QLabel can
            // act as a link.
            l->installEventFilter(this);
            lay->addWidget(l);
        }
    }
    // In a box larger than its texts the room is left between the texts and
    // the version panels, not spread between every line.
    lay->addStretch(1);
    auto* pv = new QFrame(this);
    pv->setObjectName("Panel1");
    pv->setFrameShape(QFrame::StyledPanel);
    auto* pvl = new QHBoxLayout(pv);
    pvl->addWidget(new QLabel(QStringLiteral("Версия"), pv));
    Lab_Vers = new QLabel(pv);
    Lab_Vers->setObjectName("Lab_Vers");
    pvl->addWidget(Lab_Vers);
    lay->addWidget(pv);
    auto* py = new QFrame(this);
    py->setObjectName("Panel2");
    py->setFrameShape(QFrame::StyledPanel);
    auto* pyl = new QHBoxLayout(py);
    pyl->addWidget(new QLabel(QString::fromUtf8(kCity), py));
    Lab_Year = new QLabel(py);
    Lab_Year->setObjectName("Lab_Year");
    pyl->addWidget(Lab_Year);
    lay->addWidget(py);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName("BitBtn1");
    // Escape pressed while the button has focus is caught in eventFilter and rejects the dialog.
    BitBtn1->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(BitBtn1, 0, Qt::AlignCenter);
    Lab_Vers->setText(m_options.version);
    Lab_Year->setText(m_options.year);
}

void TFormAbout::showEvent(QShowEvent* e)
{
    // The title is cleared on every show.
    setWindowTitle(QString());
    // A null rectangle keeps the size the layout computed; it is applied before the base
    // showEvent, so the box appears there at once.
    if (!m_options.geometry.isNull())
        setGeometry(m_options.geometry);
    QDialog::showEvent(e);
}

void TFormAbout::Label7Click()
{
    const QUrl url(Label7->text());
    // The opener's bool result is discarded; without an opener the desktop's default handler opens
    // the text as a URL.
    m_opener ? m_opener(url) : QDesktopServices::openUrl(url);
}

void TFormAbout::Label8Click()
{
    // "mailto:" directly followed by the address (no blank in between).
    const QUrl url(QStringLiteral("mailto:") + Label8->text());
    m_opener ? m_opener(url) : QDesktopServices::openUrl(url);
}

void TFormAbout::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFormAbout::eventFilter(QObject* o, QEvent* e)
{
    // Only a left-button release counts as a click; returning true keeps the label itself from
    // handling it.
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        if (o == Label7) {
            Label7Click();
            return true;
        }
        if (o == Label8) {
            Label8Click();
            return true;
        }
    }
    if (o == BitBtn1 && e->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    // Any other event, including those of other watched objects, goes to the default filtering.
    return QDialog::eventFilter(o, e);
}
