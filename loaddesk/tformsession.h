#pragma once
// "Отчет": the finished vehicle sessions of one post. The operator picks a
// session, corrects its plate and LPG mass (also in the controller's tag
// archive, through the post's controller) and builds its report.
#include "ldtables.h"

#include <QDialog>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace ld {

class PostController;

class TFormSession : public QDialog {
    Q_OBJECT
public:
    // reportFn builds and previews the report of a session row (empty: none).
    TFormSession(PostController& post, const QString& dbFile, std::function<void(const PostRow&)> reportFn,
                 QWidget* parent = nullptr);

    QLabel* lblDateTime = nullptr;
    QLineEdit* eGosNumber = nullptr;
    QLineEdit* eMassa = nullptr;
    QPushButton* btChange = nullptr;
    QPushButton* btRep = nullptr;
    QPushButton* btSession = nullptr;
    QTableWidget* DBGrid = nullptr;

    // The finished sessions listed (ended after 01.01.1970), in table order.
    const std::vector<PostRow>& sessions() const { return m_rows; }
    int currentRow() const { return m_current; }

    void FormShow();
    void btSessionClick();
    // Picks the grid's row (double click or Enter on it).
    void DBGridDblClick();
    void btChangeClick();
    void btRepClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void showRow(int row);
    // The grid's columns as wide as their texts; the width the grid needs
    // to show them all.
    void fitColumns();
    int gridWidth() const;

    PostController& m_post;
    QString m_dbFile;
    std::function<void(const PostRow&)> m_reportFn;
    std::vector<PostRow> m_rows;
    int m_current = -1;
    // The Index of the session picked in the grid, which "Изменить" corrects.
    int m_selected = -1;
};

} // namespace ld
