#pragma once
// Shared pieces of the service-console tests: a simulated controller on its
// own pseudo-terminal with COM1 pointing at it, a program folder of its own,
// and a driver that answers the modal dialogs the main window opens.
#include "cp1251.h"
#include "msgservice.h"
#include "question.h"
#include "tformmain.h"
#include "timecorr.h"
#include "vaxsim.h"

#include <QApplication>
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

// Polls the active modal widget and hands it to a handler (which clicks).
class ModalDriver : public QObject {
public:
    using Handler = std::function<void(QWidget*)>;
    explicit ModalDriver(Handler h) : m_handler(std::move(h))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget* w = QApplication::activeModalWidget())
                m_handler(w);
        });
        m_timer.start();
    }
    void setHandler(Handler h) { m_handler = std::move(h); }

private:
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

    QString programDir() const { return dir.path() + "/"; }
    QString iniDir() const { return dir.path() + "/INI/"; }

    bool startSim()
    {
        if (!dir.isValid() || !sim.start())
            return false;
        qputenv("COM1", sim.devicePath().toLocal8Bit());
        return true;
    }

    // The program's PC clock becomes the simulator's PC time at its last
    // reply: a clock check then sees exactly the offset the test set, however
    // long the reply took to be handled.
    void clockFromSimulator()
    {
        setPcClock([this] {
            return int64_t(sim.reg32(sim::ComplexSim::RegClock)) - sim.clockOffset();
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
        if (m->property("driverSeen").toBool())
            return;
        if (m->objectName() == "FormConnect") {
            m->setProperty("driverSeen", true);
            ++connectShown;
            clickChild(m, "BitBtn1");
        } else if (m->objectName() == "FormTimeCorr") {
            m->setProperty("driverSeen", true);
            ++timeCorrShown;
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

    void createWindow()
    {
        w = std::make_unique<TFormMain>(nullptr, dir.path());
        w->setFileChooser([](const QString&, const QString&, const QString&) { return QString(); });
        w->resize(1280, 480);
        w->show();
    }

    // Window up, connected and polling.
    bool startConnected()
    {
        createWindow();
        return QTest::qWaitFor([this] { return w->statusThread() != nullptr; }, 20000);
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

    ~ConsoleRig()
    {
        if (w)
            w->close();
        w.reset();
        setPcClock({});
        driver.reset();
        sim.stop();
    }
};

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
