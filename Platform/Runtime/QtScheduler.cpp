#include "Platform/Runtime/QtScheduler.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tavrix::platform {

namespace {

int toMilliseconds(double seconds)
{
    return static_cast<int>(std::clamp(std::ceil(seconds * 1000.0), 0.0, 2.0e9));
}

// A cancelled timer stops at once: left running it would wake the thread at its deadline for
// nothing (a call's 30 s time-out, long after the call answered). One that is firing is not
// active and is deleted by its own callback.
std::function<void()> stopping(QTimer *timer)
{
    return [guard = QPointer(timer)] {
        if (guard && guard->isActive()) {
            guard->stop();
            guard->deleteLater();
        }
    };
}

} // namespace

QtScheduler::QtScheduler() = default;
QtScheduler::~QtScheduler() = default;

TimerHandle QtScheduler::post(Callback fn)
{
    auto cancelled = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        &m_context,
        [cancelled, fn = std::move(fn)] {
            if (!*cancelled)
                fn();
        },
        Qt::QueuedConnection);
    return TimerHandle(cancelled);
}

TimerHandle QtScheduler::after(double seconds, Callback fn)
{
    auto cancelled = std::make_shared<bool>(false);
    auto *timer = new QTimer(&m_context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, cancelled, fn = std::move(fn)] {
        timer->deleteLater();
        if (!*cancelled)
            fn();
    });
    timer->start(toMilliseconds(seconds));
    return TimerHandle(cancelled, stopping(timer));
}

TimerHandle QtScheduler::every(double seconds, Callback fn)
{
    auto cancelled = std::make_shared<bool>(false);
    auto *timer = new QTimer(&m_context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // Each tick is aimed at its own deadline, a whole number of intervals after the start, so
    // that an interval of no whole number of milliseconds (a 60 Hz frame) keeps its rate. A
    // tick that comes late skips the deadlines already past rather than catching up on them.
    struct Deadlines {
        QElapsedTimer clock;
        double intervalMs;
        qint64 ticks = 0;
    };
    auto deadlines = std::make_shared<Deadlines>();
    deadlines->clock.start();
    deadlines->intervalMs = std::max(seconds * 1000.0, 1.0);
    const auto arm = [timer, deadlines] {
        const double elapsed = double(deadlines->clock.nsecsElapsed()) / 1e6;
        deadlines->ticks = std::max(deadlines->ticks + 1, qint64(elapsed / deadlines->intervalMs) + 1);
        timer->start(toMilliseconds((double(deadlines->ticks) * deadlines->intervalMs - elapsed) / 1000.0));
    };
    QObject::connect(timer, &QTimer::timeout, timer, [timer, cancelled, arm, fn = std::move(fn)] {
        if (!*cancelled)
            fn();
        if (*cancelled)
            timer->deleteLater();
        else
            arm();
    });
    arm();
    return TimerHandle(cancelled, stopping(timer));
}

size_t QtScheduler::pendingCount() const
{
    const QList<QTimer *> timers = m_context.findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
    return static_cast<size_t>(std::count_if(timers.begin(), timers.end(), [](const QTimer *timer) { return timer->isActive(); }));
}

double QtScheduler::now() const
{
    // Finer than milliseconds: a frame's clock reading must not fall short of its deadline.
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since).count();
}

} // namespace tavrix::platform
