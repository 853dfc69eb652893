#include "timecorr.h"

#include <QLabel>
#include <QPushButton>

namespace svc {

TFormTimeCorr::TFormTimeCorr(const QString& controllerText, const QString& pcText, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("FormTimeCorr");
    setWindowTitle(QStringLiteral("Дата  и время"));
    setFixedSize(420, 200);
    auto label = [this](const char* name, const QString& text, int x, int y, int w) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        l->setGeometry(x, y, w, 20);
        return l;
    };
    label("Label1", QStringLiteral("Разница во времени контроллера и ПК составляет более 30 сек."), 12, 12, 400);
    label("Label2", QStringLiteral("Контроллер"), 40, 44, 120);
    label("KontrTime", controllerText, 180, 44, 200);
    label("Label3", QStringLiteral("Компьютер"), 40, 70, 120);
    label("PCTime", pcText, 180, 70, 200);
    label("Label4", QStringLiteral("Произвести корректировку?"), 100, 104, 240);
    auto* yes = new QPushButton(QStringLiteral("Да"), this);
    yes->setObjectName("BitBtn1");
    yes->setGeometry(90, 150, 100, 28);
    auto* no = new QPushButton(QStringLiteral("Нет"), this);
    no->setObjectName("BitBtn2");
    no->setGeometry(230, 150, 100, 28);
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    yes->setDefault(true);
    if (parent)
        move(parent->geometry().center() - rect().center());
}

} // namespace svc
