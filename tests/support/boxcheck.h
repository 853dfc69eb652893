#pragma once
// Every message box and question of a test program passes a check, and so
// does every box a test declares. A test (or its rig) declares the boxes it
// means to provoke, one line each: a part of the text and, where it matters,
// the answer:
//
//     const vaxtest::ExpectBoxes boxes {
//         {"Отмена чтения пользователем!"},
//         {"Записать параметры в устройство?", QMessageBox::No},
//         vaxtest::MayShow("Не удалось прочитать"),
//     };
//
// A declaration holds while its object lives (a test function, a rig) and
// allows its boxes any number of times. The test fails
//  - on a box that no living declaration fits, naming the box's kind, caption
//    and whole text;
//  - when the declaration ends and one of its boxes never showed, unless it
//    is declared as one that may show (MayShow: where showing is genuinely
//    optional, not to quiet a box that should have come) or the test has
//    failed already;
//  - on a declared answer that is not one of the box's buttons.
// A failure raised on another thread goes to the test that was running when
// it was raised, before that test ends (Qt Test handles deferred deletions
// after each test function, which is when the check hands it over at the
// latest); one raised outside any test, or after its test has ended, is
// printed at once and fails the program at its end, never the next test (a
// program that runs no Qt Test, such as a fuzz target's seed driver, only
// prints it).
//
// A box declared without an answer, and a box that fails the check, is
// answered as before the check: by the test's responder
// (MessageService::setResponder), or by the real dialog, which the test's
// driver answers; a standard box that nothing would answer gets its closing
// answer ("Нет", "Отмена" or "OK"), so that the failure shows at once.
//
// This part needs Qt Core alone: the tests of the libraries below the windows
// pass what they would show through checkBox(const ShownBox&). Test programs
// with widgets check every request of the message service (MsgRequest) from
// their start (boxcheck_widgets.cpp).
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#if defined(QT_WIDGETS_LIB)
#include "msgservice.h"
#endif

namespace vaxtest {

// A box or question as the check sees it.
struct ShownBox {
    QString source;              // the dialog that shows it: "QMessageBox", "TFormQues", a program's form
    QString kind;                // "error box", "question", ... as a failure names it
    QString title;               // its caption
    QString text;                // its whole text, further lines after '\n'
    std::vector<int> answers;    // the answers it takes (its buttons); empty: not known
    std::function<QString(int)> answerName;   // an answer's name in a failure (else its number)
};

// One box a test expects: its text contains `part`, or `part` names the
// dialog (ShownBox::source, for a program's own dialog). An empty part
// stands for no box.
struct Box {
    using Answer = std::function<int(const ShownBox&)>;
    Box(const char* part) : part(QString::fromUtf8(part)) {}
    Box(const QString& part) : part(part) {}
    Box(const char* part, int answer) : Box(QString::fromUtf8(part), answer) {}
    Box(const QString& part, int answer) : part(part), answer([answer](const ShownBox&) { return answer; }) {}
    Box(const char* part, Answer answer) : part(QString::fromUtf8(part)), answer(std::move(answer)) {}
    Box(const QString& part, Answer answer) : part(part), answer(std::move(answer)) {}

    QString part;
    Answer answer;           // none: the responder or the real dialog answers
    bool mayShow = false;    // not showing is no failure
};

// A box that may show or not: the test holds either way.
struct MayShow : Box {
    template <class... A>
    explicit MayShow(A&&... a) : Box(std::forward<A>(a)...)
    {
        mayShow = true;
    }
};

// The boxes a test expects, while this object lives. Declarations nest: a
// box counts as shown for every declaration that fits it, and the latest
// that fits answers it.
class ExpectBoxes {
public:
    ExpectBoxes(std::initializer_list<Box> boxes = {});
    explicit ExpectBoxes(std::vector<Box> boxes);
    // Boxes whose texts contain these (a test's data column); an empty one
    // stands for no box.
    explicit ExpectBoxes(const QStringList& parts);
    ~ExpectBoxes();
    ExpectBoxes(const ExpectBoxes&) = delete;
    ExpectBoxes& operator=(const ExpectBoxes&) = delete;

    void add(const Box& box);

private:
    std::vector<Box> m_boxes;
    std::vector<int> m_shown;   // times each box showed
    long m_firstShown;          // the first box shown while this lives (for the failure's text)
    friend struct BoxCheckAccess;
};

// The check a box passes before it shows: the declared answer, or nothing to
// leave the box to the responder or the real dialog; *declared tells whether
// a declaration fitted it. Any thread.
std::optional<int> checkBox(const ShownBox& box, bool* declared = nullptr);

#if defined(QT_WIDGETS_LIB)
// The same for a request of the message service (installed as its check at
// the start of every test program with widgets).
std::optional<int> checkBox(const MsgRequest& r);
#endif

} // namespace vaxtest
