#include "Platform/Secrets/PolkitOwnerAuthentication.h"

#include "Platform/Runtime/BusCall.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QUuid>

namespace tavrix::platform {

namespace {

const QString polkitService = QStringLiteral("org.freedesktop.PolicyKit1");
const QString polkitPath = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
const QString polkitInterface = QStringLiteral("org.freedesktop.PolicyKit1.Authority");
constexpr quint32 allowUserInteraction = 1;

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
    // The dialog stays as long as the user needs: the limit ends it, not the bus.
    const BusCall::Outcome outcome = co_await BusCall::call(m_bus, call, m_scheduler, promptLimit);
    if (outcome.timedOut) {
        QDBusMessage cancel = QDBusMessage::createMethodCall(polkitService, polkitPath, polkitInterface,
                                                             QStringLiteral("CancelCheckAuthorization"));
        cancel << cancellationId;
        m_bus.asyncCall(cancel);
        co_return std::nullopt;
    }
    const QDBusMessage &reply = outcome.reply;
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
