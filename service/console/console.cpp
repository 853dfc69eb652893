/*
 * ConsoleController owns the modbus link, the status thread, the data image behind m_blocks, and
 * the connection and archive settings. GUI-side work runs as coroutine courses. Block reads and
 * writes are posted to the status thread through onLink, and waits are resumed through m_resumer.
 * Each question to the user is emitted as a signal with an id, kept in m_answers, and settled by
 * the matching answer call. The start sequence connects, identifies, finds the flag files, reads
 * mode and status, checks the clock and starts polling. Status messages then refresh the buttons.
 * Every queued callback checks m_closed, which close sets first.
 */
#include "console.h"

#include "archrec.h"
#include "flagdesc.h"
#include "inifile.h"
#include "modbusbox.h"
#include "suplfunc.h"
#include "svclink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <condition_variable>
#include <mutex>

namespace svc {

namespace {

// These folders are created under the program folder when the controller is constructed.
const char* const kFolders[] = {"CONFIG", "HOURDATA", "DAYDATA", "ALADATA", "AUDDATA",
                                "REPORT", "DB",       "SESSDATA", "TAGSDATA", "INI"};

const QString kNotConnected = QStringLiteral(" Связь с контроллером не установлена");
const QString kConnected = QStringLiteral(" Связь с контроллером установлена");

// Gives the block's byte offset in the data image, as used with imageU32.
int blockOffset(int block) { return RegBlockTable[block].offset; }

// Hourglass for a scope (of a course: across its waits).
class BusyCursor {
public:
    // The cursor stays busy from construction to destruction, including across co_await inside a
    // course.
    explicit BusyCursor(ConsoleUi& ui) : m_ui(ui) { m_ui.setBusyCursor(true); }
    ~BusyCursor() { m_ui.setBusyCursor(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    ConsoleUi& m_ui;
};

// The start sequence's flag for its lifetime.
class Flag {
public:
    // Keeps m_starting true for the whole start course and resets it on every co_return.
    explicit Flag(bool& f) : m_f(f) { m_f = true; }
    ~Flag() { m_f = false; }
    Flag(const Flag&) = delete;
    Flag& operator=(const Flag&) = delete;

private:
    bool& m_f;
};

// An answer a job on the status thread waits for.
struct AnswerGate {
    // The GUI thread and a waiting status-thread job share this gate. Only the first settle
    // counts, and any later answer is ignored.
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool yes = false;
    void settle(bool answer)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (done)
                return;
            done = true;
            yes = answer;
        }
        cv.notify_all();
    }
};

} // namespace

QString PortText(const ConnectSettings& s)
{
    // Port 3 at 9600 gives " COM3,   9600 бит/с".
    return QString(" COM%1,   %2 бит/с").arg(s.portNumber()).arg(s.baud());
}

bool OpenLinkPort(ConnectSettings& s, modbusbox* link, ComHandle& port)
{
    // The framing is fixed: the settings record is overwritten with these values before the port
    // is opened with the same ones.
    s.setReopen(0);
    s.setOpenTimeoutMs(1000);
    s.setDataBits(8);
    s.setParity(0);
    s.setStopBits(0);
    ComHandle h = OpenComPort(s.portNumber(), s.baud(), 8, 0, 0, 64000, 64000, 1, 0);
    // If opening fails, neither the program's port handle nor the master is touched.
    if (!h)
        return false;
    port = h;
    if (link) {
        link->portNumber = s.portNumber();
        link->reopen = s.reopen() != 0;
        link->openTimeout = s.openTimeoutMs();
        link->dataBits = s.dataBits();
        link->parity = s.parity();
        link->stopBits = s.stopBits();
        link->handle = h;
        link->slaveAddress = s.slaveAddress();
        link->baud = uint32_t(s.baud());
        link->byteTimeout = uint32_t(s.byteTimeoutMs());
        // The reply time-out is stored in seconds and converted to milliseconds for the master: 5
        // s gives 5000.
        link->replyTimeout = uint32_t(s.replyTimeoutS()) * 1000u;
        link->retries = s.attempts();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Creation and close

ConsoleController::ConsoleController(const QString& programDir, ConsoleUi& ui, QObject* parent)
    : QObject(parent), m_ui(ui), m_programDir(programDir)
{
    setObjectName("ConsoleController");
    connect(&m_courses, &Courses::idle, this, &ConsoleController::idle);
    m_link = std::make_unique<modbusbox>(ConsoleLinkOptions());
    m_link->logSink = [this](const QString& line) {
        // Called on the status thread: the pane is written on the GUI thread.
        QMetaObject::invokeMethod(this, [this, line] {
            if (!m_closed)
                m_ui.appendLog(line);
        }, Qt::QueuedConnection);
    };
    m_blocks.setLink(m_link.get());
    // The block layer's retry question is asked from the status thread, so it blocks that job
    // through askFromLink rather than suspending a course.
    m_blocks.setRetryQuestion([this](const QString& line1, const QString& line2) {
        return askFromLink(7, line1, line2);
    });

    QDir base(m_programDir);
    for (const char* f : kFolders)
        base.mkpath(QString::fromLatin1(f));
    // The contract hour is taken from rd_arh.ini once, at construction.
    m_arh.load(iniDir() + "rd_arh.ini");
    m_contractHour = m_arh.contractHour();
    m_connect.load(iniDir() + "connect.ini");

    // The thread is built after the link it polls.
    m_thread = std::make_unique<TmyThread>(m_link.get());
    connect(m_thread.get(), &TmyThread::statusMessage, this, [this](int wparam, quint64 generation) {
        // A message still queued from a polling that has been stopped (a new
        // start sequence) counts no more.
        if (m_polling && generation == m_pollGeneration)
            statusMessage(wparam);
    }, Qt::QueuedConnection);
    m_thread->start();
}

ConsoleController::~ConsoleController()
{
    close();
}

void ConsoleController::close()
{
    // The method runs only once; the destructor calls it too.
    if (m_closed)
        return;
    m_closed = true;
    m_polling = false;
    // The courses are given up where they wait; a job waiting for an answer
    // gets "Нет"; the exchange under way is cut short (the link's abort flag)
    // and the thread joined before the port and the link go.
    m_courses.clear();
    // The map is moved out before any callback runs. Each pending question is then settled with an
    // empty QVariant: ask() turns that into false, and awaitAnswer callers get an empty value.
    const auto answers = std::move(m_answers);
    m_answers.clear();
    for (const auto& a : answers)
        a.second(QVariant());
    if (m_thread)
        m_thread->stopAndJoin();
    m_thread.reset();
    // The block layer and the master drop the link before the port is closed. This happens after
    // the thread has been joined, so no exchange can still be using it.
    m_blocks.setLink(nullptr);
    if (m_link)
        m_link->handle = nullptr;
    if (m_port) {
        CloseComPort(m_port);
        m_port = nullptr;
    }
    m_link.reset();
    // Settings are saved last, including any change made during the session.
    m_blocks.image().clear();
    saveSettings();
}

void ConsoleController::saveSettings()
{
    m_connect.save(iniDir() + "connect.ini");
    m_arh.save(iniDir() + "rd_arh.ini");
}

StatusSink ConsoleController::statusSink()
{
    return [this](int panel, const QString& text) {
        // A call on the GUI thread writes the panel at once. A call from the status thread is
        // queued, and both paths skip a closed console.
        if (QThread::currentThread() == thread()) {
            if (!m_closed)
                m_ui.setStatusPanel(panel, text, true);
            return;
        }
        QMetaObject::invokeMethod(this, [this, panel, text] {
            if (!m_closed)
                m_ui.setStatusPanel(panel, text, true);
        }, Qt::QueuedConnection);
    };
}

bool ConsoleController::exchangeLogOn() const
{
    return m_link && m_link->ExchangeLogOn.load();
}

void ConsoleController::setExchangeLog(bool on)
{
    if (m_link)
        m_link->ExchangeLogOn.store(on);
}

// ---------------------------------------------------------------------------
// Courses, the poll and questions

void ConsoleController::run(Courses::Course course)
{
    // After close, new courses are ignored.
    if (!m_closed)
        m_courses.run(std::move(course));
}

void ConsoleController::holdPollingFor(int ms)
{
    if (m_thread)
        m_thread->holdFor(ms);
}

void ConsoleController::togglePolling()
{
    if (m_thread)
        m_thread->setPollOff(!m_thread->pollOff());
}

void ConsoleController::setPollOff(bool off)
{
    if (m_thread)
        m_thread->setPollOff(off);
}

void ConsoleController::startPolling()
{
    if (!m_thread)
        return;
    m_thread->startPolling();
    // The generation is taken after the thread starts polling, so the constructor's filter drops
    // messages queued by any earlier polling.
    m_pollGeneration = m_thread->pollGeneration();
    m_polling = true;
}

void ConsoleController::stopPolling(bool cutShort)
{
    // m_polling is cleared first, so queued status messages count no more even before the thread
    // stops.
    m_polling = false;
    if (m_thread)
        m_thread->stopPolling(cutShort);
}

void ConsoleController::onGui(std::function<void()> f)
{
    // The function runs later from the event loop, and only if the console is still open by then.
    QMetaObject::invokeMethod(this, [this, f = std::move(f)] {
        if (!m_closed)
            f();
    }, Qt::QueuedConnection);
}

Wait<bool> ConsoleController::readBlock(uint8_t block, int first, int count, bool raw)
{
    // The job captures m_blocks by pointer and the request and status sink by value, then runs on
    // the link side through onLink. raw selects a raw byte copy into the image instead of values.
    BlockRequest req;
    req.block = block;
    req.first = first;
    req.count = uint8_t(count);
    req.copy = raw ? modbusbox::Copy::Raw : modbusbox::Copy::Values;
    ControllerBlocks* blocks = &m_blocks;
    const StatusSink sink = statusSink();
    return onLink<bool>([blocks, req, sink] { return blocks->readBlock(req, sink); });
}

Task<bool> ConsoleController::readBusy(uint8_t block, int first, int count, bool raw)
{
    BusyCursor bc(m_ui);
    co_return co_await readBlock(block, first, count, raw);
}

Wait<bool> ConsoleController::writeBlock(uint8_t block, uint8_t first, uint8_t count)
{
    ControllerBlocks* blocks = &m_blocks;
    const StatusSink sink = statusSink();
    return onLink<bool>([blocks, block, first, count, sink] { return blocks->writeBlock(block, first, count, sink); });
}

Wait<QVariant> ConsoleController::awaitAnswer(const std::function<void(quint64)>& show)
{
    // The id and its settle are registered when the course suspends. The show callback is queued
    // so it runs after the suspension, and it is skipped if the entry is already gone. On a closed
    // console nothing is registered and the wait never settles.
    return Wait<QVariant>(&m_resumer, [this, show](Wait<QVariant>::Settle settle) {
        if (m_closed)
            return;   // the course is given up with the console
        const quint64 id = ++m_lastQuestion;
        m_answers[id] = [settle](const QVariant& v) { settle(v); };
        // Shown from the event loop, after the course has stopped to wait.
        QMetaObject::invokeMethod(this, [this, id, show] {
            if (!m_closed && m_answers.count(id))
                show(id);
        }, Qt::QueuedConnection);
    });
}

void ConsoleController::settleAnswer(quint64 id, const QVariant& value)
{
    const auto it = m_answers.find(id);
    if (it == m_answers.end())
        return;
    // The entry is removed before settle runs, so a resumed course that asks again cannot meet it.
    // Unknown or repeated ids are ignored.
    const auto settle = std::move(it->second);
    m_answers.erase(it);
    settle(value);
}

Wait<bool> ConsoleController::ask(int kind, const QString& line1, const QString& line2)
{
    return Wait<bool>(&m_resumer, [this, kind, line1, line2](Wait<bool>::Settle settle) {
        if (m_closed)
            return;   // the course is given up with the console
        const quint64 id = ++m_lastQuestion;
        // An empty QVariant, as close sends, reads as false.
        m_answers[id] = [settle](const QVariant& v) { settle(v.toBool()); };
        QMetaObject::invokeMethod(this, [this, id, kind, line1, line2] {
            if (!m_closed && m_answers.count(id))
                emit questionAsked(id, kind, line1, line2);
        }, Qt::QueuedConnection);
    });
}

bool ConsoleController::askFromLink(int kind, const QString& line1, const QString& line2)
{
    TmyThread* thread = m_thread.get();
    // Only a job on the status thread may block here; any other caller gets false at once and
    // nothing is shown.
    if (!thread || !thread->onThisThread()) {
        qWarning("console: a question asked outside the status thread is not shown: %s", qPrintable(line1));
        return false;
    }
    auto gate = std::make_shared<AnswerGate>();
    QMetaObject::invokeMethod(this, [this, gate, kind, line1, line2] {
        if (m_closed) {
            gate->settle(false);
            return;
        }
        const quint64 id = ++m_lastQuestion;
        m_answers[id] = [gate](const QVariant& v) { gate->settle(v.toBool()); };
        emit questionAsked(id, kind, line1, line2);
    }, Qt::QueuedConnection);
    // The job waits here, not the window; a stop ends the wait ("Нет").
    std::unique_lock<std::mutex> lock(gate->mutex);
    // The wait wakes every 50 ms to see a stop request. A stop, or a close settling false, makes
    // the result false.
    while (!gate->done && !thread->stopRequested())
        gate->cv.wait_for(lock, std::chrono::milliseconds(50));
    return gate->done && gate->yes;
}

void ConsoleController::answerQuestion(quint64 id, bool yes)
{
    settleAnswer(id, yes);
}

void ConsoleController::answerConnection(quint64 id, bool connected)
{
    settleAnswer(id, connected);
}

void ConsoleController::answerClockCorrection(quint64 id, bool yes)
{
    settleAnswer(id, yes);
}

void ConsoleController::answerImport(quint64 id, const QString& chosenFile)
{
    settleAnswer(id, chosenFile);
}

// ---------------------------------------------------------------------------
// The data image

uint32_t ConsoleController::imageU32(int offset) const
{
    // A read shorter than 4 bytes yields 0. Otherwise the bytes are taken little-endian.
    const QByteArray b = m_blocks.image().read(offset, 4);
    if (b.size() < 4)
        return 0;
    return GetU32LE(reinterpret_cast<const uint8_t*>(b.constData()));
}

void ConsoleController::setImageU32(int offset, uint32_t v)
{
    uint8_t b[4];
    PutU32LE(b, v);
    m_blocks.image().write(offset, b, 4);
}

// The three times of block 11 in the data image.
std::array<uint32_t, 3> ConsoleController::readVersionTimes() const
{
    std::array<uint32_t, 3> times{};
    for (int i = 0; i < 3; ++i)
        times[size_t(i)] = imageU32(blockOffset(BlockVersion) + 4 * i);
    return times;
}

void ConsoleController::copyStatusFromImage()
{
    // Copies the 9 status words from the image into m_statusCopy, where word 6 is the controller
    // clock and word 8 is group C.
    const int so = blockOffset(BlockStatus);
    for (int i = 0; i < 9; ++i)
        m_statusCopy[size_t(i)] = imageU32(so + 4 * i);
}

// ---------------------------------------------------------------------------
// Start sequence

void ConsoleController::startSequence()
{
    run([this] { return startCourse(); });
}

Task<> ConsoleController::startCourse()
{
    if (m_closed)
        co_return;
    Flag starting(m_starting);
    // 1. At most one status poll: a repeated start stops it, cutting a read
    // under way short (a silent controller would hold it for attempts x reply
    // time-out), so that "Связь" never waits for it.
    stopPolling(true);
    // 2.
    m_stateButtonCount = 0;
    // Menus stay hidden until step 14 ends, or until startFailed.
    m_ui.hideMenus();
    m_identified = false;
    if (!m_link)
        co_return;
    // 3.
    m_ui.setStatusPanel(0, PortText(m_connect), false);
    // The link-state panel is emptied while connecting.
    m_ui.setStatusPanel(1, QString(), false);
    // The connection dialog closes and opens the port the link uses: the
    // status thread has finished what it was doing first.
    const std::function<bool()> nothing = [] { return true; };
    co_await onLink<bool>(nothing);
    // 4.
    const std::function<void(quint64)> askConnection = [this](quint64 id) { emit connectionAsked(id); };
    const QVariant connected = co_await awaitAnswer(askConnection);
    if (m_closed)
        co_return;
    if (!connected.toBool()) {
        startFailed();
        co_return;
    }
    // 5. Let the line settle after opening.
    co_await Pause(&m_resumer, m_settleMs);
    // The console is checked after each wait, since close may come during it.
    if (m_closed)
        co_return;
    // 6.
    bool ok = co_await readBusy(BlockIdent, 0, 48, true);
    // The version read runs only if the identification read succeeded.
    if (ok)
        ok = co_await readBusy(BlockVersion, 0, 3);
    if (m_closed)
        co_return;
    if (!ok) {
        startFailed();
        co_return;
    }
    // 7.
    {
        DataImage& image = m_blocks.image();
        // The image mutex is held while the raw block pointer is parsed and the serial field is
        // written back into block 10.
        std::lock_guard<std::mutex> lock(image.mutex());
        uint8_t* b10 = image.blockData(BlockIdent);
        m_ident = parseIdentTexts(b10, 192);
        writeSerialField(b10, m_ident.serialText);
    }
    // The three version times are read after the lock is released.
    m_versionTimes = readVersionTimes();
    m_ui.setStatusColour(StatusColour::Green);
    m_ui.setStatusPanel(1, kConnected, false);
    // 8.
    QString line = identLine(m_ident, m_versionTimes[0]);
    // 9. Controller texts name tables and files only in their name forms; the
    // table suffix is made of the serial text and the program name alone, one
    // suffix per pair of texts (no suffix: no archive is stored, see the
    // archive commands).
    m_tableSuffix = m_ident.tableSuffix();
    const bool usable = m_ident.usableForFiles();
    // The signal is emitted after the table suffix is set and before any file search or question.
    emit controllerIdentified();
    // 10.-11.
    m_flagLocatorFile.clear();
    m_paramLocatorFile.clear();
    m_flagDistributionFile.clear();
    m_distributionFound = false;
    if (usable) {
        // The time is taken once, so all imported names of this start share it.
        const QDateTime now = m_clock.now();
        const FlagFileSearch found = findFlagFiles(iniDir(), m_ident.fileSerial(), m_ident.fileBuild());
        m_flagLocatorFile = found.path[0];
        m_paramLocatorFile = found.path[1];
        m_flagDistributionFile = found.path[2];
        m_distributionFound = found.found(FlagFileKind::Distribution);
        // k 0, 1 and 2 stand for the flag locator, parameter locator and flag distribution files,
        // in the order of importMissing's tables. Each missing one is asked for in turn.
        for (int k = 0; k < 3 && !m_closed; ++k) {
            if (found.path[k].isEmpty())
                co_await importMissing(k, importedFlagFileName(FlagFileKind(k), m_ident.fileSerial(),
                                                                m_ident.fileProgram(), m_ident.fileBuild(), now));
        }
    } else {
        // This only informs the user; the answer is not used.
        co_await ask(1, QStringLiteral("Идентификационные данные контроллера"),
                     QStringLiteral("непригодны для имени файла"));
    }
    if (m_closed)
        co_return;
    // 12.
    if (m_distributionFound)
        buildStateButtons();
    else
        m_ui.clearStateButtons();
    // 13.
    const bool modeOk = co_await readBusy(BlockMode, 0, 5);
    // A failed mode read does not end the start: the line then has no heating part.
    if (m_closed)
        co_return;
    if (modeOk) {
        const int mo = blockOffset(BlockMode);
        // Word 1 of the mode block equal to 0 shows "Автомат". Any other value leaves the earlier
        // mode text, but the mode is shown either way. The word at byte 16 gives the heating part.
        if (imageU32(mo + 4) == 0)
            m_ui.setModeText(QStringLiteral("Автомат"), "green", "white");
        m_ui.setModeShown(true);
        line += imageU32(mo + 16) != 0 ? QStringLiteral(" / Подогрев вкл.") : QStringLiteral(" / Подогрев выкл.");
    }
    // The line is kept for later display and shown in panel 2 at once.
    m_identLine = line;
    m_ui.setStatusPanel(2, line, false);
    // 14.
    const bool statusOk = co_await readBusy(BlockStatus, 0, 9);
    if (m_closed)
        co_return;
    if (!statusOk) {
        // A start that ends without status ends as one without a link: the
        // status bar no longer says the link is up while the controller
        // commands are disabled.
        startFailed();
        co_return;
    }
    // The block reads clear panels 1 and 2 when they succeed: the link state
    // and the identification line stay on show until the first status message.
    m_ui.setStatusPanel(1, kConnected, false);
    m_ui.setStatusPanel(2, line, false);
    co_await checkClock();   // takes the status words in hand from the image first
    if (m_closed)
        co_return;
    // The state buttons appear only when a distribution file is known, and after the clock check.
    if (m_distributionFound) {
        showStatusButtons();
        m_ui.setStateButtonsShown(true);
    }
    // m_identified turns true, menus open and polling starts only when every step has succeeded.
    m_identified = true;
    m_ui.showMenus(true);
    startPolling();
}

void ConsoleController::startFailed()
{
    // Polling is not restarted here: it was stopped at the start of the sequence, so nothing is
    // polled until the next successful start.
    m_ui.setStatusColour(StatusColour::Red);
    m_ui.setStatusPanel(1, kNotConnected, false);
    m_ui.showMenus(false);
}

Task<> ConsoleController::importMissing(int kind, QString importedName)
{
    // The three tables are indexed by kind 0..2 in the start sequence's order.
    static const char* const missing[3] = {"Отсутствует файл локаторов признаков ",
                                           "Отсутствует файл локаторов параметров ",
                                           "Отсутствует файл распределения признаков "};
    static const char* const titles[3] = {"Выберите файл локаторов признаков", "Выберите файл локаторов параметров",
                                          "Выберите ini-файл распределения признаков"};
    static const char* const filters[3] = {"Локаторы признаков (Lokatoryi_priznakov*.ini)",
                                           "Локаторы параметров (Lokatoryi_parametrov*.ini)",
                                           " Распределение признаков (Raspredelenie_priznakov*.ini)"};
    // The kind's own filter comes first, with all files as the second choice.
    const QString filter = QString::fromUtf8(filters[kind]) + QStringLiteral(";;Все файлы (*)");
    const QString text = QString::fromUtf8(missing[kind]);
    const QString title = QString::fromUtf8(titles[kind]);
    const QString dir = iniDir();
    const std::function<void(quint64)> askImport = [this, kind, text, title, dir, filter](quint64 id) {
        emit importAsked(id, kind, text, title, dir, filter);
    };
    const QString chosen = (co_await awaitAnswer(askImport)).toString();
    if (m_closed)
        co_return;
    // An empty choice means the file dialog was cancelled or the console closed. Without a
    // distribution file the state buttons are hidden.
    if (chosen.isEmpty()) {
        if (kind == 2)
            m_ui.setStateButtonsShown(false);
        co_return;
    }
    const QString target = iniDir() + importedName;
    auto copyTo = [](const QString& from, const QString& to, int* error) {
        // Choosing the target itself counts as done, because removing the target first would
        // delete the source.
        if (QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath()) {
            *error = 0;
            return true;
        }
        // The old target is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(to);
        QFile src(from);
        const bool ok = src.copy(to);
        *error = ok ? 0 : int(src.error());
        return ok;
    };
    int error = 0;
    bool ok;
    // Kind 0 points at the imported target. A chosen name containing ".ini" is copied, anything
    // else is converted, and a failed conversion reports error 1. Kinds 1 and 2 point at the
    // chosen file itself.
    if (kind == 0) {
        m_flagLocatorFile = target;
        if (QFileInfo(chosen).fileName().contains(QStringLiteral(".ini"), Qt::CaseInsensitive)) {
            ok = copyTo(chosen, target, &error);
        } else {
            ok = convertFlagLocatorSource(chosen, target);
            error = ok ? 0 : 1;
        }
    } else if (kind == 1) {
        m_paramLocatorFile = chosen;
        ok = copyTo(chosen, target, &error);
    } else {
        m_flagDistributionFile = chosen;
        // The distribution counts as found even if the copy fails; only the buttons are hidden
        // then.
        m_distributionFound = true;
        ok = copyTo(chosen, target, &error);
        if (!ok)
            m_ui.setStateButtonsShown(false);
    }
    // The answer to this message is not used.
    if (ok)
        co_await ask(6, QStringLiteral("Файл успешно скопирован "), QDir::toNativeSeparators(target));
    else
        co_await ask(6, QStringLiteral("Не удалось скопировать Файл "), QString("Copy error %1").arg(error));
}

void ConsoleController::buildStateButtons()
{
    const FlagDistribution d = readFlagDistribution(m_flagDistributionFile);
    QStringList names = d.buttonNames;
    // Names beyond kMaxStateButtons are dropped, so the button count never exceeds it.
    while (names.size() > kMaxStateButtons)
        names.removeLast();
    m_ui.makeStateButtons(names);
    m_stateButtonCount = int(names.size());
    m_workLevelShown = d.workLevelShown;
    m_storageLevelShown = d.storageLevelShown;
    m_storagePressureShown = d.storagePressureShown;
    m_normUnitText = d.normUnitText;
}

// ---------------------------------------------------------------------------
// Status display

void ConsoleController::setModeFromStatus()
{
    // Operating mode from group C (word 8).
    const uint32_t c = m_statusCopy[8];
    // Group C at 0 is automatic operation. Otherwise the bits are tested in order and a later
    // match overrides: 0x50 (bits 4 and 6) ends as "КАПЕЛЬНИЦА", and 0x20 gives "ПОЛУАВТОМАТ".
    // With none of bits 4 to 6 set, the text stays as it was.
    if (c == 0) {
        m_ui.setModeText(QStringLiteral("Работа АВТОМАТ"), "green", "white");
        return;
    }
    if (c & (1u << 4))
        m_ui.setModeText(QStringLiteral("ОБСЛУЖИВАНИЕ"), "blue", "white");
    if ((c & (1u << 5)) && !(c & (1u << 4)))
        m_ui.setModeText(QStringLiteral("Работа ПОЛУАВТОМАТ"), "yellow", "black");
    if (c & (1u << 6))
        m_ui.setModeText(QStringLiteral("КАПЕЛЬНИЦА"), "yellow", "black");
}

const IniFile& ConsoleController::distribution()
{
    // Read again only when the file is another one or has changed: the status
    // poll asks for it once a second.
    const QFileInfo fi(m_flagDistributionFile);
    // A missing file gives a null date and size -1. When the file appears later, those differ and
    // it is read.
    const QDateTime modified = fi.exists() ? fi.lastModified() : QDateTime();
    const qint64 size = fi.exists() ? fi.size() : -1;
    if (!m_distribution || m_distributionPath != m_flagDistributionFile || m_distributionModified != modified
        || m_distributionSize != size) {
        m_distribution = std::make_unique<IniFile>(m_flagDistributionFile);
        m_distributionPath = m_flagDistributionFile;
        m_distributionModified = modified;
        m_distributionSize = size;
    }
    return *m_distribution;
}

void ConsoleController::showStatusButtons()
{
    const IniFile& dist = distribution();
    // With no buttons the mode text is not refreshed from the status either.
    for (int i = 1; i <= m_stateButtonCount; ++i) {
        const int cls = buttonClass(dist, i, m_statusCopy);
        if (i == 1)
            setModeFromStatus();   // once per display, and only with a button
        m_ui.setStateButtonClass(i, cls);
    }
}

void ConsoleController::statusMessage(int wparam)
{
    if (m_closed || !m_thread)
        return;
    // A nonzero wparam is a failed status read, which shows "НЕТ СВЯЗИ". A zero one copies the
    // thread's 9 status words and compares word 6 with the PC's standard seconds.
    const int64_t pc = m_clock.standardSeconds();
    if (wparam != 0) {
        m_ui.setStatusPanel(1, QString(), false);
        m_ui.setStatusPanel(2, QStringLiteral("НЕТ СВЯЗИ"), false);
    } else {
        m_statusCopy = m_thread->statusBuffer();
        if (m_distributionFound)
            showStatusButtons();
        m_ui.setStatusPanel(2, QStringLiteral("Есть связь"), false);
        m_ui.setClockWarning(clockNeedsCorrection(pc, int64_t(m_statusCopy[6])));
    }
    // A failed read tells nothing of the controller's clock: the words in
    // hand grow older by the second, and judged by them the warning would
    // come up for a controller whose clock is right. It stays as the last
    // status read left it.
    if (m_distributionFound)
        m_ui.setStateButtonsShown(true);
    // The signal goes out for both outcomes, carrying the result.
    emit statusUpdated(wparam);
}

// ---------------------------------------------------------------------------
// Clock

Task<> ConsoleController::checkClock()
{
    // The status block has just been read into the image by the start course or by
    // clockWarningCourse.
    copyStatusFromImage();
    const uint32_t clock = m_statusCopy[6];
    const QString ctlText = controllerClockText(clock);
    const QString pcText = pcClockText(m_clock.now());
    // A difference of up to 30 s either way asks nothing and leaves the warning as it was.
    if (!clockNeedsCorrection(m_clock.standardSeconds(), int64_t(clock)))
        co_return;
    const std::function<void(quint64)> askCorrection = [this, ctlText, pcText](quint64 id) {
        emit clockCorrectionAsked(id, ctlText, pcText);
    };
    const QVariant yes = co_await awaitAnswer(askCorrection);
    if (m_closed)
        co_return;
    // Declining clears the warning until the next status message judges it again.
    if (!yes.toBool()) {
        m_ui.setClockWarning(false);
        co_return;
    }
    // The loop ends when a write succeeds, when the user declines a retry, or when the console
    // closes.
    while (!m_closed) {
        // The current PC standard seconds go into the clock block of the image, and then that one
        // value is written to the controller.
        setImageU32(blockOffset(BlockClock), uint32_t(m_clock.standardSeconds()));
        bool ok;
        {
            BusyCursor bc(m_ui);
            ok = co_await writeBlock(BlockClock, 0, 1);
        }
        if (m_closed)
            co_return;
        if (ok) {
            m_ui.setClockWarning(false);
            // The status words in hand carry the corrected clock from now on.
            m_statusCopy[6] = imageU32(blockOffset(BlockClock));
            co_return;
        }
        const bool again = co_await ask(7, QString("Не выполнена запись в контроллер %1.").arg(m_link ? m_link->slaveAddress : 0),
                                        QStringLiteral("\"  \"."));
        if (m_closed)
            co_return;
        if (!again) {
            m_ui.setClockWarning(true);
            co_return;
        }
    }
}

void ConsoleController::clockWarningClicked()
{
    run([this] { return clockWarningCourse(); });
}

Task<> ConsoleController::clockWarningCourse()
{
    // The poll hold is kept for the whole course. A failed status read skips the clock check.
    PollHold hold = holdPolling();
    if (co_await readBlock(BlockStatus, 0, 9))
        co_await checkClock();
}

// ---------------------------------------------------------------------------
// Block commands

Task<std::optional<ConsoleController::Identification>> ConsoleController::identify()
{
    if (!m_link)
        co_return std::nullopt;
    {
        BusyCursor bc(m_ui);
        bool ok;
        {
            // The first hold covers only the identification read. A second hold covers the version
            // read, whose result is not checked.
            PollHold hold = holdPolling();
            ok = co_await readBlock(BlockIdent, 0, 48, true);
        }
        if (!ok)
            co_return std::nullopt;
        PollHold hold = holdPolling();
        co_await readBlock(BlockVersion, 0, 3);
    }
    if (m_closed)
        co_return std::nullopt;
    Identification id;
    // A copy of the block is parsed here, whereas the start sequence parses the block in place
    // under the image lock.
    const QByteArray b10 = m_blocks.image().block(BlockIdent);
    id.texts = parseIdentTexts(reinterpret_cast<const uint8_t*>(b10.constData()), size_t(b10.size()));
    id.times = readVersionTimes();
    co_return id;
}

Task<std::optional<QByteArray>> ConsoleController::readArchiveState(int block)
{
    if (!m_link)
        co_return std::nullopt;
    bool ok;
    {
        BusyCursor bc(m_ui);
        PollHold hold = holdPolling();
        // The block is read with a count of 7, and 14 bytes from the block's offset are returned.
        ok = co_await readBlock(uint8_t(block), 0, 7);
    }
    if (!ok || m_closed)
        co_return std::nullopt;   // the retry question has been answered already
    co_return m_blocks.image().read(blockOffset(block), 14);
}

} // namespace svc
