#pragma once
// Shared pieces of the service-console tests: a simulated controller on its
// own pseudo-terminal with COM1 pointing at it, a program folder of its own,
// and a driver that answers the modal dialogs the main window opens.
#include "boxcheck.h"
#include "cp1251.h"
#include "msgservice.h"
#include "question.h"
#include "tformmain.h"
#include "timecorr.h"
#include "clockcheck.h"
#include "locthread.h"
#include "testwait.h"
#include "vaxsim.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

using namespace svc;

// Answers the modal windows the program opens: every window that shows is
// handed to the handler at once (an application-wide filter sees it show), and
// the active modal widget is handed again every 10 ms while it stays open, so
// a window the handler has answered once and that is still open (a refused
// connection, say) is seen again. Install it before the main window exists:
// then nothing can open a dialog that nobody answers.
class ModalDriver : public QObject {
public:
    using Handler = std::function<void(QWidget*)>;
    explicit ModalDriver(Handler h) : m_handler(std::move(h))
    {
        qApp->installEventFilter(this);
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget* w = QApplication::activeModalWidget())
                hand(w);
        });
        m_timer.start();
    }
    ~ModalDriver() override { qApp->removeEventFilter(this); }
    void setHandler(Handler h) { m_handler = std::move(h); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow() && w->isModal()) {
                QPointer<QWidget> p(w);
                QTimer::singleShot(0, this, [this, p] {
                    if (p && p->isVisible())
                        hand(p);
                });
            }
        }
        return false;
    }

private:
    void hand(QWidget* w)
    {
        if (m_handler)
            m_handler(w);
    }
    Handler m_handler;
    QTimer m_timer;
};

inline void clickChild(QWidget* w, const char* name)
{
    if (auto* b = w->findChild<QPushButton*>(name))
        QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
}

// Writes a Windows-1251 file.
inline void writeCp1251File(const QString& path, const QString& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(toCp1251(text));
}

struct ConsoleRig {
    QTemporaryDir dir;
    sim::ComplexSim sim;
    std::unique_ptr<ModalDriver> driver;
    std::unique_ptr<TFormMain> w;
    int timeCorrShown = 0;
    bool timeCorrYes = true;
    int connectShown = 0;
    bool simulatorClock = false;

    QString programDir() const { return dir.path() + "/"; }
    QString iniDir() const { return dir.path() + "/INI/"; }

    bool startSim()
    {
        if (!dir.isValid() || !sim.start())
            return false;
        qputenv("COM1", sim.devicePath().toLocal8Bit());
        return true;
    }

    // The console's PC clock becomes the simulator's PC time at its last
    // reply: a clock check then sees exactly the offset the test set, however
    // long the reply took to be handled. Set on the window's console when it
    // is made (or at once, when it is there).
    void clockFromSimulator()
    {
        simulatorClock = true;
        if (w)
            w->console().clock().setSource([this] {
                return PcClock::fromStandardSeconds(int64_t(sim.reg32(sim::ComplexSim::RegClock)) - sim.clockOffset());
            });
    }

    // Default handling: "Связаться" in the connection dialog; the clock
    // dialog answered as timeCorrYes says.
    void installDriver()
    {
        driver = std::make_unique<ModalDriver>([this](QWidget* m) { handleModal(m); });
    }
    void handleModal(QWidget* m)
    {
        // A window answered once is answered again when it is still open a
        // second later (its answer was refused, e.g. a port that is busy).
        const QVariant at = m->property("driverAnsweredAt");
        if (at.isValid() && QDateTime::currentMSecsSinceEpoch() - at.toLongLong() < 1000)
            return;
        if (m->objectName() == "FormConnect") {
            if (at.isValid())
                qWarning("rig: the connection dialog is still open after \"Связаться\"; pressed again");
            else
                ++connectShown;
            m->setProperty("driverAnsweredAt", QDateTime::currentMSecsSinceEpoch());
            clickChild(m, "BitBtn1");
        } else if (m->objectName() == "FormTimeCorr") {
            if (!at.isValid())
                ++timeCorrShown;
            m->setProperty("driverAnsweredAt", QDateTime::currentMSecsSinceEpoch());
            clickChild(m, timeCorrYes ? "BitBtn1" : "BitBtn2");
        }
    }

    // The usual flag files of the simulator's controller (serial 10457, build 5.1).
    void writeFlagFiles(const QString& serial = "10457", const QString& build = "5.1")
    {
        QDir().mkpath(iniDir());
        writeCp1251File(iniDir() + "Локаторы признаков ! " + serial + " ! VAXO-K22 ! " + build
                            + " ! [2024_01_01_00_00_00].ini",
                        "[ЛОКАТОРЫ ПРИЗНАКОВ]\r\nAA = Нет связи с расходомером\r\naB = Низкий уровень\r\n"
                        "CE = Режим обслуживания\r\n");
        writeCp1251File(iniDir() + "Локаторы параметров ! " + serial + " ! VAXO-K22 ! " + build
                            + " ! [2024_01_01_00_00_00].ini",
                        "[Локаторы параметров]\r\nNORM = Норма одоранта\r\n");
        writeCp1251File(iniDir() + "Распределение признаков ! " + serial + " ! VAXO-K22 ! " + build
                            + " ! [2024_01_01_00_00_00].ini",
                        "[button1]\r\nNAME = Связь\r\naa = 3\r\nAB = 1\r\n"
                        "[Button2]\r\nname = Уровни\r\nAB = 2\r\nBC = 1\r\n"
                        "[Button3]\r\nname = Режим\r\nCE = 1\r\n"
                        "[Button4]\r\nname=\r\n"
                        "[modbus]\r\nmb1080 = 1 ; рабочая\r\nMB1082 = 0 ; хранилище\r\n"
                        "mb1052 = 1, 2, 3,  г/1000 м3 ; единица\r\n");
    }

    // The window's start timer runs the start sequence from the event loop:
    // the dialogs it opens need a driver in place first (the default one
    // when the test has installed none).
    void createWindow()
    {
        if (!driver)
            installDriver();
        w = std::make_unique<TFormMain>(nullptr, dir.path());
        if (simulatorClock)
            clockFromSimulator();
        w->setFileChooser([](const QString&, const QString&, const QString&) { return QString(); });
        w->resize(1280, 480);
        w->show();
    }

    // Window up, connected and polling.
    bool startConnected()
    {
        createWindow();
        if (vaxtest::waitFor([this] { return w->polling() && !w->commandRunning(); },
                             QStringLiteral("the start sequence to connect and start polling")))
            return true;
        qWarning("rig: the status bar reads \"%s\" | \"%s\" | \"%s\"", qPrintable(w->statusPanel(0)),
                 qPrintable(w->statusPanel(1)), qPrintable(w->statusPanel(2)));
        return false;
    }

    // Simulator, the usual flag files, the default dialog answers, and the
    // window up and polling.
    bool startWithFlagFiles()
    {
        if (!startSim())
            return false;
        writeFlagFiles();
        installDriver();
        return startConnected();
    }

    // Waits until no command runs or waits any more (a command's course goes
    // on from the event loop).
    bool settled(const QString& what = QStringLiteral("the command to end"))
    {
        return vaxtest::waitFor([this] { return !w->commandRunning(); }, what);
    }
    // No command holds the status poll.
    bool pollFree() const { return !w->statusThread() || w->statusThread()->holds() == 0; }

    ~ConsoleRig()
    {
        if (w)
            w->close();
        w.reset();
        driver.reset();
        sim.stop();
    }
};

// The questions of a start that finds none of its controller's
// flag-description files in the program's folder.
inline std::vector<vaxtest::Box> missingFlagFiles()
{
    return {
        {"Отсутствует файл локаторов признаков"},
        {"Отсутствует файл локаторов параметров"},
        {"Отсутствует файл распределения признаков"},
    };
}

// Answers every message: questions "Нет" (retry questions end), boxes OK.
inline MessageService::Responder answerNo()
{
    return [](const MsgRequest& r) {
        if (r.buttons & QMessageBox::No)
            return int(QMessageBox::No);
        return int(r.buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
    };
}

inline int statusPolls(sim::ComplexSim& s)
{
    int n = 0;
    for (const sim::SlaveRequest& r : s.slave().requestLog())
        if (r.function == 3 && r.address == sim::ComplexSim::RegStatus && r.count == 18)
            ++n;
    return n;
}
