#include "DAVev/Lifecycle/EscapeActionRouter.h"

#include <algorithm>

namespace tavrix {

void EscapeActionRouter::set(const QString &id, Action action)
{
    remove(id);
    m_entries.push_back({id, std::move(action)});
}

void EscapeActionRouter::remove(const QString &id)
{
    std::erase_if(m_entries, [&](const Entry &entry) { return entry.id == id; });
}

bool EscapeActionRouter::handle()
{
    if (m_entries.empty())
        return false;
    // A copy: the action may remove or replace its own entry.
    const Action action = m_entries.back().action;
    if (action)
        action();
    return true;
}

} // namespace tavrix
