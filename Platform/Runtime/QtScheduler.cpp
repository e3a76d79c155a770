#include "Platform/Runtime/QtScheduler.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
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
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, cancelled, fn = std::move(fn)] {
        if (*cancelled) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        fn();
    });
    timer->start(std::max(1, toMilliseconds(seconds)));
    return TimerHandle(cancelled);
}

double QtScheduler::now() const
{
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace tavrix::platform
