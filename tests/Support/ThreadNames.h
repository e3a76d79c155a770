#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace tavrix::test {

// The names of this process's threads (the kernel keeps the first 15 bytes of each).
inline QStringList threadNames()
{
    QStringList names;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

} // namespace tavrix::test
