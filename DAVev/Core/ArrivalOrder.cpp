#include "DAVev/Core/ArrivalOrder.h"

namespace tavrix {

void ArrivalOrder::fulfil(Ticket ticket, std::function<void()> action)
{
    m_arrived.insert_or_assign(ticket, std::move(action));
    while (!m_arrived.empty() && m_arrived.begin()->first == m_due) {
        auto arrived = m_arrived.extract(m_arrived.begin());
        ++m_due;
        if (arrived.mapped())
            arrived.mapped()();
    }
}

} // namespace tavrix
