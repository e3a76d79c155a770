#include "Platform/Runtime/CancellationToken.h"

namespace tavrix::platform {

void CancellationToken::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    auto callbacks = std::move(m_callbacks);
    m_callbacks.clear();
    for (auto &[id, fn] : callbacks)
        fn();
}

int CancellationToken::onCancel(Callback fn)
{
    if (m_cancelled) {
        fn();
        return -1;
    }
    m_callbacks.emplace(++m_nextId, std::move(fn));
    return m_nextId;
}

} // namespace tavrix::platform
