/*
 * Two modal dialogs edit one ConnectSettings record in place. TFormConnect takes a slave address
 * from 1 to 247, closes any port already open and opens a new one through OpenLinkPort, which
 * hands the handle and the settings to the modbus master. Its third button opens TFormConn_Par,
 * which edits port, baud rate, time-outs and attempts. Each constructor builds its widgets and
 * calls FormShow at once, so the lists are filled before exec. TFormConn_Par loads and stores
 * fields only while linkMode is 1, and TFormConnect sets that mode on show and after the parameter
 * dialog. ConnectOk turns true only on a successful connect.
 */
#include "connect.h"

#include "console.h"
#include "modbusbox.h"
#include "question.h"
#include "settingsrec.h"
#include "suplfunc.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QThread>

namespace svc {

namespace {
void showInputError(const QString& a, const QString& b)
{
    // Every input error of both dialogs goes through here with message kind 2.
    AskMsg(2, a, b);
}

// Passes digits, Backspace, '%' and '\'' only.
class IntKeyValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Every character of the whole text is checked, so pasted text is filtered as well as typed
    // keys. Non-ASCII digits are refused by the code-point test. An empty text is Acceptable, so
    // an empty edit is left for BitBtn1Click to report. '%' and '\'' pass, so toInt can still fail
    // later.
    State validate(QString& s, int&) const override
    {
        for (QChar c : s)
            if (!(c.isDigit() && c.unicode() < 128) && c != '%' && c != '\'')
                return Invalid;
        return Acceptable;
    }
};
} // namespace

// ---------------------------------------------------------------------------
// TFormConnect

TFormConnect::TFormConnect(ConnectSettings& settings, modbusbox* link, ComHandle& portHandle,
                           std::function<void(const QString&)> statusPanel0, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_link(link), m_port(portHandle), m_panel0(std::move(statusPanel0))
{
    setObjectName("FormConnect");
    setWindowTitle(QStringLiteral("Установка связи с устройством"));
    auto* l = new QLabel(QStringLiteral("Адрес устройства"), this);
    l->setObjectName("Label1");
    l->setGeometry(16, 16, 140, 22);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setEditable(true);
    ComboBox1->setGeometry(170, 14, 130, 24);
    BitBtn1 = new QPushButton(QStringLiteral("Связаться"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(16, 52, 140, 28);
    BitBtn2 = new QPushButton(QStringLiteral("Выход"), this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setGeometry(170, 52, 130, 28);
    BitBtn3 = new QPushButton(QStringLiteral("Изменить параметры связи"), this);
    BitBtn3->setObjectName("BitBtn3");
    BitBtn3->setGeometry(16, 90, 284, 28);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormConnect::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormConnect::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormConnect::BitBtn3Click);
    BitBtn1->setDefault(true);
    FormShow();   // the list is filled at once, so the dialog can be driven before it shows
}

QString TFormConnect::portText(const ConnectSettings& s)
{
    return PortText(s);
}

void TFormConnect::FormShow()
{
    setFixedSize(322, 159);
    // Mode 1 is what makes TFormConn_Par load the stored values and write back the accepted ones.
    m_settings.setLinkMode(1);
    ComboBox1->clear();
    for (int a = 1; a <= 247; ++a)
        ComboBox1->addItem(QString::number(a));
    // The items are "1".."247" in order, so address 5 selects index 4.
    ComboBox1->setCurrentIndex(int(m_settings.slaveAddress()) - 1);
    BitBtn1->setFocus();
}

void TFormConnect::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Focus is set again once the dialog is visible, because showing it can move focus elsewhere.
    BitBtn1->setFocus();
}

void TFormConnect::BitBtn3Click()
{
    // The dialog writes m_settings itself and only when it is accepted, so the exec result is not
    // needed here. Panel 0 is refreshed either way.
    TFormConn_Par par(m_settings, this);
    par.exec();
    m_settings.setLinkMode(1);
    if (m_panel0)
        m_panel0(portText(m_settings));
}

void TFormConnect::BitBtn2Click()
{
    reject();
}

void TFormConnect::BitBtn1Click()
{
    // The combo is editable, so the text may be anything typed rather than one of the listed
    // items.
    const QString text = ComboBox1->currentText().trimmed();
    if (text.isEmpty()) {
        showInputError(QStringLiteral("Введены не все параметры"), QString());
        return;
    }
    bool ok = false;
    const int address = text.toInt(&ok);
    // The master's handle is cleared before the port closes, so it never holds a closed handle.
    // The 100 ms pause separates the close from the reopen below.
    if (m_port) {
        if (m_link)
            m_link->handle = nullptr;
        CloseComPort(m_port);
        m_port = nullptr;
        QThread::msleep(100);
    }
    // A non-number such as "12a" fails toInt and gets the same range message as 0 or 248.
    if (!ok || address < 1 || address > 247) {
        showInputError(QStringLiteral("Адрес вне допустимого диапазона"), QStringLiteral("(1...247)"));
        return;
    }
    // The address is stored before the port opens, because OpenLinkPort copies it from the
    // settings into the master.
    m_settings.setSlaveAddress(uint8_t(address));
    if (!OpenLinkPort(m_settings, m_link, m_port)) {
        // "СОМ" in Cyrillic letters, as the program has always shown it.
        AskMsg(1, QString("Коммуникационный порт СОМ%1 недоступен").arg(m_settings.portNumber()), QString());
        return;
    }
    // This is the only place the flag is set, so a rejected or failed dialog reports false.
    m_connectOk = true;
    accept();
}

// ---------------------------------------------------------------------------
// TFormConn_Par

TFormConn_Par::TFormConn_Par(ConnectSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName("FormConn_Par");
    setWindowTitle(QStringLiteral("Параметры связи с устройством "));
    auto label = [this](const char* name, const QString& text, int x, int y, int w) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(x, y, w, 20);
    };
    label("Label1", QStringLiteral("Коммуникационный порт"), 16, 12, 260);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    // Item i is COM(i+1); BitBtn1Click stores currentIndex + 1 as the port number.
    for (int p = 1; p <= 8; ++p)
        ComboBox1->addItem(QString("COM%1").arg(p));
    ComboBox1->setGeometry(16, 34, 130, 24);
    label("Label2", QStringLiteral("Скорость обмена, бит/с"), 16, 66, 260);
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName("ComboBox2");
    ComboBox2->setGeometry(16, 88, 130, 24);
    label("Label3", QStringLiteral("Время ожидания первого"), 300, 12, 280);
    label("Label4", QStringLiteral("байта ответа (1...120)"), 300, 30, 200);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    // Three characters fit the maximum of 120 s and four fit 5000 ms. The range is checked on
    // accept.
    Edit1->setMaxLength(3);
    Edit1->setValidator(new IntKeyValidator(Edit1));
    Edit1->setGeometry(510, 30, 70, 24);
    label("Label5", QStringLiteral("Время ожидания следующих"), 300, 60, 280);
    label("Label6", QStringLiteral("байтов ответа (55...5000)"), 300, 78, 200);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName("Edit2");
    Edit2->setMaxLength(4);
    Edit2->setValidator(new IntKeyValidator(Edit2));
    Edit2->setGeometry(510, 78, 70, 24);
    label("Label7", QStringLiteral("Количество попыток"), 300, 108, 200);
    ComboBox3 = new QComboBox(this);
    ComboBox3->setObjectName("ComboBox3");
    // Items carry a leading space, but only the index is used: index + 1 gives 1 to 5 attempts.
    for (int a = 1; a <= 5; ++a)
        ComboBox3->addItem(QString(" %1").arg(a));
    ComboBox3->setGeometry(510, 106, 70, 24);
    BitBtn1 = new QPushButton(QStringLiteral("Принять"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton(QStringLiteral("Отменить"), this);
    BitBtn2->setObjectName("BitBtn2");
    connect(BitBtn1, &QPushButton::clicked, this, &TFormConn_Par::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormConn_Par::BitBtn2Click);
    // The buttons get their position, and the dialog its size, only in FormShow, which depends on
    // the link type.
    FormShow();
}

void TFormConn_Par::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    ComboBox1->setFocus();
}

void TFormConn_Par::FormShow()
{
    const int type = m_settings.linkType();
    // Outside mode 1 the port, time-out and attempts widgets keep their defaults, and BitBtn1Click
    // will not store them.
    if (m_settings.linkMode() == 1) {
        ComboBox1->setCurrentIndex(int(m_settings.portNumber()) - 1);
        Edit1->setText(QString::number(m_settings.replyTimeoutS()));
        Edit2->setText(QString::number(m_settings.byteTimeoutMs()));
        ComboBox3->setCurrentIndex(int(m_settings.attempts()) - 1);
    }
    ComboBox2->clear();
    if (type == 2) {
        // An adapter link offers only these three rates. A stored rate not in the list, such as
        // 19200, leaves sel at -1 with nothing selected, and "Принять" then reports missing
        // parameters.
        const int rates[3] = {2400, 4800, 9600};
        int sel = -1;
        for (int i = 0; i < 3; ++i) {
            ComboBox2->addItem(QString::number(rates[i]));
            if (rates[i] == m_settings.baud())
                sel = i;
        }
        ComboBox2->setCurrentIndex(sel);
    } else {
        for (int r : BaudTable)
            ComboBox2->addItem(QString::number(r));
        // For the other link types the list is all of BaudTable, and BaudAt in BitBtn1Click maps
        // the chosen index back to the rate.
        ComboBox2->setCurrentIndex(BaudIndex(m_settings.baud()));
    }
    int top = -1, height = -1;
    // The layout follows the link type: type 0 direct, 1 telephone, 2 adapter. For example, type 1
    // places the buttons at y 300 in a 369-pixel-high dialog. Other values lay out like type 0 but
    // keep the constructor's title.
    switch (type) {
    case 0:
        setWindowTitle(QStringLiteral("Параметры связи с устройством (непосредственная связь)"));
        top = 146, height = 216;
        break;
    case 1:
        setWindowTitle(QStringLiteral("Параметры связи с устройством (связь по телефону)"));
        top = 300, height = 369;
        break;
    case 2:
        setWindowTitle(QStringLiteral("Параметры связи с устройством (через адаптер связи)"));
        top = 398, height = 468;
        break;
    default:
        top = 146, height = 216;
        break;
    }
    BitBtn1->setGeometry(150, top, 120, 28);
    BitBtn2->setGeometry(330, top, 120, 28);
    setFixedSize(598, height);
}

void TFormConn_Par::BitBtn1Click()
{
    // A combo at -1 can only be the baud list when the stored rate was not found. Empty edits get
    // through the validator and are caught here.
    if (ComboBox1->currentIndex() < 0 || ComboBox2->currentIndex() < 0 || ComboBox3->currentIndex() < 0
        || Edit1->text().isEmpty() || Edit2->text().isEmpty()) {
        showInputError(QStringLiteral("Введены не все параметры"), QString());
        return;
    }
    bool ok1 = false, ok2 = false;
    const int reply = Edit1->text().toInt(&ok1);
    const int next = Edit2->text().toInt(&ok2);
    if (!ok1 || !ok2) {
        // Only '%' or '\'' can make an edit no integer.
        AskMsg(1, QString("'%1' - недопустимое целое значение").arg(!ok1 ? Edit1->text() : Edit2->text()),
               QString());
        return;
    }
    if (reply < 1 || reply > 120) {
        showInputError(QStringLiteral("Время ожидания первого байта ответа"),
                       QStringLiteral("Параметр вне допустимого диапазона"));
        return;
    }
    if (next < 55 || next > 5000) {
        showInputError(QStringLiteral("Время ожидания следующих байтов ответа"),
                       QStringLiteral("Параметр вне допустимого диапазона"));
        return;
    }
    int baud;
    // This table must match the one in FormShow item for item, since only the index is mapped
    // back. The index is at least 0, as checked above.
    if (m_settings.linkType() == 2) {
        const int rates[3] = {2400, 4800, 9600};
        baud = rates[ComboBox2->currentIndex()];
    } else {
        baud = BaudAt(ComboBox2->currentIndex());
    }
    // Outside mode 1 the dialog accepts without changing the settings.
    if (m_settings.linkMode() == 1) {
        m_settings.setPortNumber(uint8_t(ComboBox1->currentIndex() + 1));
        m_settings.setBaud(baud);
        m_settings.setAttempts(uint8_t(ComboBox3->currentIndex() + 1));
        m_settings.setReplyTimeoutS(reply);
        m_settings.setByteTimeoutMs(next);
    }
    accept();
}

void TFormConn_Par::BitBtn2Click()
{
    reject();
}

} // namespace svc
