#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace tavrix::test {

// The permission bits of a file or folder; 0 when it is missing.
inline unsigned modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

} // namespace tavrix::test
