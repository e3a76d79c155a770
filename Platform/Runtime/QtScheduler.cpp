#include "Platform/Runtime/QtScheduler.h"

#include <QElapsedTimer>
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
    return TimerHandle(cancelled);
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
    return TimerHandle(cancelled);
}

double QtScheduler::now() const
{
    // Finer than milliseconds: a frame's clock reading must not fall short of its deadline.
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since).count();
}

} // namespace tavrix::platform
