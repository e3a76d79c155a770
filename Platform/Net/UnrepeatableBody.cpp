#include "Platform/Net/UnrepeatableBody.h"

#include <algorithm>
#include <cstring>

namespace tavrix::platform {

UnrepeatableBody::UnrepeatableBody(QByteArray bytes, QObject *parent) : QIODevice(parent), m_bytes(std::move(bytes))
{
    open(QIODevice::ReadOnly);
}

qint64 UnrepeatableBody::readData(char *data, qint64 maxSize)
{
    const qint64 count = std::min(maxSize, m_bytes.size() - pos());
    if (count <= 0)
        return count == 0 ? 0 : -1;
    std::memcpy(data, m_bytes.constData() + pos(), size_t(count));
    return count;
}

qint64 UnrepeatableBody::writeData(const char *, qint64)
{
    return -1;
}

} // namespace tavrix::platform
