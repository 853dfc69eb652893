#pragma once
// Connection dialog ("Установка связи с устройством") and link-parameter
// dialog ("Параметры связи с устройством").
//
// "Связаться" opens the COM port of the settings record and hands it, with the
// settings, to the Modbus master. The port stays open until the next
// "Связаться" or the end of the program; the caller owns the handle.
#include "comport.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class modbusbox;

namespace svc {

class ConnectSettings;

class TFormConnect : public QDialog {
    Q_OBJECT
public:
    // settings: the link settings record; link: the master that takes the port;
    // portHandle: the program's open port (closed and replaced by "Связаться");
    // statusPanel0: writes status panel 0 of the main window.
    TFormConnect(ConnectSettings& settings, modbusbox* link, ComHandle& portHandle,
                 std::function<void(const QString&)> statusPanel0, QWidget* parent = nullptr);

    bool ConnectOk() const { return m_connectOk; }

    // Status panel 0 text for the settings: " COM%d,   %d бит/с".
    static QString portText(const ConnectSettings& s);

public slots:
    void BitBtn1Click();   // "Связаться"
    void BitBtn2Click();   // "Выход"
    void BitBtn3Click();   // "Изменить параметры связи"

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    ConnectSettings& m_settings;
    modbusbox* m_link;
    ComHandle& m_port;
    std::function<void(const QString&)> m_panel0;
    bool m_connectOk = false;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
};

class TFormConn_Par : public QDialog {
    Q_OBJECT
public:
    TFormConn_Par(ConnectSettings& settings, QWidget* parent = nullptr);

public slots:
    void BitBtn1Click();   // "Принять"
    void BitBtn2Click();   // "Отменить"

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    ConnectSettings& m_settings;
    QComboBox* ComboBox1 = nullptr;   // port
    QComboBox* ComboBox2 = nullptr;   // baud
    QComboBox* ComboBox3 = nullptr;   // attempts
    QLineEdit* Edit1 = nullptr;       // reply time-out, s
    QLineEdit* Edit2 = nullptr;       // next-byte time-out, ms
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

} // namespace svc
