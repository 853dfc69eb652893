/*
 * Opens a pseudo-terminal pair, puts both ends into raw mode and makes the slave reachable through
 * a symbolic link. The descriptors, paths and link live in members that close() releases and
 * resets to -1 or empty. open() calls close() first, so one object can be reopened and a failed
 * open leaves nothing behind.
 */
#include "ptypair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <stdlib.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

PtyPair::~PtyPair() { close(); }

bool PtyPair::open(const QString& linkPath)
{
    // Reopening first drops the previous pair, link and folder.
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
    QString link = linkPath;
    if (link.isEmpty()) {
        // mkdtemp replaces the trailing XXXXXX in place, so the buffer must be writable. close()
        // removes this folder with rmdir, which succeeds only once the link inside is gone.
        QByteArray dir = QFile::encodeName(QDir::tempPath() + QStringLiteral("/vaxpty-XXXXXX"));
        if (!::mkdtemp(dir.data())) {
            // The descriptors are already stored in the members, so close() releases them.
            close();
            return false;
        }
        m_ownDir = QFile::decodeName(dir);
        link = m_ownDir + QStringLiteral("/port");
    }
    // Only a link (an earlier run's) is replaced; any other file stays.
    if (QFileInfo(link).isSymLink())
        QFile::remove(link);
    // symlink refuses an existing path. A file left in place because it was not a link therefore
    // makes open() fail, and close() undoes the pair.
    if (::symlink(name, QFile::encodeName(link).constData()) != 0) {
        close();
        return false;
    }
    m_link = link;
    return true;
}

void PtyPair::close()
{
    if (!m_link.isEmpty()) {
        if (QFileInfo(m_link).isSymLink())
            QFile::remove(m_link);
        m_link.clear();
    }
    if (!m_ownDir.isEmpty()) {
        QDir().rmdir(m_ownDir);
        m_ownDir.clear();
    }
    if (m_master >= 0)
        ::close(m_master);
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
    m_master = m_slaveKeep = -1;
    m_slavePath.clear();
}

} // namespace sim
