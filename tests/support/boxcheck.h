#pragma once
// Every message box and question of a test program passes a check: a box the
// running test has not declared fails that test, naming the box's kind,
// caption and whole text. A test (or its rig) declares the boxes it means to
// provoke, one line each: a part of the text and, where it matters, the
// answer:
//
//     const vaxtest::ExpectBoxes boxes {
//         {"Отмена чтения пользователем!"},
//         {"Записать параметры в устройство?", QMessageBox::No},
//     };
//
// A declaration holds while its object lives (a test function, a rig) and
// allows its box any number of times. A box declared without an answer, and
// a box that fails the check, is answered as before the check: by the test's
// responder (MessageService::setResponder), or by the real dialog, which the
// test's driver answers; a standard box that nothing would answer gets its
// closing answer ("Нет", "Отмена" or "OK"), so that the failure shows at once.
#include "msgservice.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace vaxtest {

// One box a test expects: its text contains `part`, or `part` names the
// dialog (MsgRequest::source, for a program's own dialog). An empty part
// stands for no box.
struct Box {
    using Answer = std::function<int(const MsgRequest&)>;
    Box(const char* part) : part(QString::fromUtf8(part)) {}
    Box(const QString& part) : part(part) {}
    Box(const char* part, int answer) : Box(QString::fromUtf8(part), answer) {}
    Box(const QString& part, int answer) : part(part), answer([answer](const MsgRequest&) { return answer; }) {}
    Box(const char* part, Answer answer) : part(QString::fromUtf8(part)), answer(std::move(answer)) {}
    Box(const QString& part, Answer answer) : part(part), answer(std::move(answer)) {}

    QString part;
    Answer answer;   // none: the responder or the real dialog answers
};

// The boxes a test expects, while this object lives. Declarations nest: the
// latest that fits a box answers it.
class ExpectBoxes {
public:
    ExpectBoxes(std::initializer_list<Box> boxes = {});
    explicit ExpectBoxes(std::vector<Box> boxes);
    // Boxes whose texts contain these (a test's data column).
    explicit ExpectBoxes(const QStringList& parts);
    ~ExpectBoxes();
    ExpectBoxes(const ExpectBoxes&) = delete;
    ExpectBoxes& operator=(const ExpectBoxes&) = delete;

    void add(const Box& box);

private:
    std::vector<Box> m_boxes;
    friend struct BoxCheckAccess;
};

// The check every box of a test program passes (installed at its start): the
// declared answer, or nothing to leave the box to the responder.
std::optional<int> checkBox(const MsgRequest& r);


} // namespace vaxtest
