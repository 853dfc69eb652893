/*
 * Builds the dialog for choosing the device's communication port: a two-column radio group titled
 * with the port prompt, above an OK/Cancel row. FillPorts puts "None" first and then one "COMn"
 * for each entry of the session's ComPorts from index 1 on, so that radio index i and ComPorts[i]
 * name the same port for every i from 1 up.
 */
#include "selectport.h"

#include "session.h"
#include "radiogroup.h"
#include "smalldialogs.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace conf {

TSelectComForm::TSelectComForm(Session& s, QWidget* parent)
    : QDialog(parent), m_session(s)
{
    setObjectName(QStringLiteral("SelectComForm"));
    setWindowTitle(QStringLiteral("Параметры связи с устройством"));
    auto* lay = new QVBoxLayout(this);
    COMMRadioGroup = new TRadioGroup(QStringLiteral("Порт для работы :"), this);
    COMMRadioGroup->setObjectName(QStringLiteral("COMMRadioGroup"));
    COMMRadioGroup->setColumns(2);
    lay->addWidget(COMMRadioGroup);
    AddOkCancelRow(this, lay, OkBitBtn, CancelBitBtn, QStringLiteral("OkBitBtn"), QStringLiteral("CancelBitBtn"));
}

void TSelectComForm::FillPorts(int index)
{
    QStringList items;
    items << QStringLiteral("None");
    for (size_t i = 1; i < m_session.link.ComPorts.size(); ++i)
        items << QStringLiteral("COM") + QString::number(m_session.link.ComPorts[i]);
    COMMRadioGroup->setItems(items);
    COMMRadioGroup->setItemIndex(index);
}

} // namespace conf
