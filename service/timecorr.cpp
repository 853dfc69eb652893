/*
 * Builds the clock-correction question, which lists the controller's and the PC's time texts under
 * a heading and asks whether to correct. "Да" accepts the dialog and "Нет" rejects it, so its
 * result is Accepted or Rejected.
 */
#include "timecorr.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace svc {

TFormTimeCorr::TFormTimeCorr(const QString& controllerText, const QString& pcText, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("FormTimeCorr");
    setWindowTitle(QStringLiteral("Дата  и время"));
    // Every label gets an object name and plain-text format, so the time texts passed in are shown
    // as they are and never read as rich text.
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    // Laid out, so that the dialog takes the size its texts need in any font.
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(12);
    v->addWidget(label("Label1", QStringLiteral("Разница во времени контроллера и ПК составляет более 30 сек.")));
    auto* times = new QGridLayout;
    // The left margin of 28 indents the two time rows under the heading line.
    times->setContentsMargins(28, 0, 0, 0);
    times->setHorizontalSpacing(24);
    times->addWidget(label("Label2", QStringLiteral("Контроллер")), 0, 0);
    times->addWidget(label("KontrTime", controllerText), 0, 1);
    times->addWidget(label("Label3", QStringLiteral("Компьютер")), 1, 0);
    times->addWidget(label("PCTime", pcText), 1, 1);
    // The stretch in the empty third column keeps names and times packed at the left instead of
    // spreading them over the dialog's width.
    times->setColumnStretch(2, 1);
    v->addLayout(times);
    v->addWidget(label("Label4", QStringLiteral("Произвести корректировку?")), 0, Qt::AlignHCenter);
    auto* yes = new QPushButton(QStringLiteral("Да"), this);
    yes->setObjectName("BitBtn1");
    auto* no = new QPushButton(QStringLiteral("Нет"), this);
    no->setObjectName("BitBtn2");
    for (QPushButton* b : {yes, no})
        b->setMinimumWidth(100);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(yes);
    buttons->addSpacing(30);
    buttons->addWidget(no);
    buttons->addStretch(1);
    v->addLayout(buttons);
    // With SetFixedSize the dialog always takes its layout's size hint, so it grows with long
    // texts and cannot be resized by hand.
    v->setSizeConstraint(QLayout::SetFixedSize);
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    // Enter answers "Да".
    yes->setDefault(true);
}

} // namespace svc
