#include "Platform/Secrets/PolkitOwnerAuthentication.h"

#include "Platform/Runtime/Scheduler.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUuid>

#include <coroutine>
#include <memory>

namespace tavrix::platform {

namespace {

const QString polkitService = QStringLiteral("org.freedesktop.PolicyKit1");
const QString polkitPath = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
const QString polkitInterface = QStringLiteral("org.freedesktop.PolicyKit1.Authority");
constexpr quint32 allowUserInteraction = 1;

// Whichever comes first: the reply or the limit.
struct PolkitRace {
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

struct PolkitRaceAwaiter {
    std::shared_ptr<PolkitRace> race;
    bool await_ready() const noexcept { return race->finished; }
    void await_suspend(std::coroutine_handle<> handle) { race->waiter = handle; }
    void await_resume() const noexcept {}
};

// Made outside the coroutine: callbacks that own state are kept out of its frame.
std::shared_ptr<PolkitRace> startPolkitRace(QDBusPendingCallWatcher *watcher, Scheduler &scheduler, double limit)
{
    auto race = std::make_shared<PolkitRace>();
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [race] { race->finish(false); });
    race->limit = scheduler.after(limit, [race] { race->finish(true); });
    return race;
}

QDBusArgument polkitSubject(const QString &uniqueName)
{
    QDBusArgument subject;
    subject.beginStructure();
    subject << QStringLiteral("system-bus-name") << QVariantMap{{QStringLiteral("name"), uniqueName}};
    subject.endStructure();
    return subject;
}

QDBusArgument noPolkitDetails()
{
    QDBusArgument details;
    details.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    details.endMap();
    return details;
}

} // namespace

PolkitOwnerAuthentication::PolkitOwnerAuthentication(QDBusConnection systemBus, Scheduler &scheduler)
    : m_bus(std::move(systemBus)), m_scheduler(scheduler)
{
}

QCoro::Task<std::optional<PolkitOwnerAuthentication::Answer>> PolkitOwnerAuthentication::check(quint32 flags)
{
    if (!m_bus.isConnected())
        co_return std::nullopt;
    const QString cancellationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDBusMessage call = QDBusMessage::createMethodCall(polkitService, polkitPath, polkitInterface, QStringLiteral("CheckAuthorization"));
    call << QVariant::fromValue(polkitSubject(m_bus.baseService())) << actionId << QVariant::fromValue(noPolkitDetails())
         << flags << cancellationId;
    // The dialog stays as long as the user needs: the limit below ends it, not the bus.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, std::numeric_limits<int>::max()));
    const std::shared_ptr<PolkitRace> race = startPolkitRace(watcher, m_scheduler, promptLimit);
    PolkitRaceAwaiter awaiter{race};
    co_await awaiter;
    race->limit.cancel();
    watcher->deleteLater();
    if (race->timedOut) {
        QDBusMessage cancel = QDBusMessage::createMethodCall(polkitService, polkitPath, polkitInterface,
                                                             QStringLiteral("CancelCheckAuthorization"));
        cancel << cancellationId;
        m_bus.asyncCall(cancel);
        co_return std::nullopt;
    }
    const QDBusMessage reply = watcher->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    const QDBusArgument result = reply.arguments().constFirst().value<QDBusArgument>();
    Answer answer;
    QMap<QString, QString> details;
    result.beginStructure();
    result >> answer.authorized >> answer.challenge >> details;
    result.endStructure();
    co_return answer;
}

QCoro::Task<bool> PolkitOwnerAuthentication::canEvaluate()
{
    const auto answer = co_await check(0);
    co_return answer && (answer->authorized || answer->challenge);
}

QCoro::Task<OwnerAuthentication::Outcome> PolkitOwnerAuthentication::authenticate(QString)
{
    // polkit shows a caller's own message only to privileged callers: the policy file holds it.
    const auto answer = co_await check(allowUserInteraction);
    if (answer && answer->authorized)
        co_return Outcome::authenticated;
    if (answer && answer->challenge)
        co_return Outcome::noAgent;
    co_return Outcome::refused;
}

} // namespace tavrix::platform
