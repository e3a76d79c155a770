#include "tests/Support/FakeTranslator.h"

namespace tavrix::test {

FakeTranslator::~FakeTranslator()
{
    while (!m_held.isEmpty())
        release(m_held.front()->index, std::nullopt);
}

QCoro::Task<std::optional<platform::TranslationOutcome>>
FakeTranslator::translate(QString text, QString sourceId, QString targetId, platform::CancellationToken &cancel)
{
    const int index = int(calls.size());
    calls << Call{text, sourceId, targetId, cancel.isCancelled()};
    cancel.onCancel([this, index] { calls[index].cancelled = true; });
    if (!hold) {
        if (cancel.isCancelled())
            co_return std::nullopt;
        co_return answer;
    }
    auto slot = std::make_shared<Slot>();
    slot->index = index;
    m_held << slot;
    // A named awaiter: GCC 12 mishandles the lifetime of temporaries inside a co_await expression.
    Held held{slot};
    co_return co_await held;
}

int FakeTranslator::heldCount() const
{
    return int(m_held.size());
}

void FakeTranslator::release(int index, std::optional<platform::TranslationOutcome> outcome)
{
    for (qsizetype i = 0; i < m_held.size(); ++i) {
        if (m_held[i]->index != index)
            continue;
        const std::shared_ptr<Slot> slot = m_held.takeAt(i);
        slot->outcome = std::move(outcome);
        slot->handle.resume();
        return;
    }
}

} // namespace tavrix::test
