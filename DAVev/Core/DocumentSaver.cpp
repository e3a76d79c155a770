#include "DAVev/Core/DocumentSaver.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Core/SafeStore.h"
#include "Platform/Runtime/Scheduler.h"

#include <QFileInfo>

namespace tavrix {

DocumentSaver::DocumentSaver(QString path, platform::Scheduler &scheduler, std::function<void()> announce)
    : m_path(std::move(path)), m_scheduler(scheduler), m_announce(std::move(announce))
{
}

std::optional<QString> DocumentSaver::write(const QByteArray &bytes)
{
    const QString name = QFileInfo(m_path).fileName();
    try {
        SafeStore::write(bytes, m_path);
    } catch (const SafeStore::WriteError &error) {
        Log::error(QStringLiteral("store"), name + QStringLiteral(" could not be saved: ") + error.message()
                                                + QStringLiteral(" \u2014 kept in memory, written again at the next change and at quit"));
        if (!m_failing.exchange(true))
            m_scheduler.post(m_announce);
        return error.message();
    }
    if (m_failing.exchange(false))
        Log::event(QStringLiteral("store"), name + QStringLiteral(" saved again"));
    return std::nullopt;
}

} // namespace tavrix
