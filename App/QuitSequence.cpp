#include "App/QuitSequence.h"

#include "DAVev/Core/Log.h"
#include "Platform/Runtime/Scheduler.h"

#include <QPointer>

#include <algorithm>
#include <memory>
#include <utility>

namespace tavrix {

namespace {

QString requestLine(QuitSequence::Reason reason)
{
    switch (reason) {
    case QuitSequence::Reason::signal:
        return QStringLiteral("quit requested by a signal");
    case QuitSequence::Reason::session:
        return QStringLiteral("quit requested by the desktop session");
    case QuitSequence::Reason::user:
        break;
    }
    return QStringLiteral("quit requested");
}

} // namespace

void QuitSequence::add(Participant participant, const QString &before)
{
    const auto place = std::find_if(m_participants.begin(), m_participants.end(),
                                    [&before](const Participant &other) { return !before.isEmpty() && other.name == before; });
    m_participants.insert(place, std::move(participant));
}

void QuitSequence::request(Reason reason)
{
    if (m_stage == Stage::asking)
        return;
    Log::event(QStringLiteral("app"), requestLine(reason));
    if (m_stage == Stage::ended) {
        m_quit();
        return;
    }
    m_stage = Stage::asking;
    ask(0, reason);
}

void QuitSequence::ask(std::size_t index, Reason reason)
{
    if (index >= m_participants.size()) {
        m_stage = Stage::ended;
        m_quit();
        return;
    }
    const Participant &participant = m_participants[index];
    // Whichever comes first, the answer or the bound, moves the sequence on; the other is ignored.
    auto answered = std::make_shared<bool>(false);
    auto bound = std::make_shared<platform::TimerHandle>();
    const QPointer self(this);
    *bound = m_scheduler.after(participant.bound, [self, answered, index, reason, name = participant.name] {
        if (!self || std::exchange(*answered, true))
            return;
        Log::error(QStringLiteral("app"), QStringLiteral("quit went on without ") + name + QStringLiteral(": no answer in time"));
        self->ask(index + 1, reason);
    });
    participant.ask(reason, [self, answered, bound, index, reason, name = participant.name](bool stay) {
        if (!self || std::exchange(*answered, true))
            return;
        bound->cancel();
        if (stay && reason == Reason::user) {
            Log::event(QStringLiteral("app"), QStringLiteral("quit cancelled by ") + name);
            self->m_stage = Stage::idle;
            return;
        }
        self->ask(index + 1, reason);
    });
}

} // namespace tavrix
