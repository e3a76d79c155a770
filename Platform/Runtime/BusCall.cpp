#include "Platform/Runtime/BusCall.h"

#include "Platform/Runtime/Scheduler.h"

#include <QDBusPendingCallWatcher>

#include <coroutine>
#include <limits>
#include <memory>

namespace tavrix::platform {

namespace {

// Whichever comes first: the reply or the limit.
struct BusCallRace {
    std::coroutine_handle<> waiter;
    bool finished = false;
    bool timedOut = false;
    TimerHandle limit;

    void finish(bool byLimit)
    {
        if (finished)
            return;
        finished = true;
        timedOut = byLimit;
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};

struct BusCallRaceAwaiter {
    std::shared_ptr<BusCallRace> race;
    bool await_ready() const noexcept { return race->finished; }
    void await_suspend(std::coroutine_handle<> handle) { race->waiter = handle; }
    void await_resume() const noexcept {}
};

// Made outside the coroutine: callbacks that own state are kept out of its frame.
std::shared_ptr<BusCallRace> startBusCallRace(QDBusPendingCallWatcher *watcher, Scheduler &scheduler, double limit)
{
    auto race = std::make_shared<BusCallRace>();
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [race] { race->finish(false); });
    race->limit = scheduler.after(limit, [race] { race->finish(true); });
    return race;
}

} // namespace

QCoro::Task<BusCall::Outcome> BusCall::call(QDBusConnection bus, QDBusMessage message, Scheduler &scheduler, double limit)
{
    // The scheduler's limit decides, not the bus's own time-out.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, std::numeric_limits<int>::max()));
    const std::shared_ptr<BusCallRace> race = startBusCallRace(watcher, scheduler, limit);
    BusCallRaceAwaiter awaiter{race};
    co_await awaiter;
    race->limit.cancel();
    watcher->deleteLater();
    if (race->timedOut)
        co_return Outcome{true, {}};
    co_return Outcome{false, watcher->reply()};
}

} // namespace tavrix::platform
