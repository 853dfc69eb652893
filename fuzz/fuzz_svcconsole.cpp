// The service console as a whole fed by a controller: the console controller
// runs its start sequence (identification, the flag-description files, the
// operating mode, the status and the clock check), takes its first status
// poll, and runs the small commands (identification, an archive's state, a
// click on the clock warning), every exchange on its status thread over the
// fake port, which a controller made of the input answers (complexreplies.h).
// A stand-in for the window shows what the console shows and answers its
// questions as the input says.
//
// Input:
//   0      number of the request that fails (0xFF: none)
//   1      bits 0-1: how it fails: no reply, exception 2, half a reply, a
//          broken checksum; bit 2: the clock correction answered "Да";
//          bits 3-4: how many retry questions are answered "Да"; bit 5: a
//          flag-distribution file imported; bit 6: a flag-locator file
//          imported; bit 7: the commands run after the start
//   2-5    the PC clock in controller seconds (little-endian)
//   6      the archive whose state the command reads (modulo 6)
//   7..    the controller's registers and archive memory (complexreplies.h)
//
// What the seeds must reach (scripts/fuzz.sh):
// reach: svc::ConsoleController::startCourse svc::ConsoleController::statusMessage
// reach: svc::ConsoleController::checkClock svc::ConsoleController::identify
// reach: svc::ConsoleController::readArchiveState svc::ConsoleController::clockWarningCourse
// reach: svc::ConsoleController::importMissing svc::ConsoleController::buildStateButtons
// reach: svc::ConsoleController::askFromLink svc::TmyThread::run
#include "complexreplies.h"
#include "fakeport.h"
#include "fuzzutil.h"

#include "archrec.h"
#include "clockcheck.h"
#include "console.h"
#include "locthread.h"
#include "modbusbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <memory>

using namespace svc;

namespace {

constexpr int kHead = 7;

// What a window would show, checked as it comes.
struct CheckingUi : ConsoleUi {
    int buttons = 0;
    int busy = 0;
    bool identifiedMenus = false;
    QString panels[4];

    void setStatusPanel(int panel, const QString& text, bool) override
    {
        check(panel >= 0 && panel <= 3);
        panels[panel] = text;
    }
    void setStatusColour(StatusColour) override {}
    void hideMenus() override { identifiedMenus = false; }
    void showMenus(bool identified) override { identifiedMenus = identified; }
    void setModeText(const QString& text, const QString&, const QString&) override
    {
        static const char* const known[] = {"Автомат", "Работа АВТОМАТ", "ОБСЛУЖИВАНИЕ", "Работа ПОЛУАВТОМАТ",
                                            "КАПЕЛЬНИЦА"};
        bool ok = false;
        for (const char* k : known)
            ok = ok || text == QString::fromUtf8(k);
        check(ok);
    }
    void setModeShown(bool) override {}
    void setClockWarning(bool) override {}
    void makeStateButtons(const QStringList& names) override
    {
        check(names.size() <= ConsoleController::kMaxStateButtons);
        buttons = int(names.size());
    }
    void clearStateButtons() override { buttons = 0; }
    void setStateButtonClass(int button, int) override { check(button >= 1 && button <= buttons); }
    void setStateButtonsShown(bool) override {}
    void setBusyCursor(bool on) override
    {
        busy += on ? 1 : -1;
        check(busy >= 0);
    }
    void appendLog(const QString&) override {}
};

// The program's folder and the description files offered for import.
struct Files {
    QString programDir;
    QString distribution, locators;
    Files()
    {
        programDir = tempPath(QStringLiteral("program/"));
        QDir().mkpath(programDir);
        distribution = tempPath(QStringLiteral("Raspredelenie_priznakov.ini"));
        writeFile(distribution, "[Button1]\r\nname=A\r\nAA=3\r\nAB=1\r\nBC=2\r\n[Button2]\r\nname=B\r\nCE=1\r\n"
                                "XA=2\r\nZZ=3\r\n[Button3]\r\nname=C\r\nCG=9\r\n[MODBUS]\r\nmb1080=0\r\n");
        locators = tempPath(QStringLiteral("Lokatoryi_priznakov.txt"));
        writeFile(locators, "+AA Flag\r\n-BC Other\r\n");
    }
    // What a run left in the program's folder goes (the settings records
    // and imported files), so that every input starts alike.
    void clear() const
    {
        QDir ini(programDir + QStringLiteral("INI"));
        for (const QString& f : ini.entryList(QDir::Files))
            ini.remove(f);
    }
};

// Runs the event loop until `done` holds (a hang is a finding).
template <typename F>
void waitFor(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        check(t.elapsed() < 60000);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// "Идентификация контроллера" and an archive-state command, as courses.
Task<> identification(ConsoleController& console, bool& done)
{
    const std::optional<ConsoleController::Identification> id = co_await console.identify();
    if (id)
        check(id->texts.serialText.size() <= 15);
    done = true;
}

Task<> archiveState(ConsoleController& console, int block, bool& done)
{
    const std::optional<QByteArray> st = co_await console.readArchiveState(block);
    if (st)
        check(st->size() == ArchiveState::Size);
    done = true;
}

} // namespace

// Every input makes a console with a status thread of its own. Under
// AddressSanitizer each thread made and joined keeps some memory, and freed
// memory held back for the use-after-free check makes that grow with the
// runs: without the hold-back a campaign of ten minutes stays well under the
// fuzzer's memory limit.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=0";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHead)
        return 0;
    static const Files files;
    ComplexReplies controller;
    controller.failAt = data[0] == 0xFF ? -1 : data[0];
    controller.failKind = data[1] & 3;
    const bool correctClock = data[1] & 0x04;
    int retriesYes = (data[1] >> 3) & 3;
    const bool importDistribution = data[1] & 0x20;
    const bool importLocators = data[1] & 0x40;
    const bool commands = data[1] & 0x80;
    const uint32_t pcSeconds = GetU32LE(data + 2);
    const int archive = data[6] % ArchiveCount;
    controller.regs = data + kHead;
    controller.regsSize = std::min<size_t>(size - kHead, ComplexReplies::kRegisterBytes);
    if (size > kHead + ComplexReplies::kRegisterBytes) {
        controller.memory = data + kHead + ComplexReplies::kRegisterBytes;
        controller.memorySize = size - kHead - ComplexReplies::kRegisterBytes;
    }

    VirtualLinkClock clock;
    FakePortRespond(&clock, [&controller](const uint8_t* q, size_t n) { return controller.answer(q, n); });
    CheckingUi ui;
    {
        ConsoleController console(files.programDir, ui);
        console.setSettlePause(0);
        console.clock().setSource([pcSeconds] { return PcClock::fromStandardSeconds(pcSeconds); });
        int questions = 0;
        QObject::connect(&console, &ConsoleController::connectionAsked, &console, [&](quint64 id) {
            ConsoleController::ConnectionTargets t = console.connectionTargets();
            t.settings.setSlaveAddress(1);
            t.settings.setAttempts(1);
            const bool ok = OpenLinkPort(t.settings, t.link, t.port);
            check(ok && t.link->handle);
            t.link->linkClock = &clock;
            console.answerConnection(id, ok);
        });
        QObject::connect(&console, &ConsoleController::questionAsked, &console,
                         [&](quint64 id, int kind, const QString& line1, const QString&) {
                             check(kind >= 1 && kind <= 9 && !line1.isEmpty());
                             check(++questions < 100);
                             const bool yes = kind == 7 && retriesYes > 0;
                             retriesYes -= yes;
                             console.answerQuestion(id, yes);
                         });
        QObject::connect(&console, &ConsoleController::clockCorrectionAsked, &console,
                         [&](quint64 id, const QString& controllerText, const QString& pcText) {
                             check(controllerText.size() == 19 && pcText.size() == 19);
                             console.answerClockCorrection(id, correctClock);
                         });
        QObject::connect(&console, &ConsoleController::importAsked, &console,
                         [&](quint64 id, int kind, const QString&) {
                             check(kind >= 0 && kind <= 2);
                             QString chosen;
                             if (kind == 2 && importDistribution)
                                 chosen = files.distribution;
                             if (kind == 0 && importLocators)
                                 chosen = files.locators;
                             console.answerImport(id, chosen);
                         });
        int messages = 0;
        QObject::connect(&console, &ConsoleController::statusUpdated, &console, [&](int wparam) {
            check(wparam == 0 || wparam == 1);
            ++messages;
        });

        console.startSequence();
        waitFor([&] { return !console.busy(); });
        check(ui.busy == 0);
        check(console.identified() == console.polling());
        check(ui.identifiedMenus == console.identified());
        if (console.identified()) {
            check(console.stateButtonCount() == ui.buttons);
            const IdentTexts& t = console.identTexts();
            check(t.serialText.size() <= 15);
            check(console.tableSuffix().isEmpty() || console.tableSuffix().contains(QStringLiteral(" ! ")));
            // The first status read comes at once.
            waitFor([&] { return messages > 0; });
        }
        if (commands && console.link()) {
            bool identified = false, stateRead = false;
            console.run([&] { return identification(console, identified); });
            const int stateBlock = ArchiveByNumber(archive)->stateBlock;
            console.run([&] { return archiveState(console, stateBlock, stateRead); });
            console.clockWarningClicked();
            waitFor([&] { return !console.busy(); });
            check(identified && stateRead);
            check(ui.busy == 0);
        }
        console.close();
        check(console.statusThread() == nullptr && console.link() == nullptr);
    }
    FakePortFeed(nullptr, 0, nullptr);
    files.clear();
    return 0;
}
