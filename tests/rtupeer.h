#pragma once
// What the tests' own Modbus RTU peers (controllers written apart from the
// simulators, on Qt's RTU server) have in common: the CRC of their records, a
// line of two pseudo-terminals joined back to back, and the line settings.
// Written here, apart from the program's Modbus code, so that the peers check
// the master against code of their own.
#include <QModbusDevice>
#include <QSerialPort>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <thread>

#include <poll.h>
#include <unistd.h>

namespace rtupeer {

// CRC-16/MODBUS (polynomial 0xA001 reflected, start 0xFFFF).
inline uint16_t crc16(const uint8_t* p, size_t n)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

// Copies bytes between two file descriptors (the master sides of two
// pseudo-terminals) on a thread of its own until it is destroyed.
class Bridge {
public:
    Bridge() = default;
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;
    ~Bridge()
    {
        if (m_thread.joinable()) {
            const char c = 0;
            if (::write(m_stop[1], &c, 1) < 0) { }
            m_thread.join();
        }
        for (int fd : m_stop)
            if (fd >= 0)
                ::close(fd);
    }

    // Starts copying; false when the thread's stop pipe cannot be made.
    bool start(int a, int b)
    {
        if (m_thread.joinable() || ::pipe(m_stop) != 0)
            return false;
        m_thread = std::thread([this, a, b] { run(a, b); });
        return true;
    }

private:
    void run(int a, int b)
    {
        char buf[512];
        for (;;) {
            pollfd p[3] = {{a, POLLIN, 0}, {b, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (::poll(p, 3, -1) < 0)
                continue;
            if (p[2].revents)
                return;
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & POLLIN))
                    continue;
                const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
                if (n > 0 && ::write(i == 0 ? b : a, buf, size_t(n)) < 0) { }
            }
        }
    }

    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};

// The controllers' line: 19200 baud, 8 data bits, no parity, one stop bit.
inline void setLine(QModbusDevice& device, const QString& portName)
{
    device.setConnectionParameter(QModbusDevice::SerialPortNameParameter, portName);
    device.setConnectionParameter(QModbusDevice::SerialParityParameter, QSerialPort::NoParity);
    device.setConnectionParameter(QModbusDevice::SerialBaudRateParameter, QSerialPort::Baud19200);
    device.setConnectionParameter(QModbusDevice::SerialDataBitsParameter, QSerialPort::Data8);
    device.setConnectionParameter(QModbusDevice::SerialStopBitsParameter, QSerialPort::OneStop);
}

} // namespace rtupeer
