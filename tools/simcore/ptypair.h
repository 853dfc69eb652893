#pragma once
// A pseudo-terminal pair standing in for a COM port: the simulated controller
// holds the master side, the program opens slavePath() as its port.
#include <QString>

namespace sim {

class PtyPair {
public:
    PtyPair() = default;
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // Creates the pair in raw mode (8N1). When linkPath is not empty a symbolic
    // link with that name is made to the slave device (an existing link is
    // replaced; any other existing file makes open() fail and stays untouched).
    bool open(const QString& linkPath = QString());
    void close();

    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }   // /dev/pts/N
    QString devicePath() const { return m_link.isEmpty() ? m_slavePath : m_link; }

private:
    int m_master = -1;
    int m_slaveKeep = -1;    // kept open so the master never sees a hang-up
    QString m_slavePath;
    QString m_link;
};

} // namespace sim
