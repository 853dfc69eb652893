#pragma once
// Requisites dialog: the two header texts printed at the top of the reports
// (the object's name and the organisation's name).
//
// Service program: the texts live in the 212-byte binary record
// "REPORT/firmdata.ini" below the program folder (FirmData). Loading-post
// workstation: the caller hands the two texts in and takes them back.
#include <QDialog>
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

class TFormFirm : public QDialog {
    Q_OBJECT
public:
    // Service program build: edits REPORT/firmdata.ini below programDir.
    explicit TFormFirm(const QString& programDir, QWidget* parent = nullptr);
    // Loading-post workstation build: no file; set the texts before exec() and
    // read them after it returned QDialog::Accepted.
    struct LoadDeskBuild {};
    TFormFirm(LoadDeskBuild, QWidget* parent = nullptr);

    bool isLoadDeskBuild() const { return m_loadDesk; }
    // Loading-post workstation: the two 50-byte fields, each cut to 49 characters.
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

    bool m_loadDesk = false;
    QString m_path;
    FirmData m_data;
    QString m_field1, m_field2;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};
