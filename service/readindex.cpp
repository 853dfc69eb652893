/*
 * Shows the state of one controller archive in a modal window. A two-column grid holds five
 * captions on the left and sunken plain-text panels with the values on the right. The panels are
 * kept in m_panels at indices 2..6, and panel() returns them by those numbers. "Выход" closes the
 * window through accept.
 */
#include "readindex.h"

#include "dtfun.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace svc {

TFormIndex::TFormIndex(uint8_t kind, const ArchiveState& st, QWidget* parent) : QDialog(parent)
{
    setObjectName("FormIndex");
    static const char* const captions[] = {"Состояние архива часовых данных", "Состояние архива суточных данных",
                                           "Состояние архива диагностики",   "Состояние архива вмешательств",
                                           "Состояние архива сессий",         "Состояние архива тегов"};
    // A kind outside 1..6 leaves the window without a title instead of indexing past the caption
    // table.
    if (kind >= 1 && kind <= 6)
        setWindowTitle(QString::fromUtf8(captions[kind - 1]));
    auto* g = new QGridLayout(this);
    const char* const names[] = {"Адрес архива", "Длина архивной записи ", "Количество записей ",
                                 "Индекс последней записи ", "Время последней записи "};
    const QString values[] = {QString::number(st.base), QString::number(st.recordSize),
                              QString::number(st.recordCount), QString::number(st.lastIndex),
                              DateTimeToText(ShownDateTime(st.lastTime))};
    for (int i = 0; i < 5; ++i) {
        g->addWidget(new QLabel(QString::fromUtf8(names[i]), this), i, 0);
        auto* p = new QLabel(values[i], this);
        p->setObjectName(QStringLiteral("Panel%1").arg(i + 2));
        p->setFrameShape(QFrame::Panel);
        p->setFrameShadow(QFrame::Sunken);
        // Plain-text format stops a value from being read as rich text.
        p->setTextFormat(Qt::PlainText);
        // Panels are stored at 2..6, so slots 0 and 1 stay null. panel() returns null for any
        // number outside 2..6.
        m_panels[i + 2] = p;
        g->addWidget(p, i, 1);
    }
    auto* b = new QPushButton(QStringLiteral("Выход"), this);
    b->setObjectName("BitBtn1");
    connect(b, &QPushButton::clicked, this, &QDialog::accept);
    g->addWidget(b, 5, 1, Qt::AlignRight);
    resize(367, 274);
}

QLabel* TFormIndex::panel(int n) const
{
    return (n >= 2 && n <= 6) ? m_panels[n] : nullptr;
}

} // namespace svc
