#include "Platform/Runtime/AsyncGate.h"

namespace tavrix::platform {

void AsyncGate::Hold::leave()
{
    if (!m_held)
        return;
    m_held = false;
    m_gate.release();
}

bool AsyncGate::tryTake(Hold &hold)
{
    if (m_busy)
        return false;
    m_busy = true;
    hold.m_held = true;
    return true;
}

void AsyncGate::release()
{
    if (m_queue.empty()) {
        m_busy = false;
        return;
    }
    const Waiter next = m_queue.front();
    m_queue.pop_front();
    next.hold->m_held = true;
    next.handle.resume();
}

} // namespace tavrix::platform
