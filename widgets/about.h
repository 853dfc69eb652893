#pragma once
// About box of the two Modbus programs.
#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    enum class Build { Service, LoadDesk };
    // Service program: version and year as the main window holds them (year 0: none shown).
    TFormAbout(const QString& version, int year, QWidget* parent = nullptr);
    // Loading-post workstation: fixed texts.
    explicit TFormAbout(Build loadDeskBuild, QWidget* parent = nullptr);

    // Maker's data of this build.
    static QString webAddress();
    static QString mailAddress();

    // How links are opened (tests replace it); default: QDesktopServices::openUrl.
    static std::function<bool(const QUrl&)>& urlOpener();

public slots:
    void Label7Click();
    void Label8Click();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildCommon(const QString& title, const QStringList& lines);
    Build m_build;
    QString m_version;
    int m_year = 0;
    QLabel* Lab_Vers = nullptr;
    QLabel* Lab_Year = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QPushButton* BitBtn1 = nullptr;
};
