#pragma once
// About box: the program's name and lines under it, the maker's product line,
// optionally the maker's web and mail addresses as links, the version and the
// year. What a program shows is given by its AboutOptions.
#include <QDialog>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;

struct AboutOptions {
    QString title;          // the program's name in large letters (Label1)
    QStringList lines;      // the lines under it
    QString version;        // beside "Версия" (Lab_Vers)
    QString year;           // beside the city (Lab_Year); may be empty
    bool links = false;     // the maker's web and mail addresses as links (Label7, Label8)
    QRect geometry;         // place and size when shown; null: the layout's own
};

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(const AboutOptions& options, QWidget* parent = nullptr);

    // Maker's data of this build.
    static QString webAddress();
    static QString mailAddress();
    static QString city();

    // How this box opens its links; default: QDesktopServices::openUrl.
    using UrlOpener = std::function<bool(const QUrl&)>;
    void setUrlOpener(UrlOpener opener) { m_opener = std::move(opener); }

public slots:
    void Label7Click();
    void Label8Click();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    AboutOptions m_options;
    UrlOpener m_opener;
    QLabel* Lab_Vers = nullptr;
    QLabel* Lab_Year = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QPushButton* BitBtn1 = nullptr;
};
