/*
 * Builds a dialog that lists a post's finished sessions from its session table and lets the
 * operator pick one, correct its plate and mass, or hand its row to a report callback. The
 * constructor lays out the fields, the buttons and a hidden grid, then FormShow loads the rows
 * into m_rows and the grid and shows the last one. A double click or Enter in the grid stores the
 * picked row's Index in m_selected, fills the fields through showRow and enables the change
 * button. btChangeClick sends that Index with the edited texts to the post's controller and closes
 * the dialog on success. m_current, the shown row, gates both the change and the report.
 */
#include "tformsession.h"

#include "dtfun.h"
#include "msgservice.h"
#include "postcontroller.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ld {

namespace {
constexpr int kMassLength = 20;         // what the mass field takes when typed
// Rows whose end time is invalid or not after this instant count as unfinished and are left out of
// the list.
const QDateTime kEpoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
}

// Only a reference to the controller is kept, so it must outlive the dialog; an empty reportFn
// makes btRepClick do nothing.
TFormSession::TFormSession(PostController& post, const QString& dbFile,
                           std::function<void(const PostRow&)> reportFn, QWidget* parent)
    : QDialog(parent), m_post(post), m_dbFile(dbFile), m_reportFn(std::move(reportFn))
{
    setObjectName(QStringLiteral("FormSession"));
    setWindowTitle(QStringLiteral("Отчет"));
    auto* top = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    top->addLayout(g);
    g->addWidget(new QLabel(QStringLiteral("Дата / Время  окончания  сессии :"), this), 0, 0);
    lblDateTime = new QLabel(this);
    lblDateTime->setObjectName(QStringLiteral("lblDateTime"));
    lblDateTime->setTextFormat(Qt::PlainText);
    g->addWidget(lblDateTime, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("ГОСНОМЕР"), this), 1, 0);
    eGosNumber = new QLineEdit(this);
    eGosNumber->setObjectName(QStringLiteral("eGosNumber"));
    eGosNumber->setMaxLength(20);               // what the session table keeps
    g->addWidget(eGosNumber, 1, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("МАССА СУГ"), this), 2, 0);
    eMassa = new QLineEdit(this);
    eMassa->setObjectName(QStringLiteral("eMassa"));
    eMassa->setMaxLength(kMassLength);
    g->addWidget(eMassa, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("т"), this), 2, 2);

    auto* buttons = new QHBoxLayout;
    btChange = new QPushButton(QStringLiteral("Изменить"), this);
    btChange->setObjectName(QStringLiteral("btChange"));
    // Enabled only after a row is picked in the grid, so a correction always has a session Index
    // in m_selected.
    btChange->setEnabled(false);
    btRep = new QPushButton(QStringLiteral("Отчет"), this);
    btRep->setObjectName(QStringLiteral("btRep"));
    buttons->addWidget(btChange);
    buttons->addWidget(btRep);
    buttons->addStretch();
    buttons->addWidget(new QLabel(QStringLiteral("Выбрать сессию для отчета"), this));
    btSession = new QPushButton(QStringLiteral("Сессия"), this);
    btSession->setObjectName(QStringLiteral("btSession"));
    buttons->addWidget(btSession);
    top->addLayout(buttons);

    DBGrid = new QTableWidget(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setColumnCount(4);
    DBGrid->setHorizontalHeaderLabels({QStringLiteral("N"), QStringLiteral("Время окончания налива"),
                                       QStringLiteral("Госномер"), QStringLiteral("Масса СУГ")});
    // The picked row is looked up in m_rows by its row number, so the grid's rows and m_rows must
    // stay in the same order.
    DBGrid->setColumnHidden(0, true);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->verticalHeader()->hide();
    DBGrid->horizontalHeader()->setStretchLastSection(true);
    DBGrid->setWordWrap(false);                 // a plate with blanks stays on its line
    // Stays hidden until the session button is pressed; btSessionClick grows the dialog the first
    // time it shows the grid.
    DBGrid->hide();
    // Lets eventFilter turn Return or Enter on the grid into a pick, as a double click does.
    DBGrid->installEventFilter(this);
    top->addWidget(DBGrid, 1);

    connect(btSession, &QPushButton::clicked, this, &TFormSession::btSessionClick);
    connect(btChange, &QPushButton::clicked, this, &TFormSession::btChangeClick);
    connect(btRep, &QPushButton::clicked, this, &TFormSession::btRepClick);
    connect(DBGrid, &QTableWidget::cellDoubleClicked, this, [this] { DBGridDblClick(); });
    // FormShow fills the grid and sizes its columns before the width below is computed from them.
    FormShow();
    // Until "Сессия" shows the grid the dialog is only as high as its fields;
    // it is as wide as the grid's columns need (the screen permitting).
    int width = std::max(580, top->contentsMargins().left() + top->contentsMargins().right() + gridWidth());
    // screen() can be null, for instance before the dialog is placed on a screen; the width is
    // then not capped.
    if (const QScreen* sc = screen())
        width = std::min(width, sc->availableGeometry().width());
    // The height comes from sizeHint while the grid is hidden, so the dialog starts only as tall
    // as its fields.
    resize(width, sizeHint().height());
}

void TFormSession::fitColumns()
{
    // Each shown column as wide as its widest text, its title included, so
    // that no plate, end time or mass is cut.
    const QFontMetrics fm = DBGrid->fontMetrics();
    // Room around the text: the focus frame margin plus 1 on each side, plus 6 pixels. If the
    // style's margin is 2, this gives 2*(2+1)+6 = 12.
    const int margin = 2 * (DBGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, DBGrid) + 1) + 6;
    // Starts at 1 because column 0 is hidden.
    for (int c = 1; c < DBGrid->columnCount(); ++c) {
        // The header's hint is the starting width, so a title wider than every cell still fits.
        int w = DBGrid->horizontalHeader()->sectionSizeHint(c);
        for (int r = 0; r < DBGrid->rowCount(); ++r)
            if (const QTableWidgetItem* it = DBGrid->item(r, c))
                w = std::max(w, fm.horizontalAdvance(it->text()) + margin);
        DBGrid->setColumnWidth(c, w);
    }
}

int TFormSession::gridWidth() const
{
    // Both frame edges and a vertical scrollbar's width, so the columns still fit once the rows
    // overflow.
    int w = 2 * DBGrid->frameWidth() + DBGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DBGrid);
    for (int c = 0; c < DBGrid->columnCount(); ++c)
        if (!DBGrid->isColumnHidden(c))
            w += DBGrid->columnWidth(c);
    return w;
}

void TFormSession::FormShow()
{
    // Cleared first, so a refill replaces the list instead of adding to it.
    m_rows.clear();
    QSqlDatabase db = threadDb(m_dbFile);
    const int kind = sessionTableKind(m_post.post());
    // A closed database or a missing table gives an empty list, not an error; the report button is
    // then disabled below.
    if (db.isOpen() && tableExists(db, kind))
        for (PostRow& r : allRows(db, kind))
            if (r.dTimeE.isValid() && r.dTimeE > kEpoch)     // the sessions that have ended
                m_rows.push_back(std::move(r));
    DBGrid->setRowCount(int(m_rows.size()));
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const PostRow& r = m_rows[size_t(i)];
        DBGrid->setItem(i, 0, new QTableWidgetItem(QString::number(r.index)));
        DBGrid->setItem(i, 1, new QTableWidgetItem(DateTimeToText(r.dTimeE)));
        DBGrid->setItem(i, 2, new QTableWidgetItem(r.gosNumb));
        DBGrid->setItem(i, 3, new QTableWidgetItem(wholeNumberText(r.mgas)));
    }
    fitColumns();
    // The last row in table order is shown and selected, without counting as a pick.
    if (!m_rows.empty()) {
        showRow(int(m_rows.size()) - 1);
        DBGrid->selectRow(m_current);
    }
    // A refill drops any earlier pick, so a correction needs a fresh pick.
    btChange->setEnabled(false);
    btRep->setEnabled(!m_rows.empty());         // no finished session: nothing to report
}

void TFormSession::showRow(int row)
{
    m_current = row;
    const PostRow& r = m_rows[size_t(row)];
    lblDateTime->setText(DateTimeToText(r.dTimeE));
    eGosNumber->setText(r.gosNumb);
    // The stored mass whole (the edit widened when it is longer than what
    // one types): "Изменить" without an edit leaves it as it is.
    const QString mass = wholeNumberText(r.mgas);
    // setText cuts text to the max length. A stored mass of 25 characters raises the limit to 25,
    // while one of 6 keeps the limit of 20.
    eMassa->setMaxLength(std::max(kMassLength, int(mass.size())));
    eMassa->setText(mass);
}

void TFormSession::btSessionClick()
{
    // Grows the dialog only when the grid is still hidden, so repeated clicks do not keep it
    // growing.
    if (!DBGrid->isVisible())
        resize(width(), height() + 280);
    DBGrid->show();
    DBGrid->setFocus();
}

void TFormSession::DBGridDblClick()
{
    const int row = DBGrid->currentRow();
    // currentRow is -1 when the grid has no current row.
    if (row < 0 || row >= int(m_rows.size()))
        return;
    // Holds the session's Index from the table, not the grid row; this is what correctSession
    // receives.
    m_selected = m_rows[size_t(row)].index;
    showRow(row);
    btChange->setEnabled(true);
    btRep->setFocus();
}

void TFormSession::btChangeClick()
{
    if (m_current < 0)
        return;
    QString error;
    // On failure the controller's error text is shown in an error box and the dialog stays open
    // for another try.
    if (!m_post.correctSession(m_selected, eGosNumber->text(), eMassa->text(), &error)) {
        MsgRequest req;
        req.source = QStringLiteral("QMessageBox");
        req.title = QStringLiteral("Отчет");
        req.text = error;
        req.icon = MsgIcon::Error;
        MessageService::ask(this, req);
        return;
    }
    accept();
}

void TFormSession::btRepClick()
{
    if (m_current < 0 || !m_reportFn)
        return;
    // Reports the shown row. Before any pick, this is the last row that FormShow displayed.
    m_reportFn(m_rows[size_t(m_current)]);
}

void TFormSession::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFormSession::eventFilter(QObject* o, QEvent* e)
{
    if (o == DBGrid && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // The key is consumed here, so it goes no further than the pick.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            DBGridDblClick();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace ld
