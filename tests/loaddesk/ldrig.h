#pragma once
// A workstation with its two posts wired to simulated controllers on
// pseudo-terminals, in its own temporary program folder.
#include "boxcheck.h"
#include "inifile.h"
#include "ldtables.h"
#include "msgservice.h"
#include "postsim.h"
#include "testwait.h"
#include "tformmainld.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <array>
#include <initializer_list>
#include <memory>

namespace ldtest {

inline int nextPortNumber()
{
    static int n = 40;
    return ++n;
}

struct DeskRig {
    QTemporaryDir dir;
    std::unique_ptr<sim::PostSim> sims[2];
    std::unique_ptr<ld::TFormMain> w;
    int ports[2] = {0, 0};
    // The posts' reply time-out: long enough that a loaded machine never
    // makes an answering simulator look silent, short enough that a silent
    // one is told within a few seconds.
    int replyTimeoutMs = 2000;
    // A post whose controller a test makes silent or garbled gets a short one
    // of its own, so that its time-outs cost little.
    int postReplyTimeoutMs[2] = {0, 0};
    std::function<QString(const QString&, const QString&, const QString&)> chooser;
    QStringList warnings;       // texts of the blinking warnings shown
    // Every box and question shown. Only the boxes the test declares
    // (vaxtest::ExpectBoxes) may show; those declared without an answer are
    // answered by onAsk when it is set, else "No".
    QList<MsgRequest> asked;
    std::function<int(const MsgRequest&)> onAsk;
    // The rig's posts start without their flag-description files: each asks
    // for them once ("No" unless the test answers otherwise), when the test
    // goes on long enough.
    vaxtest::ExpectBoxes startQuestions {
        vaxtest::MayShow("Отсутствует файл расшифровки локаторов признаков"),
        vaxtest::MayShow("Отсутствует файл распределения признаков"),
    };
    ScopedResponder responder{[this](const MsgRequest& r) {
        asked << r;
        if (r.source.startsWith(QLatin1String("TFormGosNo")))
            warnings << r.text;
        if (onAsk)
            return onAsk(r);
        return int(QMessageBox::No);
    }};

    explicit DeskRig(sim::PostSim::Config c1 = {}, sim::PostSim::Config c2 = {})
    {
        c2.serial = "PS-0002";
        sims[0] = std::make_unique<sim::PostSim>(c1);
        sims[1] = std::make_unique<sim::PostSim>(c2);
        for (int i = 0; i < 2; ++i) {
            ports[i] = nextPortNumber();
            // The port's name is a link in the rig's folder: a stopped peer
            // takes its device away (as a pulled adapter does), and a restarted
            // one comes back under the same name; never another test's device.
            if (!sims[i]->start(linkPath(i + 1)))
                setUpError += QStringLiteral("the simulator of post %1 did not start on %2; ").arg(i + 1).arg(linkPath(i + 1));
            qputenv(QByteArray("COM") + QByteArray::number(ports[i]), sims[i]->devicePath().toLocal8Bit());
        }
        if (!dir.isValid())
            setUpError += QStringLiteral("no temporary folder: %1; ").arg(dir.errorString());
        writeIni();
    }
    // What went wrong while the rig was set up (empty: nothing); told by
    // start(), since a post without its controller cannot get far.
    QString setUpError;
    ~DeskRig()
    {
        w.reset();
        for (auto& s : sims)
            s->stop();
    }
    sim::PostSim& sim(int p) { return *sims[p - 1]; }
    QString linkPath(int p) const { return dir.filePath(QStringLiteral("port%1").arg(p)); }
    // Moves both posts to the given port numbers (the link dialog lists COM1..COM32).
    void usePorts(int port1, int port2)
    {
        ports[0] = port1;
        ports[1] = port2;
        for (int i = 0; i < 2; ++i)
            qputenv(QByteArray("COM") + QByteArray::number(ports[i]), sims[i]->devicePath().toLocal8Bit());
        writeIni();
    }
    bool logContains(int p, const QString& part) const
    {
        for (const QString& l : w->logLines(p))
            if (l.contains(part))
                return true;
        return false;
    }
    QString iniPath() const { return dir.filePath(QStringLiteral("INI/LoadDesk.ini")); }
    void writeIni()
    {
        QDir(dir.path()).mkpath(QStringLiteral("INI"));
        IniFile ini(iniPath());
        const char* sec[2] = {"Left", "Right"};
        for (int i = 0; i < 2; ++i) {
            const QString s = QString::fromLatin1(sec[i]);
            ini.writeString(s, QStringLiteral("ModbusAddr"), QStringLiteral("1"));
            ini.writeString(s, QStringLiteral("Port"), QStringLiteral("COM%1").arg(ports[i]));
            ini.writeString(s, QStringLiteral("Baudrate"), QStringLiteral("19200"));
            ini.writeString(s, QStringLiteral("Retries"), QStringLiteral("1"));
            ini.writeString(s, QStringLiteral("Pause_msec"), QStringLiteral("10"));       // the shortest a post takes
            ini.writeString(s, QStringLiteral("ByteTimeout_msec"), QStringLiteral("55"));
            ini.writeString(s, QStringLiteral("ReplyTimeout_sec"), QStringLiteral("1"));
        }
        if (!ini.save())
            setUpError += QStringLiteral("the settings file %1 was not written; ").arg(iniPath());
    }
    // Values of the settings file, as the operator would write them by hand:
    // {section, key, value} each.
    void writeSettings(std::initializer_list<std::array<QString, 3>> values)
    {
        IniFile ini(iniPath());
        for (const auto& [section, key, value] : values)
            ini.writeString(section, key, value);
        if (!ini.save())
            setUpError += QStringLiteral("the settings file %1 was not written; ").arg(iniPath());
    }
    void start()
    {
        if (!setUpError.isEmpty())
            qWarning("the rig is not set up: %s", qPrintable(setUpError));
        ld::TFormMain::Options o;
        o.baseDir = dir.path();
        o.programName = QStringLiteral("LoadDesk");
        o.replyTimeoutMs = replyTimeoutMs;
        o.postReplyTimeoutMs[0] = postReplyTimeoutMs[0];
        o.postReplyTimeoutMs[1] = postReplyTimeoutMs[1];
        o.fileChooser = chooser;
        w = std::make_unique<ld::TFormMain>(o);
        w->show();
        w->FormActivate();
    }
    // Starts the workstation, waits until post p has read its rate, types the
    // plate and presses "Начать сессию"; true once the session has started.
    bool startWithSession(int p, const QString& plate)
    {
        start();
        if (!vaxtest::waitFor([&] { return logHas(p, QStringLiteral("Степень одоризации прочитана")); },
                               QStringLiteral("post %1 to read its rate").arg(p))) {
            tellPost(p);
            return false;
        }
        edit("eGosNumber", p)->setText(plate);
        button("btRec", p)->click();
        if (!vaxtest::waitFor([&] { return logHas(p, QStringLiteral("Запуск сессии")); },
                              QStringLiteral("post %1 to start its session").arg(p))) {
            tellPost(p);
            return false;
        }
        return true;
    }
    // What a post shows and where it stands (for a wait that failed).
    void tellPost(int p) const
    {
        const ld::PostController& c = w->controller(p);
        const ld::PostWorker* wk = c.worker();
        qWarning("post %d: %s, worker %s (command %d %s), %d reports; panels \"%s\" / \"%s\"; log: %s", p,
                 qPrintable(ld::describe(c.stage())), wk ? "running" : "none", wk ? int(wk->requestedCommand()) : -1,
                 wk && wk->pending() ? "pending" : "not pending", c.state().reportsHandled,
                 qPrintable(w->statusPanelText(p == 1 ? 0 : 2)), qPrintable(w->statusPanelText(p == 1 ? 1 : 3)),
                 qPrintable(w->logLines(p).join(QLatin1String(" | "))));
    }
    // Waits until post p has handled two more reports of its controller: the
    // worker reads the next only once the window has handled the last, so
    // the second shows what the controller was set to before this call.
    bool seesController(int p)
    {
        const int seen = w->post(p).reportsHandled;
        return vaxtest::waitFor([&] { return w->post(p).reportsHandled >= seen + 2; },
                                QStringLiteral("post %1 to read its controller anew").arg(p));
    }
    bool logHas(int p, const QString& text) const
    {
        for (const QString& l : w->logLines(p))
            if (l.endsWith(QLatin1Char(' ') + text))
                return true;
        return false;
    }
    int logCount(int p, const QString& text) const
    {
        int n = 0;
        for (const QString& l : w->logLines(p))
            n += l.endsWith(QLatin1Char(' ') + text) ? 1 : 0;
        return n;
    }
    template <class T> T* find(const QString& name) const { return w->findChild<T*>(name); }
    QPushButton* button(const char* base, int p) const { return find<QPushButton>(QLatin1String(base) + QString::number(p)); }
    QLineEdit* edit(const char* base, int p) const { return find<QLineEdit>(QLatin1String(base) + QString::number(p)); }
    QSqlDatabase db() { return ld::threadDb(w->databaseFile()); }
};

} // namespace ldtest
