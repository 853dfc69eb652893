#pragma once
// Test rig of the settings workflows: one program (main window, settings form
// and the small dialogs, registry and workflows) for the whole test
// executable, a fresh simulated controller per test, and a script that acts
// on a modal dialog each time it is shown.
#include "confrig.h"
#include "testwait.h"

#include "allparams.h"
#include "clockgroup.h"
#include "commands.h"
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

// The groups these tests are about: the clock and time group, the profile,
// and groups C and MX (so that other groups' checks never depend on this
// controller's values).
inline void RegisterRigGroups()
{
    ClearFamilies(S());
    for (const GroupSpec* g : {&RGroupSpec(), &PGroupSpec(), &CGroupSpec(), &MXGroupSpec()})
        RegisterGroupFamilies(S(), *g);
}

// The program, built once per process (the registry binds to the one form).
inline TReadPortForm* Program()
{
    static TReadPortForm* window = [] {
        static QTemporaryDir settingsDir;
        SetSettingsPath(settingsDir.filePath(QStringLiteral("mc_odor_cnf.ini")));
        for (int n = 1; n <= 16; ++n)
            qputenv(QByteArray("COM") + QByteArray::number(n), "/nonexistent/vaxoconf-test-port");
        RegisterBuiltGroups(S());
        // Only the groups these tests are about take part in the workflows.
        RegisterRigGroups();
        auto* w = new TReadPortForm(S());
        CreateProgramForms(*w);
        S().Params();
        return w;
    }();
    return window;
}

struct ProgramFirst {
    ProgramFirst() { Program(); }
};

// A fresh controller and clean flags; protocol files go to a folder of the test.
struct Rig : ProgramFirst, ConfRig {
    QTemporaryDir dir;
    Rig() : ConfRig(false)
    {
        S().values.DstSwitchSettings = {};
        RegsInfoForm->ProtocolDir = dir.filePath(QStringLiteral("Protocol")) + u'/';
        QDir().mkpath(RegsInfoForm->ProtocolDir);
        RegsInfoForm->WriteKind = 0;
        SetFileChooser({});
        answerQuestions(true);
    }
    ~Rig() { SetFileChooser({}); }

    // Every question is answered `yes`; every other box with OK.
    void answerQuestions(bool yes)
    {
        MessageService::setResponder([yes](const MsgRequest& r) {
            if (r.buttons & QMessageBox::Yes)
                return int(yes ? QMessageBox::Yes : QMessageBox::No);
            return int(QMessageBox::Ok);
        });
    }

    QStringList protocolFiles() const
    {
        return QDir(RegsInfoForm->ProtocolDir).entryList(QDir::Files, QDir::Name);
    }
    QByteArray protocolBytes(const QString& name) const
    {
        QFile f(QDir(RegsInfoForm->ProtocolDir).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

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

// Acts on a modal dialog: step i runs right after the dialog is shown for
// the i-th time; when the steps run out the dialog is cancelled. A watchdog
// cancels a dialog that stays open longer than only a hang keeps it (the test
// then fails on its expectations rather than hanging, and says so).
class DialogScript : public QObject {
public:
    DialogScript(QDialog* dialog, std::vector<std::function<void()>> steps)
        : m_dialog(dialog), m_steps(std::move(steps))
    {
        m_dialog->installEventFilter(this);
        m_watchdog.setSingleShot(true);
        m_watchdog.setInterval(vaxtest::kHangMs);
        QObject::connect(&m_watchdog, &QTimer::timeout, this, [this] {
            timedOut = true;
            qWarning("rig: the dialog %s stayed open %d s after step %d; cancelled",
                     qPrintable(m_dialog->objectName()), vaxtest::kHangMs / 1000, shown);
            if (m_dialog->isVisible())
                m_dialog->reject();
        });
    }
    ~DialogScript() override { m_dialog->removeEventFilter(this); }

    int shown = 0;
    bool timedOut = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_dialog && e->type() == QEvent::Show) {
            const int i = shown++;
            m_watchdog.start();
            QTimer::singleShot(0, this, [this, i] {
                if (size_t(i) < m_steps.size())
                    m_steps[size_t(i)]();
                else
                    m_dialog->reject();
            });
        }
        return false;
    }

private:
    QDialog* m_dialog;
    std::vector<std::function<void()>> m_steps;
    QTimer m_watchdog;
};

// Makes the controls of parameters live (their rows, enable boxes and
// labels enabled), as they are once their group is built: for a test that
// builds a small group of its own over parameters of a group not built yet.
inline void LiveControls(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        for (const char* suffix : {"Edit", "ComboBox", "RadioGroup", "CheckBox", "EnableCheckBox", "Label"}) {
            if (auto* w = RegsInfoForm->findChild<QWidget*>(QString::fromLatin1(name) + QLatin1String(suffix)))
                w->setEnabled(true);
        }
    }
}

template <class T>
inline T* Item(const char* name)
{
    return S().Params().Get<T>(name);
}

inline TRadioGroup* Radio(const char* name)
{
    return RegsInfoForm->findChild<TRadioGroup*>(QString::fromLatin1(name));
}

inline QComboBox* Combo(const char* name)
{
    return RegsInfoForm->findChild<QComboBox*>(QString::fromLatin1(name));
}

inline QCheckBox* Check(const char* name)
{
    return RegsInfoForm->findChild<QCheckBox*>(QString::fromLatin1(name));
}

// Clicks choice `index` of a radio group as the operator would.
inline void ClickRadio(const char* name, int index)
{
    TRadioGroup* r = Radio(name);
    QVERIFY(r);
    QVERIFY(r->button(index));
    r->button(index)->click();
}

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

// Runs "Прочитать уставки из устройства" with the settings form's script;
// the times the form was shown, -1 when it stayed open.
inline int ReadFromDevice(std::vector<std::function<void()>> steps)
{
    DialogScript script(RegsInfoForm, std::move(steps));
    EditSettingsFromDevice(Program());
    ClosePort(S());
    if (script.timedOut)
        qWarning("the settings form stayed open");
    return script.timedOut ? -1 : script.shown;
}

// Reads the connected controller's settings and saves them to `file` from
// the settings form; `onForm` first looks at the form as read.
inline void SaveDeviceToFile(const QString& file, const std::function<void()>& onForm = {})
{
    ReadFromDevice({[&] {
        if (onForm)
            onForm();
        SetFileChooser([&](QFileDialog*) { return file; });
        RegsInfoForm->SaveToFileBitBtn->click();
        SetFileChooser({});
        RegsInfoForm->reject();
    }});
}

// Opens `file` and writes it all to the connected controller ("Записать
// всё"); `onForm` first looks at the form as loaded. Gives how many times the
// settings form was shown.
inline int WriteFileToDevice(const QString& file, const std::function<void()>& onForm = {})
{
    DialogScript write(RegsInfoForm, {[&] {
                                          if (onForm)
                                              onForm();
                                          RegsInfoForm->SendToDeviceAllBitBtn->click();
                                      },
                                      [&] { RegsInfoForm->reject(); }});
    SetFileChooser([&](QFileDialog*) { return file; });
    EditSettingsFromFile(Program());
    SetFileChooser({});
    ClosePort(S());
    return write.shown;
}

inline QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace flow
