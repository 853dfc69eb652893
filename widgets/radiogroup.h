#pragma once
// A titled group of mutually exclusive choices with an item index: -1 means
// nothing chosen. Two signals: itemIndexChanged when the choice changes (by
// the operator or by setItemIndex), itemChosen whenever the operator clicks an
// item or setItemIndex is called, changed or not. When the group has an object
// name, its buttons are named "<name>_<i>".
#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(const QString& caption = QString(), QWidget* parent = nullptr);
    explicit TRadioGroup(QWidget* parent) : TRadioGroup(QString(), parent) {}
    // A named group with its items.
    TRadioGroup(const QString& name, const QString& caption, const QStringList& items, QWidget* parent);

    // Replaces the choices (selection cleared, no signal).
    void setItems(const QStringList& items);
    QStringList items() const;
    int count() const;
    QString itemText(int index) const;
    void setItemText(int index, const QString& text);

    // Index of the chosen item, -1 when none.
    int itemIndex() const;
    // Chooses `index` (-1 or out of range: nothing chosen). Emits
    // itemIndexChanged when the choice changes, as a click does, then
    // itemChosen in any case.
    void setItemIndex(int index);

    // Number of columns the choices are laid out in (default 1).
    void setColumns(int columns);
    int columns() const { return m_columns; }

    QRadioButton* button(int index) const;

    // Greys the item texts (a parameter switched off by the controller).
    void setGreyed(bool greyed);

signals:
    // The choice changed, by the operator or by setItemIndex().
    void itemIndexChanged(int index);
    // An item was clicked, or setItemIndex was called (changed or not).
    void itemChosen(int index);

private:
    void relayout();
    QButtonGroup* m_group;
    QGridLayout* m_layout;
    std::vector<QRadioButton*> m_buttons;
    int m_columns = 1;
    int m_index = -1;
};
