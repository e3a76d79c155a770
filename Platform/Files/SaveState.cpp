#include "Platform/Files/SaveState.h"

#include <utility>

namespace tavrix::platform {

SaveState::SaveState(QString name, QObject *parent) : QObject(parent), m_name(std::move(name)) {}

void SaveState::setWriter(std::function<void()> writeAgain, std::function<void()> finish)
{
    m_writeAgain = std::move(writeAgain);
    m_finish = std::move(finish);
}

void SaveState::record(const std::optional<QString> &error)
{
    const bool wasFailing = failing();
    m_reason = error;
    if (error && !wasFailing)
        emit failed(*error);
    else if (!error && wasFailing)
        emit recovered(QString());
}

void SaveState::recordKept(const QString &place)
{
    if (std::exchange(m_reason, std::nullopt))
        emit recovered(place);
}

void SaveState::writeAgain()
{
    if (m_writeAgain)
        m_writeAgain();
}

void SaveState::finish()
{
    if (m_finish)
        m_finish();
    else if (failing())
        writeAgain();
}

} // namespace tavrix::platform
