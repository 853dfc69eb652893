#pragma once
// Requisites dialog: the two header texts printed at the top of the reports
// (the object's name and the organisation's name).
//
// The texts live either in the 212-byte binary record "REPORT/firmdata.ini"
// below a program folder (FirmData), or with the caller, who hands the two
// texts in and takes them back (FirmOptions).
#include <QDialog>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>

class QLineEdit;
class QPushButton;

// "firmdata.ini": two zero-terminated Windows-1251 fields of 106 bytes each.
struct FirmData {
    static constexpr int kSize = 212;
    static constexpr int kFieldSize = 106;
    std::array<uint8_t, kSize> bytes{};

    QString objectName() const;
    QString organisationName() const;
    // Puts the texts into the fields (at most 105 bytes each, a zero after).
    void setObjectName(const QString& s);
    void setOrganisationName(const QString& s);
    void clear() { bytes.fill(0); }

    // Reads the first 212 bytes of the file (a shorter file fills the leading
    // part, the rest is zero); false when the file cannot be opened.
    bool load(const QString& path);
    // Writes exactly 212 bytes (created or truncated).
    bool save(const QString& path) const;
    static QString pathIn(const QString& programDir);   // programDir + "REPORT/firmdata.ini"
};

struct FirmOptions {
    // Non-empty: the dialog edits REPORT/firmdata.ini below this folder.
    // Empty: no file; the caller sets the texts with setFields() before exec()
    // and reads them after it returned QDialog::Accepted.
    QString programDir;
    int fieldLength = -1;           // no file: characters kept of each text (-1: all)
    QString organisationCaption;    // caption of the second text (Label2)
    QSize size;                     // fixed size when shown
};

class TFormFirm : public QDialog {
    Q_OBJECT
public:
    explicit TFormFirm(const FirmOptions& options, QWidget* parent = nullptr);

    bool keepsFile() const { return !m_fields; }
    // No file: the two texts, each cut to fieldLength characters.
    void setFields(const QString& objectName, const QString& organisationName);
    QString objectField() const { return m_field1; }
    QString organisationField() const { return m_field2; }

    QString filePath() const { return m_path; }
    const FirmData& data() const { return m_data; }

protected:
    void showEvent(QShowEvent* e) override;

private slots:
    void BitBtn1Click();
    void BitBtn2Click();

private:
    void buildUi(const QString& secondCaption);
    void FormCreate();

    FirmOptions m_options;
    bool m_fields = false;
    QString m_path;
    FirmData m_data;
    QString m_field1, m_field2;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};
