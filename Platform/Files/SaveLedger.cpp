#include "Platform/Files/SaveLedger.h"

#include "Platform/Files/SaveState.h"
#include "Platform/Runtime/Scheduler.h"

#include <algorithm>
#include <cmath>

namespace tavrix::platform {

SaveLedger::SaveLedger(Scheduler &scheduler, const QString &notePath, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_note(notePath)
{
}

SaveLedger::~SaveLedger()
{
    for (Watched &watched : m_watched)
        watched.retry.cancel();
}

void SaveLedger::watch(SaveState &state)
{
    m_watched.push_back({&state, {}, 0});
    connect(&state, &SaveState::failed, this, [this, &state] {
        if (Watched *watched = find(&state))
            scheduleRetry(*watched);
    });
    connect(&state, &SaveState::recovered, this, [this, &state] {
        if (Watched *watched = find(&state)) {
            watched->retry.cancel();
            watched->tries = 0;
        }
    });
    if (state.failing())
        scheduleRetry(m_watched.back());
}

SaveLedger::Watched *SaveLedger::find(SaveState *state)
{
    const auto found = std::find_if(m_watched.begin(), m_watched.end(), [state](const Watched &w) { return w.state == state; });
    return found == m_watched.end() ? nullptr : &*found;
}

void SaveLedger::scheduleRetry(Watched &watched)
{
    if (watched.tries >= maxRetries)
        return;
    const double delay = std::min(longestRetryDelay, firstRetryDelay * std::pow(2.0, watched.tries));
    watched.retry.cancel();
    watched.retry = m_scheduler.after(delay, [this, state = watched.state] {
        Watched *current = find(state);
        if (!state || !current || !state->failing())
            return;
        ++current->tries;
        state->writeAgain();
        // A write still under way counts as failing: the next try finds out.
        if ((current = find(state)) && state->failing())
            scheduleRetry(*current);
    });
}

QStringList SaveLedger::unsavedLastTime() const
{
    return m_note.leftLastTime().split(u'\n', Qt::SkipEmptyParts);
}

QList<SaveLedger::Unsaved> SaveLedger::finish(QString *noteError)
{
    QList<Unsaved> unsaved;
    for (Watched &watched : m_watched) {
        watched.retry.cancel();
        if (!watched.state)
            continue;
        watched.state->finish();
        if (watched.state->failing())
            unsaved << Unsaved{watched.state->name(), watched.state->reason()};
    }
    QStringList names;
    for (const Unsaved &store : unsaved)
        names << store.name;
    const std::optional<QString> error = m_note.write(names.join(u'\n'));
    if (error && noteError && !unsaved.isEmpty())
        *noteError = *error;
    return unsaved;
}

} // namespace tavrix::platform
