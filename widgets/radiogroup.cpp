/*
 * A group box of radio buttons, one per item string, held in an exclusive QButtonGroup whose ids
 * equal the item positions and laid out down the columns of a grid. m_index mirrors the checked
 * id. The idToggled handler updates it and emits itemIndexChanged, while setItemIndex clears the
 * buttons itself, because an exclusive group will not uncheck its last checked button. setItems
 * rebuilds the buttons and resets the index to -1, and relayout re-places them whenever the items
 * or the column count change.
 */
#include "radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QPalette>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent), m_group(new QButtonGroup(this)), m_layout(new QGridLayout(this))
{
    m_group->setExclusive(true);
    m_layout->setContentsMargins(6, 2, 6, 2);
    m_layout->setVerticalSpacing(1);
    // idToggled fires for the button going off as well as the one going on. Only the newly checked
    // id is taken, and an id already equal to m_index is dropped, so each real change emits
    // itemIndexChanged once.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked || id == m_index)
            return;
        m_index = id;
        emit itemIndexChanged(id);
    });
}

TRadioGroup::TRadioGroup(const QString& name, const QString& caption, const QStringList& items, QWidget* parent)
    : TRadioGroup(caption, parent)
{
    setObjectName(name);
    setItems(items);
}

void TRadioGroup::setItems(const QStringList& items)
{
    for (QRadioButton* b : m_buttons) {
        m_group->removeButton(b);
        delete b;
    }
    m_buttons.clear();
    // The index resets without a signal, since the checked button is gone with the rest.
    m_index = -1;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        if (!objectName().isEmpty())
            b->setObjectName(QStringLiteral("%1_%2").arg(objectName()).arg(i));
        // Group ids equal the positions in m_buttons, so the id that idToggled passes indexes
        // m_buttons directly.
        m_group->addButton(b, i);
        // clicked comes from the operator, not from setChecked, and it fires even when the item
        // was already chosen.
        connect(b, &QRadioButton::clicked, this, [this, i] { emit itemChosen(i); });
        m_buttons.push_back(b);
    }
    relayout();
}

QStringList TRadioGroup::items() const
{
    QStringList l;
    for (QRadioButton* b : m_buttons)
        l << b->text();
    return l;
}

int TRadioGroup::count() const { return int(m_buttons.size()); }

QString TRadioGroup::itemText(int index) const
{
    return index >= 0 && index < count() ? m_buttons[std::size_t(index)]->text() : QString();
}

void TRadioGroup::setItemText(int index, const QString& text)
{
    if (index >= 0 && index < count())
        m_buttons[std::size_t(index)]->setText(text);
}

int TRadioGroup::itemIndex() const { return m_index; }

void TRadioGroup::setItemIndex(int index)
{
    // Negative and too-large indices both mean that nothing is chosen.
    if (index < 0 || index >= count())
        index = -1;
    if (index != m_index) {
        if (index < 0) {
            // Exclusivity is switched off for the moment so the checked button can be unchecked.
            m_group->setExclusive(false);
            for (QRadioButton* b : m_buttons)
                b->setChecked(false);
            m_group->setExclusive(true);
            m_index = -1;
            emit itemIndexChanged(-1);
        } else {
            // The idToggled handler then records m_index, so it is not set here.
            m_buttons[std::size_t(index)]->setChecked(true);   // emits through idToggled
        }
    }
    // Emitted on every call, also when nothing changed; an out-of-range request emits -1.
    emit itemChosen(index);
}

void TRadioGroup::setColumns(int columns)
{
    // Zero or negative column counts become 1.
    m_columns = columns < 1 ? 1 : columns;
    relayout();
}

QRadioButton* TRadioGroup::button(int index) const
{
    return index >= 0 && index < count() ? m_buttons[std::size_t(index)] : nullptr;
}

void TRadioGroup::setGreyed(bool greyed)
{
    for (QRadioButton* b : m_buttons) {
        QPalette p = b->palette();
        // Both colours come from the group box's own palette: its Disabled WindowText greys the
        // texts, and its Active WindowText restores them.
        const QColor c = greyed ? palette().color(QPalette::Disabled, QPalette::WindowText)
                                : palette().color(QPalette::Active, QPalette::WindowText);
        p.setColor(QPalette::Active, QPalette::WindowText, c);
        p.setColor(QPalette::Inactive, QPalette::WindowText, c);
        b->setPalette(p);
    }
}

void TRadioGroup::relayout()
{
    const int n = count();
    // The buttons fill each column top to bottom. For 5 items in 2 columns, rows = (5 + 1) / 2 =
    // 3, so items 0 to 2 stand in column 0 and items 3 and 4 in column 1.
    const int rows = (n + m_columns - 1) / (m_columns ? m_columns : 1);
    for (int i = 0; i < n; ++i) {
        m_layout->removeWidget(m_buttons[std::size_t(i)]);
        m_layout->addWidget(m_buttons[std::size_t(i)], rows ? i % rows : i, rows ? i / rows : 0);
    }
}
