#include "DAVev/Core/PendingBlobs.h"

namespace tavrix {

std::optional<QString> PendingBlobs::writeOrKeep(const BlobFolder &folder, const QString &name, const QByteArray &bytes)
{
    std::optional<QString> error = folder.write(name, bytes);
    if (error) {
        const std::lock_guard hold(m_lock);
        m_waiting.insert(name, bytes);
    }
    return error;
}

std::optional<QByteArray> PendingBlobs::read(const BlobFolder &folder, const QString &name) const
{
    {
        const std::lock_guard hold(m_lock);
        const auto found = m_waiting.constFind(name);
        if (found != m_waiting.constEnd())
            return *found;
    }
    return folder.read(name);
}

void PendingBlobs::drop(const QString &name)
{
    const std::lock_guard hold(m_lock);
    m_waiting.remove(name);
}

std::optional<QString> PendingBlobs::writeInto(const BlobFolder &folder)
{
    QHash<QString, QByteArray> waiting;
    {
        const std::lock_guard hold(m_lock);
        waiting = m_waiting;
    }
    std::optional<QString> firstError;
    for (auto blob = waiting.constBegin(); blob != waiting.constEnd(); ++blob) {
        if (const std::optional<QString> error = folder.write(blob.key(), blob.value())) {
            firstError = firstError.value_or(*error);
            continue;
        }
        // A blob dropped meanwhile has its removal queued after this write.
        const std::lock_guard hold(m_lock);
        m_waiting.remove(blob.key());
    }
    return firstError;
}

} // namespace tavrix
