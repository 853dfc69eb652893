#pragma once
// Main window of the loading-post workstation: two posts side by side, each
// run as a state machine driven by its worker's reports.
#include "ldregmap.h"
#include "ldsettings.h"
#include "ldtables.h"
#include "locthread.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class QGroupBox;
class modbusbox;
class QSqlDatabase;

namespace ld {

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        QString baseDir;            // program folder (empty: the program file's folder)
        QString programName;        // base name of the INI file (empty: the program file's)
        int replyTimeoutMs = 0;     // > 0: overrides the settings' reply time-out (tests)
        // Chooses a file to import (title, start folder, filter entry shown); empty: none.
        std::function<QString(const QString&, const QString&, const QString&)> fileChooser;
    };
    explicit TFormMain(QWidget* parent = nullptr);
    explicit TFormMain(const Options& options, QWidget* parent = nullptr);
    ~TFormMain() override;

    // Per-post state.
    struct PostUi {
        QGroupBox* box = nullptr;
        QLabel* lblNaliv = nullptr;
        QLabel* pSost = nullptr;
        QPushButton* btSost = nullptr;
        QLabel* pRegim = nullptr;
        QLabel* pOdor = nullptr;
        QLabel* pCW = nullptr;
        QPushButton* btRec = nullptr;
        QPushButton* btStop = nullptr;
        QPushButton* btStepOd_Write = nullptr;
        QPushButton* btReport = nullptr;
        QLineEdit* eNorma = nullptr;
        QLineEdit* eGosNumber = nullptr;
        QLineEdit* eMassa = nullptr;
        QLineEdit* eOdorantMassa = nullptr;
        QLineEdit* eOdorantConc = nullptr;
        QPlainTextEdit* memo = nullptr;
        QTimer* tmrStart = nullptr;
    };
    struct OncePerRun {
        bool readyLogged = false, odorBegunLogged = false, unauthorisedLogged = false,
             readyRemovedLogged = false, sessionStartHandled = false, platePromptShown = false,
             plateReadLogged = false;
    };
    struct PostState {
        ld::TmyThread* worker = nullptr;
        std::unique_ptr<modbusbox> link;
        DataImage image;
        bool portOpen = false;
        int connectionFailure = 0;
        bool linkLost = true;
        std::array<bool, 10> failLogged{};
        bool pollFailLogged = false;
        bool odorStarted = false;
        uint8_t runPhase = 0;
        OncePerRun once;
        bool sessionOpen = false, sessionRequested = false, endRequested = false,
             endEntryQueued = false, correctionMark = false;
        uint8_t controllerMode = 0, sessionMode = 0;
        float rate = 0, flow = 0, lpgMass = 0;
        QDateTime tagTime;
        QString sessionPlate;
        std::array<uint32_t, 9> status{};
        QString locatorFile, distributionFile;
        bool reportAllowed = false;           // the session browser could be opened
        std::optional<quint64> handlingSeq;   // request whose report is being handled
        int reportsHandled = 0;
    };

    PostState& post(int p) { return m_posts[size_t(p - 1)]; }
    PostUi& ui(int p) { return m_ui[size_t(p - 1)]; }
    ld::PostSettings& postSettings(int p) { return p == 1 ? m_left : m_right; }

    QString programDir() const { return m_baseDir; }
    QString iniFile() const { return m_iniFile; }
    QString databaseFile() const { return m_dbFile; }
    QString statusPanelText(int panel) const;
    QStringList logLines(int p) const;
    bool startedUp() const { return m_startedUp; }

    // Runs the start-up (once; later calls do nothing). Called at the first activation.
    void FormActivate();
    void SaveIni();
    void LogPost1(const QString& text) { LogPost(1, text); }
    void LogPost2(const QString& text) { LogPost(2, text); }
    void LogPost(int p, const QString& text);
    void logDbError(int p, const QString& error);
    // Creates the table when missing and appends the row with the next Index.
    void appendNumberedRow(int p, int kind, ld::PostRow row);

    // Operator actions.
    void btRecClick(int p);
    void btStopClick(int p);
    void btStepOd_WriteClick(int p);
    void btSostClick(int p);
    void btRec1Click() { btRecClick(1); }
    void btRec2Click() { btRecClick(2); }
    void btStop1Click() { btStopClick(1); }
    void btStop2Click() { btStopClick(2); }

    // Stops a post's worker cooperatively and closes its port.
    void stopPost(int p);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void FormCreate();
    void buildPost(int p, QWidget* parent);
    void tmrStartTimer(int p);
    bool Connect(int p, int address);
    void PostMessage(int p, int result);
    void handleFailure(int p, const ld::WorkerReport& r);
    void handleStatus(int p, const ld::WorkerReport& r);
    void handleIdent(int p, const ld::WorkerReport& r);
    void handleRunRead(int p, const ld::WorkerReport& r);
    void handleTagRead(int p, const ld::WorkerReport& r);
    void identifyFiles(int p);
    int severity(int p);
    void closeSessionAfterRun(int p);
    void finishSessionRow(int p, bool runWay);
    void eNormaChange(int p);
    void eNormaReturn(int p);
    void showPlateWarning(int p, const QString& text);
    void unstartedRunEnded(int p);
    void clearOnce(int p) { post(p).once = OncePerRun{}; }

    // Commands.
    void queue(int p, uint8_t command, const ld::CommandData& data = {});
    void clearPending(int p);

    void setState(int p, const QString& text, const QColor& bg, const QColor& fg);
    void setLamp(QLabel* lamp, const QColor& bg);
    void setMessage(int p, const QString& text);
    void setPanel(int panel, const QString& text);
    void processEvents();
    QSqlDatabase db();
    QString failureText(int p, int command) const;

    Options m_opt;
    QString m_baseDir, m_iniFile, m_dbFile, m_iniDir, m_dbDir;
    ld::PostSettings m_left, m_right;
    std::array<PostState, 2> m_posts;
    std::array<PostUi, 2> m_ui;
    std::array<QLabel*, 4> m_panels{};
    QStatusBar* statBar = nullptr;
    bool m_startedUp = false;
    bool m_closing = false;
    bool m_iniUnreadable = false;
    bool m_dbUnusable = false;      // the database could not be written at start-up   // a value in the INI file did not convert
    int m_lastClientHeight = 0;
    QString m_reportTitle1, m_reportTitle2;
    // Cached distribution file per post (path, modification time, parsed severities).
    struct SeverityCache;
    std::array<std::shared_ptr<SeverityCache>, 2> m_sevCache;
};

} // namespace ld
