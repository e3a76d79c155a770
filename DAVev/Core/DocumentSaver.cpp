#include "DAVev/Core/DocumentSaver.h"

#include "DAVev/Core/SafeStore.h"
#include "Platform/Files/SaveState.h"
#include "Platform/Runtime/Scheduler.h"

namespace tavrix {

DocumentSaver::DocumentSaver(QString path, platform::Scheduler &scheduler, platform::SaveState &state)
    : m_path(std::move(path)), m_scheduler(scheduler), m_state(&state)
{
}

std::optional<QString> DocumentSaver::write(const QByteArray &bytes, const std::optional<QString> &partFailed)
{
    std::optional<QString> error;
    try {
        SafeStore::write(bytes, m_path);
    } catch (const SafeStore::WriteError &failure) {
        error = failure.message();
    }
    if (!error)
        error = partFailed;
    m_failing = error.has_value();
    std::uint64_t sequence = 0;
    {
        const std::lock_guard hold(m_lock);
        sequence = ++m_written;
        m_lastError = error;
    }
    m_scheduler.post([self = shared_from_this(), sequence, error] { self->record(sequence, error); });
    return error;
}

void DocumentSaver::settle()
{
    std::uint64_t sequence = 0;
    std::optional<QString> error;
    {
        const std::lock_guard hold(m_lock);
        sequence = m_written;
        error = m_lastError;
    }
    record(sequence, error);
}

void DocumentSaver::record(std::uint64_t sequence, const std::optional<QString> &error)
{
    if (sequence <= m_recorded || !m_state)
        return;
    m_recorded = sequence;
    m_state->record(error);
}

} // namespace tavrix
