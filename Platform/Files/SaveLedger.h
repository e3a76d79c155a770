#pragma once

#include "Platform/Files/ReservedNote.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

namespace tavrix::platform {

class SaveState;
class Scheduler;

// Every store's save in one place. A store that fails to write is tried again, quietly, on a
// bounded schedule (after 5 s, doubling to a minute, 60 times: about 57 minutes), so that its
// data reaches the disk once there is room again; after that its next write or the quit tries.
// `finish` gets every store onto disk at quit and says what still is not; that goes into a
// note reserved at start, which the next start reads once. Main thread only.
class SaveLedger : public QObject {
    Q_OBJECT
public:
    static constexpr double firstRetryDelay = 5;
    static constexpr double longestRetryDelay = 60;
    static constexpr int maxRetries = 60;

    struct Unsaved {
        QString name;
        QString reason;
    };

    // `notePath` is where the quit's account of unsaved stores is kept for the next start.
    SaveLedger(Scheduler &scheduler, const QString &notePath, QObject *parent = nullptr);
    ~SaveLedger() override;

    void watch(SaveState &state);

    // The stores the previous process could not save when it quit, by name.
    QStringList unsavedLastTime() const;

    // Has every watched store write what it holds and wait for it; returns those that still
    // failed, and keeps their names for the next start (an error text when even that failed).
    QList<Unsaved> finish(QString *noteError = nullptr);

private:
    struct Watched {
        QPointer<SaveState> state;
        TimerHandle retry;
        int tries = 0;
    };

    void scheduleRetry(Watched &watched);
    Watched *find(SaveState *state);

    Scheduler &m_scheduler;
    ReservedNote m_note;
    std::vector<Watched> m_watched;
};

} // namespace tavrix::platform
