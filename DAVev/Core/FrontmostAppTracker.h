#pragma once

#include "Platform/Application/ActiveApplicationWatcher.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace tavrix {

// Remembers the last application other than this one that came to the front: the target of
// focus return and window placement. Main thread only.
class FrontmostAppTracker : public QObject {
    Q_OBJECT
public:
    // `ownPid` is this process; applications with another process id are "other".
    explicit FrontmostAppTracker(qint64 ownPid, QObject *parent = nullptr);

    static FrontmostAppTracker &shared();

    // Records the current frontmost application and, the first time, starts following the
    // watcher's activations. Calling it again only records the current one again.
    void start(platform::ActiveApplicationWatcher &watcher);

    const std::optional<platform::ActiveApplication> &lastApp() const { return m_lastApp; }

private:
    void remember(const platform::ActiveApplication &application);

    qint64 m_ownPid;
    QPointer<platform::ActiveApplicationWatcher> m_watcher;
    std::optional<platform::ActiveApplication> m_lastApp;
};

} // namespace tavrix
