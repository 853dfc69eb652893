#include "console.h"

#include "archrec.h"
#include "inifile.h"
#include "locthread.h"
#include "modbusbox.h"
#include "flagdesc.h"
#include "suplfunc.h"
#include "svclink.h"
#include "clockcheck.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace svc {

namespace {

const char* const kFolders[] = {"CONFIG", "HOURDATA", "DAYDATA", "ALADATA", "AUDDATA",
                                "REPORT", "DB",       "SESSDATA", "TAGSDATA", "INI"};

const QString kNotConnected = QStringLiteral(" Связь с контроллером не установлена");
const QString kConnected = QStringLiteral(" Связь с контроллером установлена");

int blockOffset(int block) { return RegBlockTable[block].offset; }

// Hourglass for a scope.
class BusyCursor {
public:
    explicit BusyCursor(ConsoleUi& ui) : m_ui(ui) { m_ui.setBusyCursor(true); }
    ~BusyCursor() { m_ui.setBusyCursor(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    ConsoleUi& m_ui;
};

} // namespace

QString PortText(const ConnectSettings& s)
{
    return QString(" COM%1,   %2 бит/с").arg(s.portNumber()).arg(s.baud());
}

bool OpenLinkPort(ConnectSettings& s, modbusbox* link, ComHandle& port)
{
    s.setReopen(0);
    s.setOpenTimeoutMs(1000);
    s.setDataBits(8);
    s.setParity(0);
    s.setStopBits(0);
    ComHandle h = OpenComPort(s.portNumber(), s.baud(), 8, 0, 0, 64000, 64000, 1, 0);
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
    SetDecimalSeparator('.');
    // A new session starts with polling allowed and no command running.
    PollOff.store(0);
    UiBusy.store(0);
    m_link = std::make_unique<modbusbox>(ConsoleLinkOptions());
    QPointer<ConsoleController> self(this);
    m_link->logSink = [self](const QString& line) {
        // Called on whichever thread runs the exchange: the pane is written on
        // the GUI thread only.
        if (self)
            QMetaObject::invokeMethod(self.data(), [self, line] {
                if (self && !self->m_closed)
                    self->m_ui.appendLog(line);
            }, Qt::QueuedConnection);
    };
    m_blocks.setLink(m_link.get());
    m_blocks.setRetryQuestion([self](const QString& line1, const QString& line2) {
        return self && self->m_ui.message(7, line1, line2);
    });
    m_blocks.setWindowTurn([self] {
        if (self)
            self->m_ui.giveWindowTurn();
    });

    QDir base(m_programDir);
    for (const char* f : kFolders)
        base.mkpath(QString::fromLatin1(f));
    m_arh.load(iniDir() + "rd_arh.ini");
    m_contractHour = m_arh.contractHour();
    m_connect.load(iniDir() + "connect.ini");
}

ConsoleController::~ConsoleController()
{
    close();
}

void ConsoleController::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_startPending = false;
    stopStatusThread();
    m_blocks.setLink(nullptr);
    if (m_link)
        m_link->handle = nullptr;
    if (m_port) {
        CloseComPort(m_port);
        m_port = nullptr;
    }
    m_link.reset();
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
    QPointer<ConsoleController> self(this);
    return [self](int panel, const QString& text) {
        if (self)
            self->m_ui.setStatusPanel(panel, text, true);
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

void ConsoleController::togglePolling()
{
    PollOff.store(PollOff.load() == 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Status thread

void ConsoleController::stopStatusThread()
{
    if (!m_thread)
        return;
    TmyThread* t = m_thread;
    m_thread = nullptr;
    // The GUI runs no exchange meanwhile: the abort cuts short the status read
    // the thread may be in (a silent controller would hold it for attempts x
    // reply time-out), so that "Выход" and "Связь" never wait for it.
    if (m_link)
        m_link->abortFlag.store(true);
    t->stopAndJoin();
    if (m_link)
        m_link->abortFlag.store(false);
    delete t;
}

void ConsoleController::startStatusThread()
{
    stopStatusThread();
    auto* t = new TmyThread(m_link.get());
    // A message still queued from a thread that has been replaced would read
    // the new thread's buffer before its first poll: only the running
    // thread's messages count.
    const quint64 generation = ++m_threadGeneration;
    connect(t, &TmyThread::statusMessage, this, [this, generation](int wparam) {
        if (generation == m_threadGeneration && m_thread)
            statusMessage(wparam);
    }, Qt::QueuedConnection);
    m_thread = t;
    t->start(QThread::LowPriority);
}

uint32_t ConsoleController::imageU32(int offset) const
{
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
void ConsoleController::readVersionTimes(uint32_t times[3]) const
{
    for (int i = 0; i < 3; ++i)
        times[i] = imageU32(blockOffset(BlockVersion) + 4 * i);
}

void ConsoleController::copyStatusFromImage()
{
    const int so = blockOffset(BlockStatus);
    for (int i = 0; i < 9; ++i)
        m_statusCopy[size_t(i)] = imageU32(so + 4 * i);
}

// ---------------------------------------------------------------------------
// Start sequence

void ConsoleController::startSequence()
{
    if (m_closed)
        return;
    const quint64 generation = ++m_startGeneration;
    m_startPending = false;
    // 1. At most one status thread: a repeated start stops the running one.
    stopStatusThread();
    // 2.
    m_stateButtonCount = 0;
    m_ui.hideMenus();
    m_identified = false;
    if (!m_link)
        return;
    // 3.
    m_ui.setStatusPanel(0, PortText(m_connect), false);
    m_ui.setStatusPanel(1, QString(), false);
    // 4.
    const bool connected = m_ui.runConnectDialog(m_connect, m_link.get(), m_port);
    if (m_closed || generation != m_startGeneration)
        return;
    if (!connected) {
        startFailed();
        return;
    }
    // 5. Let the line settle after opening; the rest follows from the event loop.
    m_startPending = true;
    QTimer::singleShot(kSettleMs, this, [this, generation] { continueStart(generation); });
}

void ConsoleController::continueStart(quint64 generation)
{
    if (m_closed || generation != m_startGeneration || !m_startPending)
        return;
    m_startPending = false;
    // 6.
    bool ok;
    {
        BusyCursor bc(m_ui);
        ok = readBlock(BlockIdent, 0, 48, true);
        if (ok)
            ok = readBlock(BlockVersion, 0, 3);
    }
    if (m_closed)
        return;
    if (!ok) {
        startFailed();
        return;
    }
    // 7.
    {
        DataImage& image = m_blocks.image();
        std::lock_guard<std::mutex> lock(image.mutex());
        uint8_t* b10 = image.blockData(BlockIdent);
        m_ident = parseIdentTexts(b10, 192);
        writeSerialField(b10, m_ident.serialText);
    }
    readVersionTimes(m_versionTimes);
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
    emit controllerIdentified();
    // 10.-11.
    m_flagLocatorFile.clear();
    m_paramLocatorFile.clear();
    m_flagDistributionFile.clear();
    m_distributionFound = false;
    if (usable) {
        const QDateTime now = QDateTime::currentDateTime();
        const FlagFileSearch found = findFlagFiles(iniDir(), m_ident.fileSerial(), m_ident.fileBuild());
        m_flagLocatorFile = found.path[0];
        m_paramLocatorFile = found.path[1];
        m_flagDistributionFile = found.path[2];
        m_distributionFound = found.found(FlagFileKind::Distribution);
        for (int k = 0; k < 3 && !m_closed; ++k) {
            if (found.path[k].isEmpty())
                importMissing(k, importedFlagFileName(FlagFileKind(k), m_ident.fileSerial(), m_ident.fileProgram(),
                                                      m_ident.fileBuild(), now));
        }
    } else {
        m_ui.message(1, QStringLiteral("Идентификационные данные контроллера"),
                     QStringLiteral("непригодны для имени файла"));
    }
    if (m_closed)
        return;
    // 12.
    if (m_distributionFound)
        buildStateButtons();
    else
        m_ui.clearStateButtons();
    // 13.
    bool modeOk;
    {
        BusyCursor bc(m_ui);
        modeOk = readBlock(BlockMode, 0, 5);
    }
    if (m_closed)
        return;
    if (modeOk) {
        const int mo = blockOffset(BlockMode);
        if (imageU32(mo + 4) == 0)
            m_ui.setModeText(QStringLiteral("Автомат"), "green", "white");
        m_ui.setModeShown(true);
        line += imageU32(mo + 16) != 0 ? QStringLiteral(" / Подогрев вкл.") : QStringLiteral(" / Подогрев выкл.");
    }
    m_identLine = line;
    m_ui.setStatusPanel(2, line, false);
    // 14.
    bool statusOk;
    {
        BusyCursor bc(m_ui);
        statusOk = readBlock(BlockStatus, 0, 9);
    }
    if (m_closed)
        return;
    if (!statusOk) {
        // A start that ends without status ends as one without a link: the
        // status bar no longer says the link is up while the controller
        // commands are disabled.
        startFailed();
        return;
    }
    // The block reads clear panels 1 and 2 when they succeed: the link state
    // and the identification line stay on show until the first status message.
    m_ui.setStatusPanel(1, kConnected, false);
    m_ui.setStatusPanel(2, line, false);
    checkClock();   // takes the status words in hand from the image first
    if (m_closed)
        return;
    if (m_distributionFound) {
        showStatusButtons();
        m_ui.setStateButtonsShown(true);
    }
    m_identified = true;
    m_ui.showMenus(true);
    startStatusThread();
}

void ConsoleController::startFailed()
{
    m_ui.setStatusColour(StatusColour::Red);
    m_ui.setStatusPanel(1, kNotConnected, false);
    m_ui.showMenus(false);
}

void ConsoleController::importMissing(int kind, const QString& importedName)
{
    static const char* const missing[3] = {"Отсутствует файл локаторов признаков ",
                                           "Отсутствует файл локаторов параметров ",
                                           "Отсутствует файл распределения признаков "};
    static const char* const titles[3] = {"Выберите файл локаторов признаков", "Выберите файл локаторов параметров",
                                          "Выберите ini-файл распределения признаков"};
    static const char* const filters[3] = {"Локаторы признаков (Lokatoryi_priznakov*.ini)",
                                           "Локаторы параметров (Lokatoryi_parametrov*.ini)",
                                           " Распределение признаков (Raspredelenie_priznakov*.ini)"};
    if (!m_ui.confirmImport(QString::fromUtf8(missing[kind]))) {
        if (kind == 2)
            m_ui.setStateButtonsShown(false);
        return;
    }
    QString filter = QString::fromUtf8(filters[kind]);
    filter += QStringLiteral(";;Все файлы (*)");
    const QString chosen = m_ui.chooseFile(QString::fromUtf8(titles[kind]), iniDir(), filter);
    if (chosen.isEmpty()) {
        if (kind == 2)
            m_ui.setStateButtonsShown(false);
        return;
    }
    const QString target = iniDir() + importedName;
    auto report = [this](bool ok, const QString& target, int error) {
        if (ok)
            m_ui.message(6, QStringLiteral("Файл успешно скопирован "), QDir::toNativeSeparators(target));
        else
            m_ui.message(6, QStringLiteral("Не удалось скопировать Файл "), QString("Copy error %1").arg(error));
    };
    auto copyTo = [](const QString& from, const QString& to, int* error) {
        if (QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath()) {
            *error = 0;
            return true;
        }
        QFile::remove(to);
        QFile src(from);
        const bool ok = src.copy(to);
        *error = ok ? 0 : int(src.error());
        return ok;
    };
    int error = 0;
    if (kind == 0) {
        m_flagLocatorFile = target;
        bool ok;
        if (QFileInfo(chosen).fileName().contains(QStringLiteral(".ini"), Qt::CaseInsensitive)) {
            ok = copyTo(chosen, target, &error);
        } else {
            ok = convertFlagLocatorSource(chosen, target);
            error = ok ? 0 : 1;
        }
        report(ok, target, error);
    } else if (kind == 1) {
        m_paramLocatorFile = chosen;
        report(copyTo(chosen, target, &error), target, error);
    } else {
        m_flagDistributionFile = chosen;
        m_distributionFound = true;
        const bool ok = copyTo(chosen, target, &error);
        if (!ok)
            m_ui.setStateButtonsShown(false);
        report(ok, target, error);
    }
}

void ConsoleController::buildStateButtons()
{
    const FlagDistribution d = readFlagDistribution(m_flagDistributionFile);
    QStringList names = d.buttonNames;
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
    for (int i = 1; i <= m_stateButtonCount; ++i) {
        const int cls = buttonClass(dist, i, m_statusCopy);
        if (i == 1)
            setModeFromStatus();   // once per display, and only with a button
        m_ui.setStateButtonClass(i, cls);
    }
}

void ConsoleController::statusMessage(int wparam)
{
    if (m_closed)
        return;
    const int64_t pc = pcStandardSeconds();
    if (m_thread) {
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
    }
    if (m_distributionFound)
        m_ui.setStateButtonsShown(true);
    emit statusUpdated(wparam);
}

// ---------------------------------------------------------------------------
// Clock

void ConsoleController::checkClock()
{
    copyStatusFromImage();
    const uint32_t clock = m_statusCopy[6];
    const QString ctlText = controllerClockText(clock);
    const QString pcText = pcClockText();
    if (!clockNeedsCorrection(pcStandardSeconds(), int64_t(clock)))
        return;
    if (!m_ui.confirmClockCorrection(ctlText, pcText)) {
        m_ui.setClockWarning(false);
        return;
    }
    while (!m_closed) {
        setImageU32(blockOffset(BlockClock), uint32_t(pcStandardSeconds()));
        bool ok;
        {
            BusyCursor bc(m_ui);
            ok = m_blocks.writeBlock(BlockClock, 0, 1, statusSink());
        }
        if (ok) {
            m_ui.setClockWarning(false);
            // The status words in hand carry the corrected clock from now on.
            m_statusCopy[6] = imageU32(blockOffset(BlockClock));
            return;
        }
        if (!m_ui.message(7, QString("Не выполнена запись в контроллер %1.").arg(m_link ? m_link->slaveAddress : 0),
                          QStringLiteral("\"  \"."))) {
            m_ui.setClockWarning(true);
            return;
        }
    }
}

void ConsoleController::clockWarningClicked()
{
    UiBusyGuard busy;
    if (readBlock(BlockStatus, 0, 9))
        checkClock();
}

// ---------------------------------------------------------------------------
// Block commands

bool ConsoleController::readBlock(uint8_t block, int first, int count, bool raw)
{
    BlockRequest req;
    req.block = block;
    req.first = first;
    req.count = uint8_t(count);
    req.copy = raw ? modbusbox::Copy::Raw : modbusbox::Copy::Values;
    return m_blocks.readBlock(req, statusSink());
}

bool ConsoleController::identify(IdentTexts& texts, uint32_t times[3])
{
    if (!m_link)
        return false;
    {
        BusyCursor bc(m_ui);
        bool ok;
        {
            UiBusyGuard busy;
            ok = readBlock(BlockIdent, 0, 48, true);
        }
        if (!ok)
            return false;
        UiBusyGuard busy;
        readBlock(BlockVersion, 0, 3);
    }
    const QByteArray b10 = m_blocks.image().block(BlockIdent);
    texts = parseIdentTexts(reinterpret_cast<const uint8_t*>(b10.constData()), size_t(b10.size()));
    readVersionTimes(times);
    return true;
}

bool ConsoleController::readArchiveState(int block, QByteArray& state)
{
    if (!m_link)
        return false;
    bool ok;
    {
        BusyCursor bc(m_ui);
        UiBusyGuard busy;
        ok = readBlock(uint8_t(block), 0, 7);
    }
    if (!ok)
        return false;   // the retry question has been answered already
    state = m_blocks.image().read(blockOffset(block), 14);
    return true;
}

} // namespace svc
