#include "ptypair.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

PtyPair::~PtyPair() { close(); }

bool PtyPair::open(const QString& linkPath)
{
    close();
    int master = -1, slave = -1;
    char name[256] = {0};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return false;
    termios t {};
    if (::tcgetattr(slave, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
    }
    if (::tcgetattr(master, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(master, TCSANOW, &t);
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    m_master = master;
    m_slaveKeep = slave;
    m_slavePath = QString::fromLocal8Bit(name);
    if (!linkPath.isEmpty()) {
        // Only a link (an earlier run's) is replaced; any other file stays.
        const QFileInfo existing(linkPath);
        if (existing.isSymLink())
            QFile::remove(linkPath);
        if (::symlink(name, QFile::encodeName(linkPath).constData()) != 0) {
            close();
            return false;
        }
        m_link = linkPath;
    }
    return true;
}

void PtyPair::close()
{
    if (!m_link.isEmpty()) {
        if (QFileInfo(m_link).isSymLink())
            QFile::remove(m_link);
        m_link.clear();
    }
    if (m_master >= 0)
        ::close(m_master);
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
    m_master = m_slaveKeep = -1;
    m_slavePath.clear();
}

} // namespace sim
