#pragma once
// The message dialog of the Modbus programs, in two forms (QuesOptions):
//
// Answering form:    MsgKind = 7; ShowMsg(line1, line2); if (AnswerYes) ...
// Closing form:      ShowMsg(2, line1, line2);
//
// Kinds: 1 "Ошибка", 2 "Ошибка ввода параметров", 3 "?" (Да/Нет), 4 "Сообщение"
// (third line "(см. текущее состояние контроллера)"), 5 "Результат обмена с
// устройством", 6 no caption, 7 "?" with "Повторить попытку?" (Да/Нет), 8 "?"
// with "Выполнить запись сейчас?" (Да/Нет), 9 the fixed "parameters not read"
// message; any other kind shows the designed texts.
//
// Every showing goes through MessageService::run() with a MsgRequest whose
// source is "TFormQues", title = caption, text = Label1, lines = {Label2,
// Label3}, buttons Yes|No for questions, else Ok. A responder answering
// QMessageBox::Yes counts as "Да"; anything else as "Нет"/closed.
//
// ShowMsg runs on the GUI thread only (asserted).
#include <QDialog>
#include <atomic>
#include <cstdint>

class QLabel;
class QPushButton;
class QFrame;

// Kind of the next ShowMsg (answering form). Set it just before the call.
extern std::atomic<int> MsgKind;
// Answer to the last question: 1 after "Да", 0 after "Нет" or closing.
extern std::atomic<uint8_t> AnswerYes;

// The answering form: shows a message of kind MsgKind; a question's answer
// is then in AnswerYes.
void ShowMsg(const QString& line1, const QString& line2);
// The closing form: the kind comes first; Да/Нет only close the form.
void ShowMsg(int kind, const QString& line1, const QString& line2);
// Convenience: sets MsgKind, shows, returns AnswerYes != 0.
bool AskMsg(int kind, const QString& line1, const QString& line2);

// How the form answers. The answering form (ShowMsg(line1, line2)) keeps
// AnswerYes and only a question's "Нет" answers Esc; the closing form
// (ShowMsg(kind, line1, line2)) leaves AnswerYes alone and closes on Esc.
struct QuesOptions {
    bool keepsAnswer = true;        // AnswerYes cleared on creation, set by "Да"/"Нет"
    bool escapeCloses = false;      // Esc closes the form whatever it shows
};

class TFormQues : public QDialog {
    Q_OBJECT
public:
    explicit TFormQues(QWidget* parent = nullptr, const QuesOptions& options = QuesOptions{});

    // Fills caption, labels and buttons for a kind (as ShowMsg does).
    void setup(int kind, const QString& line1, const QString& line2);
    // Lays the form out as it is shown (height, width, button places).
    void layoutForShow();
    bool isQuestion() const;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* BitBtn1 = nullptr;   // "Да"
    QPushButton* BitBtn2 = nullptr;   // "Нет" (Esc)
    QPushButton* BitBtn3 = nullptr;   // single closing button
    QFrame* Panel1 = nullptr;

    // The main window whose width limits the dialog's width; when unset the
    // first visible top-level QMainWindow is taken, else the screen.
    static void setMainWindow(QWidget* w);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    int mainWindowWidth() const;
    QuesOptions m_options;
};

