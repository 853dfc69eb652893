#pragma once
// State-flag window: lists the controller's state flags behind one state
// button, with the texts of the flag-locator file.
//
// Two layouts of the window exist (SitPrzOptions):
//  - labels c1..c26 under the title Label71, one button (group letter A, B, C,
//    X or Z, or a button number) per window;
//  - a read-only memo Memo1 listing the flags of a range of buttons.
#include "flagdesc.h"

#include <QDialog>
#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class QLabel;
class QPlainTextEdit;

struct SitPrzOptions {
    enum class Layout {
        Labels,   // labels c1..c26 under the button's name; the height follows the count
        Memo      // a read-only memo listing the flags of buttons firstButton..lastButton
    };
    Layout layout = Layout::Labels;
    QString caption;            // window caption (empty: none; the caller may set one)
    QString normText;           // the line shown when no flag is listed
    QChar groupLetter;          // Labels: group letter of the clicked button
    int firstButton = 1;        // Memo: the buttons listed
    int lastButton = 1;
    QSize size;                 // Memo: initial size (Labels: width 520)
};

class TFormSitPrz : public QDialog {
    Q_OBJECT
public:
    // The nine status words; the files are the distribution and flag-locator
    // files in use (empty: none).
    TFormSitPrz(const SitPrzOptions& options, const std::array<uint32_t, 9>& status,
                const QString& distributionFile, const QString& flagLocatorFile,
                QWidget* parent = nullptr);

    SitPrzOptions::Layout layout() const { return m_options.layout; }
    // Labels layout: a button without group letter (buttons 6..10) names its
    // section directly.
    void setButtonNumber(int n) { m_buttonNumber = n; }
    int listedCount() const { return m_listed; }
    // The texts listed (labels c1.. in use, or memo lines).
    QStringList listedTexts() const;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormCreate();
    void FormShow();
    void fillMemo();

    SitPrzOptions m_options;
    std::array<uint32_t, 9> m_status{};
    QChar m_group;
    QString m_distFile;
    QString m_locFile;
    int m_listed = 0;
    int m_buttonNumber = 0;
    bool m_filled = false;
    QLabel* m_title = nullptr;
    std::array<QLabel*, 26> m_labels{};
    QPlainTextEdit* m_memo = nullptr;
};
