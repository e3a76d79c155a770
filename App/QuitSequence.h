#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

namespace tavrix {

namespace platform {
class Scheduler;
} // namespace platform

// The one way out of the process: each participant asked in the order registered, then the
// process ends. Main thread only.
class QuitSequence : public QObject {
    Q_OBJECT
public:
    // How a quit was asked for: the user may still be talked out of it, a signal or the end of
    // the desktop session may not.
    enum class Reason { user, signal, session };
    // One part of the sequence: asked in turn, it answers through `answer`, with true to stay
    // (heard only for a user's quit), within `bound` seconds or it is passed over.
    struct Participant {
        QString name;
        double bound = 1;
        std::function<void(Reason, std::function<void(bool stay)> answer)> ask;
    };

    // `quit` ends the process without asking anything again.
    QuitSequence(platform::Scheduler &scheduler, std::function<void()> quit) : m_scheduler(scheduler), m_quit(std::move(quit)) {}

    // Asked after those registered earlier, or just before the one named `before` when there is one.
    void add(Participant participant, const QString &before = {});
    // Ignored while the participants are being asked. Once they have all answered, what had to
    // be kept is kept: a request that comes after all the same ends the process at once.
    void request(Reason reason);

private:
    void ask(std::size_t index, Reason reason);

    platform::Scheduler &m_scheduler;
    std::function<void()> m_quit;
    std::vector<Participant> m_participants;
    enum class Stage { idle, asking, ended };
    Stage m_stage = Stage::idle;
};

} // namespace tavrix
