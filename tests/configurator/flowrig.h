#pragma once
// Test rig of the settings workflows: a session of its own for each test
// case, bound to a settings form shared by the test program or to a program
// of its own (main window, settings form and the small dialogs), a fresh
// simulated controller per test, and a script that acts on a modal dialog
// each time it is shown.
#include "confrig.h"
#include "boxcheck.h"
#include "testwait.h"

#include "allparams.h"
#include "clockgroup.h"
#include "commands.h"
#include "commandthread.h"
#include "configfile.h"
#include "groupc.h"
#include "groupmx.h"
#include "profile.h"
#include "groupengine.h"
#include "grouptable.h"
#include "itembindings.h"
#include "items.h"
#include "messagegates.h"
#include "progparams.h"
#include "radiogroup.h"
#include "regsinfoform.h"
#include "smalldialogs.h"
#include "workflows.h"

#include <QCheckBox>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

using namespace conf;

namespace flow {

// The settings form the test cases without a program of their own bind their
// sessions to: one for the whole test program (its controls are many, and
// made in a while). It keeps what the last case left in its controls.
inline TRegsInfoForm& SharedSettingsForm()
{
    static WindowCalls calls;
    static TRegsInfoForm* form = [] {
        auto* f = new TRegsInfoForm(nullptr, &calls);
        f->FormCreate(QCoreApplication::applicationDirPath());
        return f;
    }();
    return *form;
}

class FlowCases;

// The simulated controller of one test function, with the test's own folder
// for protocol files; every question is answered Yes unless the test says
// otherwise. With `withProgram` the case first gets its program (the main
// window and its forms over the case's session), through which the commands
// run.
struct RigProgram {
    RigProgram(FlowCases& cases, bool withProgram);
};

struct Rig : RigProgram, ConfRig {
    QTemporaryDir dir;
    FlowCases& cases;
    Rig(FlowCases& c, bool withProgram = false);
    ~Rig();

    // Every question is answered `yes`; every other box with OK.
    void answerQuestions(bool yes)
    {
        MessageService::setResponder([yes](const MsgRequest& r) {
            if (r.buttons & QMessageBox::Yes)
                return int(yes ? QMessageBox::Yes : QMessageBox::No);
            return int(QMessageBox::Ok);
        });
    }

    QStringList protocolFiles() const;
    QByteArray protocolBytes(const QString& name) const;

    // Requests the controller got (CR excluded), from number `from` (0-based).
    QList<QByteArray> requests(int from = 0) const
    {
        QList<QByteArray> out;
        const auto log = sim.log();
        for (size_t i = size_t(from); i < log.size(); ++i)
            out << log[i].request;
        return out;
    }
};

// A reply in the controller's form to `requestLine`, with these field lines.
inline QByteArray Frame(const QByteArray& requestLine, const QByteArray& group, const QList<QByteArray>& lines)
{
    QByteArray out = requestLine + "\r\n\x1b[?25l\r\n\r\n" + group + "\r\n";
    for (const QByteArray& l : lines)
        out += l + "\r\n";
    return out + "\x1b[?25h";
}

inline QStringList Texts()
{
    return shownTexts();
}

// The boxes of a read of the settings from the controller: its version and
// number, then its clock.
inline std::vector<vaxtest::Box> ReadingBoxes()
{
    return {{"Версия: "}, {"Дата: "}};
}

// Those of a read and then a write of the settings: the confirmation too
// (answered as the rig's answerQuestions() says).
inline std::vector<vaxtest::Box> ReadingAndWritingBoxes()
{
    std::vector<vaxtest::Box> boxes = ReadingBoxes();
    boxes.push_back({"Записать параметры в устройство?"});
    return boxes;
}

const QByteArray kRead = QByteArray(ReadPrefix);
const QByteArray kWrite = QByteArray(WritePrefix);

// The write requests among `requests` (a read request begins with five
// backslashes, a write request with three).
inline QList<QByteArray> WritesOf(const QList<QByteArray>& requests)
{
    QList<QByteArray> out;
    for (const QByteArray& r : requests) {
        if (r.startsWith(kWrite) && !r.startsWith(kRead))
            out << r;
    }
    return out;
}

// `expected` appears in `all` in this order (other requests may come between).
inline bool InOrder(const QList<QByteArray>& all, const QList<QByteArray>& expected)
{
    qsizetype at = 0;
    for (const QByteArray& e : expected) {
        at = all.indexOf(e, at);
        if (at < 0) {
            qWarning() << "missing or out of order:" << e;
            return false;
        }
        ++at;
    }
    return true;
}

inline QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The cases of a test class about the settings workflows: each has a
// session of its own whose items are bound to the shared settings form, or,
// after useProgram() (a Rig made with its program), to its own program's.
// The test class calls beginFlowCase() in init() and endCase() in cleanup().
class FlowCases : public SessionCases {
public:
    // The case gets its program: the main window and its forms over the
    // case's session, as main() builds them. Before anything made the
    // session's items (they bind to the program's settings form).
    void useProgram()
    {
        if (m_program)
            return;
        m_program = std::make_unique<TReadPortForm>(session());
        CreateProgramForms(*m_program);
    }
    bool hasProgram() const { return bool(m_program); }
    TReadPortForm& program()
    {
        if (!m_program)
            qFatal("the test case has no program: make its Rig with one");
        return *m_program;
    }
    // The settings form the case's items are bound to.
    TRegsInfoForm& form() { return m_program ? *m_program->RegsInfoForm : SharedSettingsForm(); }

    // The groups these tests are about: the clock and time group, the profile,
    // and groups C and MX (so that other groups' checks never depend on this
    // controller's values).
    void RegisterRigGroups()
    {
        ClearFamilies(session());
        for (const GroupSpec* g : {&RGroupSpec(), &PGroupSpec(), &CGroupSpec(), &MXGroupSpec()})
            RegisterGroupFamilies(session(), *g);
    }

    template <class T>
    T* Item(const char* name)
    {
        return session().Params().Get<T>(name);
    }
    TRadioGroup* Radio(const char* name) { return form().findChild<TRadioGroup*>(QString::fromLatin1(name)); }
    QComboBox* Combo(const char* name) { return form().findChild<QComboBox*>(QString::fromLatin1(name)); }
    QCheckBox* Check(const char* name) { return form().findChild<QCheckBox*>(QString::fromLatin1(name)); }

    // Clicks choice `index` of a radio group as the operator would.
    void ClickRadio(const char* name, int index)
    {
        TRadioGroup* r = Radio(name);
        QVERIFY(r);
        QVERIFY(r->button(index));
        r->button(index)->click();
    }

    // Makes the controls of parameters live (their rows, enable boxes and
    // labels enabled), as they are once their group is built: for a test that
    // builds a small group of its own over parameters of a group not built yet.
    void LiveControls(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            for (const char* suffix : {"Edit", "ComboBox", "RadioGroup", "CheckBox", "EnableCheckBox", "Label"}) {
                if (auto* w = form().findChild<QWidget*>(QString::fromLatin1(name) + QLatin1String(suffix)))
                    w->setEnabled(true);
            }
        }
    }

    // Runs a menu command of the program and waits until it has ended;
    // false when it was not started (the window was busy) or never ended.
    bool RunMenu(QAction* item) { return RunMenuCommand(program(), item); }

    // Presses a button of the settings form that a command carries out and
    // waits until that is done: the command waits for the next action, or
    // the form is closed.
    void Press(QPushButton* button)
    {
        button->click();
        QVERIFY2(WaitLive([&] { return form().WaitsForAction() || !form().isVisible(); },
                          QStringLiteral("the end of the button ") + button->text()),
                 "the button's work never ended");
    }

    // Runs "Прочитать уставки из устройства" with the settings form's script
    // (the read of a controller not identified yet shows its version and
    // clock); the times the form was shown, -1 when it stayed open.
    int ReadFromDevice(std::vector<std::function<void()>> steps)
    {
        const vaxtest::ExpectBoxes reading(session().link.DeviceIdentified ? std::vector<vaxtest::Box>()
                                                                           : ReadingBoxes());
        DialogScript script(&form(), std::move(steps));
        RunMenu(program().ReadSettingsMenuItem);
        if (script.timedOut)
            qWarning("the settings form stayed open");
        return script.timedOut ? -1 : script.shown;
    }

    // Reads the connected controller's settings and saves them to `file` from
    // the settings form; `onForm` first looks at the form as read.
    void SaveDeviceToFile(const QString& file, const std::function<void()>& onForm = {})
    {
        ReadFromDevice({[&] {
            if (onForm)
                onForm();
            program().SetFileChooser([&](QFileDialog*) { return file; });
            Press(form().SaveToFileBitBtn);
            program().SetFileChooser({});
            form().reject();
        }});
    }

    // Opens `file` and writes it all to the connected controller ("Записать
    // всё", which probes the controller, its version box when it is not
    // identified yet, and asks before it writes); `onForm` first looks at the
    // form as loaded. Gives how many times the settings form was shown.
    int WriteFileToDevice(const QString& file, const std::function<void()>& onForm = {})
    {
        const vaxtest::ExpectBoxes writing {{session().link.DeviceIdentified ? "" : "Версия: "},
                                            {"Записать параметры в устройство?"}};
        DialogScript write(&form(), {[&] {
                                        if (onForm)
                                            onForm();
                                        form().SendToDeviceAllBitBtn->click();
                                    },
                                    [&] { form().reject(); }});
        program().SetFileChooser([&](QFileDialog*) { return file; });
        RunMenu(program().ReadSettingsFromFileItem);
        program().SetFileChooser({});
        return write.shown;
    }

protected:
    // A case bound to the shared settings form, with the settings file in
    // a folder of its own and no real port within reach. allGroups: every
    // built group takes part in the workflows, else only those of
    // RegisterRigGroups().
    void beginFlowCase(bool allGroups = false)
    {
        beginCase();
        m_settingsDir = std::make_unique<QTemporaryDir>();
        SetSettingsPath(m_settingsDir->filePath(QStringLiteral("mc_odor_cnf.ini")));
        for (int n = 1; n <= 16; ++n)
            qputenv(QByteArray("COM") + QByteArray::number(n), "/nonexistent/vaxoconf-test-port");
        RegisterBuiltGroups(session());
        if (!allGroups)
            RegisterRigGroups();
        session().form = &SharedSettingsForm();
        session().itemMaker = BoundItemMaker(&SharedSettingsForm(), &calls());
    }
    void endFlowCase()
    {
        m_program.reset();
        endCase();
        m_settingsDir.reset();
    }

private:
    std::unique_ptr<TReadPortForm> m_program;
    std::unique_ptr<QTemporaryDir> m_settingsDir;
};

inline RigProgram::RigProgram(FlowCases& cases, bool withProgram)
{
    if (withProgram)
        cases.useProgram();
}

inline Rig::Rig(FlowCases& c, bool withProgram)
    : RigProgram(c, withProgram), ConfRig(c.session(), false), cases(c)
{
    c.form().ProtocolDir = dir.filePath(QStringLiteral("Protocol")) + u'/';
    QDir().mkpath(c.form().ProtocolDir);
    if (c.hasProgram())
        c.program().SetFileChooser({});
    answerQuestions(true);
}

inline Rig::~Rig()
{
    if (cases.hasProgram())
        cases.program().SetFileChooser({});
}

inline QStringList Rig::protocolFiles() const
{
    return QDir(cases.form().ProtocolDir).entryList(QDir::Files, QDir::Name);
}

inline QByteArray Rig::protocolBytes(const QString& name) const
{
    QFile f(QDir(cases.form().ProtocolDir).filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace flow
