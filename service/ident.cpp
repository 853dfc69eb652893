/*
 * Builds the identification dialog as a two-column grid of captions and values, and closes it on
 * Escape. The three texts are shown as given; each of the three times is turned into text by
 * utcTimeText. Each value label carries an object name, so it can be looked up by name.
 */
#include "ident.h"

#include "dtfun.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <cstring>

namespace svc {

TFormIdent::TFormIdent(const IdentTexts& texts, const uint32_t times[3], QWidget* parent) : QDialog(parent)
{
    setObjectName("FormIdent");
    setWindowTitle(QStringLiteral("Идентификация контроллера"));
    auto* g = new QGridLayout(this);
    struct Row { const char* caption; const char* name; QString value; };
    const Row rows[] = {
        {"Заводской номер контроллера", "zNumb", texts.serial},
        {"Наименование программы", "pName", texts.programName},
        {"Номер сборки программы", "nSborki", texts.build},
        {"Версия программы ", "pVers", utcTimeText(times[0])},
        {"Версия BSP", "bspVers", utcTimeText(times[1])},
        {"Код аппаратной совместимости", "pcb_comp_ver", utcTimeText(times[2])},
    };
    int r = 0;
    for (const Row& row : rows) {
        g->addWidget(new QLabel(QString::fromUtf8(row.caption), this), r, 0);
        auto* v = new QLabel(row.value, this);
        v->setObjectName(row.name);
        // Plain text format stops a value that contains markup characters from being rendered as
        // rich text.
        v->setTextFormat(Qt::PlainText);
        g->addWidget(v, r, 1);
        ++r;
    }
    if (parent) {
        adjustSize();
        // adjustSize runs first so that rect() already has the dialog's final size when the
        // centring offset is taken.
        move(parent->geometry().center() - rect().center());
    }
}

void TFormIdent::keyPressEvent(QKeyEvent* e)
{
    // Escape rejects the dialog here; any other key goes on to QDialog's own handling.
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace svc
