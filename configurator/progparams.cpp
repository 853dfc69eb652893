/*
 * Builds the "Параметры программы" dialog: a delay edit and two radio groups of two choices each.
 * OK goes to OkBitBtnClick, which checks the entries. Only when all checks pass does it copy them
 * into m_session.program and accept the dialog.
 */
#include "progparams.h"

#include "messagegates.h"
#include "parsers.h"
#include "radiogroup.h"
#include "session.h"
#include "smalldialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


namespace conf {

TProgParamsForm::TProgParamsForm(Session& s, QWidget* parent)
    : QDialog(parent), m_session(s)
{
    setObjectName(QStringLiteral("ProgParamsForm"));
    setWindowTitle(QStringLiteral("Параметры программы"));
    auto* lay = new QVBoxLayout(this);
    DelayReqLabel = new QLabel(QStringLiteral("Задержка между запросами [0-2000], мс:"), this);
    DelayReqLabel->setObjectName(QStringLiteral("DelayReqLabel"));
    DelayReqEdit = new QLineEdit(this);
    DelayReqEdit->setObjectName(QStringLiteral("DelayReqEdit"));
    // The buddy makes the label hand focus to the edit.
    DelayReqLabel->setBuddy(DelayReqEdit);
    auto* row = new QHBoxLayout;
    row->addWidget(DelayReqLabel);
    row->addWidget(DelayReqEdit);
    lay->addLayout(row);
    DoCheckRadioGroup = new TRadioGroup(QStringLiteral("Проверка конфигурации на допустимость:"), this);
    DoCheckRadioGroup->setObjectName(QStringLiteral("DoCheckRadioGroup"));
    DoCheckRadioGroup->setItems({QStringLiteral("Не проводить"), QStringLiteral("Проводить")});
    lay->addWidget(DoCheckRadioGroup);
    ErMesRadioGroup = new TRadioGroup(QStringLiteral("Сообщение ошибки проверки введенной информации:"), this);
    ErMesRadioGroup->setObjectName(QStringLiteral("ErMesRadioGroup"));
    ErMesRadioGroup->setItems({QStringLiteral("Не показывать"), QStringLiteral("Показывать")});
    lay->addWidget(ErMesRadioGroup);
    // OK checks the entries before it closes the dialog.
    AddOkCancelRow(this, lay, OkBitBtn, CancelBitBtn, QStringLiteral("OkBitBtn"), QStringLiteral("CancelBitBtn"),
                   false);
    // OK runs the checks instead of closing at once; OkBitBtnClick decides whether to accept.
    connect(OkBitBtn, &QPushButton::clicked, this, &TProgParamsForm::OkBitBtnClick);
    // The tab order follows the visual order: delay, checking, messages, OK, Cancel.
    setTabOrder(DelayReqEdit, DoCheckRadioGroup);
    setTabOrder(DoCheckRadioGroup, ErMesRadioGroup);
    setTabOrder(ErMesRadioGroup, OkBitBtn);
    setTabOrder(OkBitBtn, CancelBitBtn);
}

void TProgParamsForm::OkBitBtnClick()
{
    int value = 0;
    // A non-numeric entry is refused, and focus returns to the edit so it can be corrected in
    // place.
    if (!TextToInt(DelayReqEdit->text(), value)) {
        ShowErrorDialog(m_session, QStringLiteral("Ошибка при вводе задержки между запросами!"));
        DelayReqEdit->setFocus();
        return;
    }
    // The bounds are inclusive: 0 and 2000 pass, 2001 is refused with the dialog left open.
    if (value < kMinDelayReq || value > kMaxDelayReq) {
        ShowErrorDialog(m_session, QStringLiteral("Задержка между запросами должна быть в диапазоне [0-2000] мс !"));
        DelayReqEdit->setFocus();
        return;
    }
    const int typeMes = ErMesRadioGroup->itemIndex();
    // Only index 0 or 1 is accepted for the error-message choice; anything else keeps the dialog
    // open with focus on the group.
    if (typeMes != 0 && typeMes != 1) {
        ShowErrorDialog(m_session, QStringLiteral("Выберите, показывать ли сообщения об ошибках проверки введенной информации!"));
        ErMesRadioGroup->setFocus();
        return;
    }
    // Nothing is stored until every check has passed, so a refused entry leaves the session
    // settings as they were. DoCheck is stored as whatever index its group holds.
    m_session.program.DelayReq = value;
    m_session.program.TypeMes = typeMes;
    m_session.program.DoCheck = DoCheckRadioGroup->itemIndex();
    accept();
}

} // namespace conf
