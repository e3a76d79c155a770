#include "Platform/Updates/VersionComparator.h"

#include <QStringList>

#include <algorithm>

namespace tavrix::platform {

int VersionComparator::compare(const QString &left, const QString &right)
{
    const QStringList a = left.trimmed().split(QLatin1Char('.'));
    const QStringList b = right.trimmed().split(QLatin1Char('.'));
    const qsizetype count = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < count; ++i) {
        const qulonglong x = a.value(i).toULongLong();
        const qulonglong y = b.value(i).toULongLong();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace tavrix::platform
