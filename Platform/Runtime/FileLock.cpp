#include "Platform/Runtime/FileLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tavrix::platform {

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileLock::Outcome FileLock::take()
{
    if (m_fd >= 0)
        return Outcome::taken;
    const QByteArray path = QFile::encodeName(m_path);
    m_fd = m_target == Target::folder ? ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW)
                                      : ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    const int error = m_fd < 0 ? errno : ::flock(m_fd, LOCK_EX | LOCK_NB) != 0 ? errno : 0;
    if (error == 0)
        return Outcome::taken;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (error == EWOULDBLOCK)
        return Outcome::heldElsewhere;
    m_error = QString::fromLocal8Bit(std::strerror(error));
    return Outcome::failed;
}

} // namespace tavrix::platform
