#pragma once
// The message dialog of the Modbus programs, in two forms (QuesOptions):
//
// Answering form:    if (AskMsg(7, line1, line2)) ...   (the answer returned)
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
// Both run on the GUI thread only (asserted).
#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;
class QFrame;

// The answering form: shows a message of a kind over the program's main
// window; true when a question was answered "Да" (false after "Нет", after
// closing, and for a message).
bool AskMsg(int kind, const QString& line1, const QString& line2);
// The closing form: Да/Нет only close the form; no answer is kept.
void ShowMsg(int kind, const QString& line1, const QString& line2);

// How the form answers. The answering form (AskMsg) lets only a question's
// "Нет" answer Esc; the closing form (ShowMsg) closes on Esc.
struct QuesOptions {
    bool escapeCloses = false;      // Esc closes the form whatever it shows
};

class TFormQues : public QDialog {
    Q_OBJECT
public:
    // The form is no wider than the main window: its parent's window, else
    // the first visible top-level QMainWindow, else the screen.
    explicit TFormQues(QWidget* parent = nullptr, const QuesOptions& options = QuesOptions{});

    // Fills caption, labels and buttons for a kind (as ShowMsg does).
    void setup(int kind, const QString& line1, const QString& line2);
    // Lays the form out as it is shown (height, width, button places).
    void layoutForShow();
    bool isQuestion() const;
    // The form was closed by "Да".
    bool answeredYes() const { return m_answeredYes; }

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* BitBtn1 = nullptr;   // "Да"
    QPushButton* BitBtn2 = nullptr;   // "Нет" (Esc)
    QPushButton* BitBtn3 = nullptr;   // single closing button
    QFrame* Panel1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    int mainWindowWidth() const;
    QuesOptions m_options;
    bool m_answeredYes = false;
};

