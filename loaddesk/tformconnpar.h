#pragma once
// "Параметры связи с контроллерами": the link parameters of both loading
// posts side by side. Works on copies of the two posts' settings through
// their getters and setters; "Принять" stores them in the copies when every
// check passes, and the caller hands the copies to the posts.
//
// Every stored value is shown as the settings file writes it, also one that
// none of a list's items holds (a port past COM32, a rate outside the table,
// an address no controller can have, a value the post was refused on): the
// list gets it as an item of its own. "Принять" checks what the operator
// changed against the dialog's ranges, and a value left as stored against
// what the post connects on, and names every value that fails at once.
#include "ldsettings.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ld {

class TFormConn_Par : public QDialog {
    Q_OBJECT
public:
    TFormConn_Par(const PostSettings& post1, const PostSettings& post2, QWidget* parent = nullptr);

    // The settings of post 1 or 2: as given, or as "Принять" stored them.
    const PostSettings& settings(int post) const { return post == 1 ? m_p1 : m_p2; }

    QComboBox *cbPort1 = nullptr, *cbPort2 = nullptr;
    QComboBox *cbAddr1 = nullptr, *cbAddr2 = nullptr;
    QComboBox *cbBoud1 = nullptr, *cbBoud2 = nullptr;
    QLineEdit *eTimeWait1 = nullptr, *eTimeWait2 = nullptr;
    QLineEdit *eTimeNext1 = nullptr, *eTimeNext2 = nullptr;
    QLineEdit *eRpt1 = nullptr, *eRpt2 = nullptr;
    QLineEdit *ePause1 = nullptr, *ePause2 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
    // Why a post is not connected (values of the settings file the link
    // cannot run with), and after a refused "Принять" every value to put
    // right and why; hidden when there is nothing to tell.
    QLabel* lblRefused = nullptr;

    // Fills the controls from the settings (as when the dialog is shown).
    void FormShow();
    // "Принять": false (and the message shown) when a check fails.
    bool BitBtn1Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // One value of the dialog: its list or edit, its settings key, its
    // label in the messages, its post and the range a value typed or chosen
    // in the dialog must lie in.
    struct Field {
        QWidget* control;
        const char* key;
        const char* name;
        int post;
        int lo, hi;
    };
    std::vector<Field> fields() const;

    PostSettings m_p1;
    PostSettings m_p2;
};

} // namespace ld
