#include "DAVev/Core/FrontmostAppTracker.h"

#include <QCoreApplication>

namespace tavrix {

FrontmostAppTracker::FrontmostAppTracker(qint64 ownPid, QObject *parent) : QObject(parent), m_ownPid(ownPid) {}

FrontmostAppTracker &FrontmostAppTracker::shared()
{
    static FrontmostAppTracker tracker(QCoreApplication::applicationPid());
    return tracker;
}

void FrontmostAppTracker::start(platform::ActiveApplicationWatcher &watcher)
{
    if (const auto current = watcher.frontmost())
        remember(*current);
    if (m_watcher)
        return;
    m_watcher = &watcher;
    connect(&watcher, &platform::ActiveApplicationWatcher::activated, this, &FrontmostAppTracker::remember);
    watcher.startWatching();
}

void FrontmostAppTracker::remember(const platform::ActiveApplication &application)
{
    if (application.pid == m_ownPid)
        return;
    m_lastApp = application;
}

} // namespace tavrix
