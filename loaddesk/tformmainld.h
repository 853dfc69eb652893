#pragma once
// Main window of the loading-post workstation: two posts side by side. Each
// post is run by its controller (postcontroller.h); the window shows what the
// controllers tell it and hands them the operator's commands.
#include "ldregmap.h"
#include "ldsettings.h"
#include "ldtables.h"
#include "locthread.h"
#include "postcontroller.h"
#include "reportdoc.h"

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
        int replyTimeoutMs = 0;     // > 0: overrides the settings' reply time-out, ms
        int postReplyTimeoutMs[2] = {0, 0};   // > 0: overrides it for post 1 or 2 alone
        // Chooses a file to import (title, start folder, filter entry shown); empty: none.
        std::function<QString(const QString&, const QString&, const QString&)> fileChooser;
    };
    explicit TFormMain(QWidget* parent = nullptr);
    explicit TFormMain(const Options& options, QWidget* parent = nullptr);
    ~TFormMain() override;

    // Per-post widgets.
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
    };

    PostController& controller(int p) { return *m_ctl[size_t(p - 1)]; }
    // What post p shows of its state (a copy).
    PostState post(int p) const { return m_ctl[size_t(p - 1)]->state(); }
    PostUi& ui(int p) { return m_ui[size_t(p - 1)]; }
    const ld::PostSettings& postSettings(int p) const { return m_ctl[size_t(p - 1)]->settings(); }

    QString programDir() const { return m_baseDir; }
    QString databaseFile() const { return m_dbFile; }
    QString statusPanelText(int panel) const;
    QStringList logLines(int p) const;

    // Runs the start-up (once; later calls do nothing). Called at the first activation.
    void FormActivate();
    void SaveIni();
    void LogPost1(const QString& text) { LogPost(1, text); }
    void LogPost(int p, const QString& text);

    // Operator actions.
    void btRecClick(int p);
    void btStopClick(int p);
    void btStepOd_WriteClick(int p);
    void btSostClick(int p);

    // "Конфигурация": the link dialog; then a post whose port changed
    // reconnects, the other link values go live between two exchanges.
    void nConfigClick();
    // "ОТЧЕТЫ": the session browser of the post.
    void btReportClick(int p);
    // The session and diagnostics reports of a session row, previewed.
    void sessionReport(int p, const ld::PostRow& row);
    // The report shown last.
    const ReportDocument& lastReport() const { return m_lastReport; }
    // The dialogs while they are open (null otherwise).
    class TFormConn_Par* connDialog() const { return m_connDialog; }
    class TFormSession* sessionDialog() const { return m_sessionDialog; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void FormCreate();
    void buildPost(int p, QWidget* parent);
    void wirePost(int p);
    void eNormaChange(int p);
    void eNormaReturn(int p);
    void showPlateWarning(int p, const QString& text);
    void askImport(int p, ld::ImportKind kind, const QString& text);

    void setState(int p, ld::PostShown what);
    void setLamp(QLabel* lamp, const QColor& bg);
    void setMessage(int p, const QString& text);
    void setPanel(int panel, const QString& text);

    Options m_opt;
    QString m_baseDir, m_iniFile, m_dbFile, m_iniDir, m_dbDir;
    std::array<PostController*, 2> m_ctl{};   // children of the window
    std::array<PostUi, 2> m_ui;
    std::array<QLabel*, 4> m_panels{};
    QStatusBar* statBar = nullptr;
    bool m_startedUp = false;
    bool m_closing = false;
    // The INI file holds a value the link cannot run with: it is not written
    // over until the link dialog stores values that pass.
    bool m_iniUnreadable = false;
    int m_lastClientHeight = 0;
    QString m_reportTitle1, m_reportTitle2;
    ReportDocument m_lastReport;
    class TFormConn_Par* m_connDialog = nullptr;
    class TFormSession* m_sessionDialog = nullptr;
};

} // namespace ld
