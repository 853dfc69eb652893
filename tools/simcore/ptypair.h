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

    // Creates the pair in raw mode (8N1). The program opens a symbolic link to
    // the slave device, never the device's own name: pseudo-terminal numbers
    // are reused at once by other processes, so a program that opens its port
    // again after this pair is gone must find nothing there rather than
    // somebody else's line. The link is linkPath when given (an existing link
    // is replaced; any other existing file makes open() fail and stays
    // untouched), else "port" in a fresh folder of the pair's own; close()
    // removes the link (and that folder).
    bool open(const QString& linkPath = QString());
    void close();

    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }   // /dev/pts/N
    QString devicePath() const { return m_link; }

private:
    int m_master = -1;
    int m_slaveKeep = -1;    // kept open so the master never sees a hang-up
    QString m_slavePath;
    QString m_link;
    QString m_ownDir;        // the folder of a link the pair named itself
};

} // namespace sim
