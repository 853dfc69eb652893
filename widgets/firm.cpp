/*
 * Edits the two report header lines, the object name and the organisation name, in one of two
 * modes chosen by whether programDir is empty. With no directory the dialog only holds two
 * strings: setFields cuts them to fieldLength, showEvent puts them in the edits, and Accept reads
 * them back. With a directory it loads a fixed-size FirmData block from REPORT/firmdata.ini. That
 * block holds two kFieldSize-byte CP1251 fields, and Accept rewrites all of it. If the write
 * fails, a message appears and the dialog stays open.
 */
#include "firm.h"

#include "cp1251.h"
#include "question.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The object name occupies the first kFieldSize bytes and the organisation name the next
// kFieldSize.
QString FirmData::objectName() const { return readCp1251Field(bytes.data(), kFieldSize); }
QString FirmData::organisationName() const { return readCp1251Field(bytes.data() + kFieldSize, kFieldSize); }
void FirmData::setObjectName(const QString& s) { writeCp1251Field(bytes.data(), kFieldSize, s, true); }
void FirmData::setOrganisationName(const QString& s)
{
    writeCp1251Field(bytes.data() + kFieldSize, kFieldSize, s, true);
}

bool FirmData::load(const QString& path)
{
    // The block is zeroed first, so a missing or short file leaves the rest of it zero.
    bytes.fill(0);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // At most kSize bytes are read; a shorter file fills only its own length.
    const QByteArray b = f.read(kSize);
    std::copy(b.begin(), b.end(), bytes.begin());
    return true;
}

bool FirmData::save(const QString& path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 n = f.write(reinterpret_cast<const char*>(bytes.data()), kSize);
    f.close();
    // Save succeeds only if all kSize bytes were written and no error remained after close, which
    // flushes the data.
    return n == kSize && f.error() == QFileDevice::NoError;
}

QString FirmData::pathIn(const QString& programDir)
{
    return QDir(programDir).filePath(QStringLiteral("REPORT/firmdata.ini"));
}

TFormFirm::TFormFirm(const FirmOptions& options, QWidget* parent)
    : QDialog(parent), m_options(options), m_fields(options.programDir.isEmpty())
{
    buildUi(m_options.organisationCaption);
    if (!m_fields) {
        m_path = FirmData::pathIn(m_options.programDir);
        FormCreate();
    }
}

void TFormFirm::buildUi(const QString& secondCaption)
{
    setObjectName("FormFirm");
    setWindowTitle(QStringLiteral("Заголовок (реквизиты организации)  в отчетах    "));
    auto label = [this](const QString& name, const QString& text, int x, int y, int w) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(x, y, w, 18);
        return l;
    };
    label("Label1", QStringLiteral("Наименование объекта"), 16, 10, 300);
    label("Label3", QStringLiteral("( до 50 символов )"), 320, 10, 200);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setMaxLength(105);
    Edit1->setGeometry(16, 30, 766, 24);
    label("Label2", secondCaption, 16, 62, 300);
    label("Label4", QStringLiteral("( до 50 символов )"), 320, 62, 200);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName("Edit2");
    Edit2->setMaxLength(105);
    Edit2->setGeometry(16, 82, 766, 24);
    BitBtn1 = new QPushButton(QStringLiteral("Принять"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(250, 124, 120, 28);
    BitBtn2 = new QPushButton(QStringLiteral("Отменить"), this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setGeometry(430, 124, 120, 28);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormFirm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormFirm::BitBtn2Click);
}

void TFormFirm::FormCreate()
{
    m_data.load(m_path);   // a missing file leaves the copy all zero
}

void TFormFirm::setFields(const QString& objectName, const QString& organisationName)
{
    // The fields are cut here; for example, with fieldLength 50 a 60-character name keeps its
    // first 50 characters.
    m_field1 = objectName.left(m_options.fieldLength);
    m_field2 = organisationName.left(m_options.fieldLength);
}

void TFormFirm::showEvent(QShowEvent* e)
{
    setFixedSize(m_options.size);
    if (m_fields) {
        Edit1->setText(m_field1);
        Edit2->setText(m_field2);
    } else {
        Edit1->setText(m_data.objectName());
        Edit2->setText(m_data.organisationName());
    }
    QDialog::showEvent(e);
}

void TFormFirm::BitBtn1Click()
{
    if (m_fields) {
        m_field1 = Edit1->text().left(m_options.fieldLength);
        // An empty second edit stores a null string rather than an empty one.
        m_field2 = Edit2->text().isEmpty() ? QString() : Edit2->text().left(m_options.fieldLength);
        accept();
        return;
    }
    // The block is cleared before the fields are set, so an empty edit leaves its field all zero
    // in the file.
    m_data.clear();
    if (!Edit1->text().isEmpty())
        m_data.setObjectName(Edit1->text());
    if (!Edit2->text().isEmpty())
        m_data.setOrganisationName(Edit2->text());
    // On a failed write the dialog stays open, so the user can retry or cancel.
    if (!m_data.save(m_path)) {
        AskMsg(6, QStringLiteral("Сбой при записи"), QStringLiteral("данных в фай"));
        return;
    }
    accept();
}

void TFormFirm::BitBtn2Click()
{
    reject();
}
