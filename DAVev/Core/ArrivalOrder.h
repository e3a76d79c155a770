#pragma once

#include <QtGlobal>

#include <functional>
#include <map>

namespace tavrix {

// Runs actions in the order their tickets were taken, whatever order they arrive in: work
// begun in one order and finished in another still takes effect in the first.
class ArrivalOrder {
public:
    using Ticket = quint64;

    Ticket take() { return m_next++; }
    // Runs `action` once every earlier ticket is fulfilled, and then the later ones waiting on
    // it. An empty action fulfils the ticket with nothing to do.
    void fulfil(Ticket ticket, std::function<void()> action);

private:
    std::map<Ticket, std::function<void()>> m_arrived;
    Ticket m_next = 0;
    Ticket m_due = 0;
};

} // namespace tavrix
