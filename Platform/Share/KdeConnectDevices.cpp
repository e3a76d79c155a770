#include "Platform/Share/KdeConnectDevices.h"

#include "Platform/Runtime/BusCall.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace tavrix::platform {

namespace {

const QString kdeDaemonPath = QStringLiteral("/modules/kdeconnect");
const QString kdeDaemonInterface = QStringLiteral("org.kde.kdeconnect.daemon");
const QString kdeDeviceInterface = QStringLiteral("org.kde.kdeconnect.device");
const QString kdeShareInterface = QStringLiteral("org.kde.kdeconnect.device.share");
const QString kdeSharePlugin = QStringLiteral("kdeconnect_share");
const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kdeDeviceNamesMember = QStringLiteral("deviceNames");
const QString kdeHasPluginMember = QStringLiteral("hasPlugin");
const QString propertyGetMember = QStringLiteral("Get");
const QString kdeTypeProperty = QStringLiteral("type");
const QString kdeReachableProperty = QStringLiteral("isReachable");
const QString kdeShareUrlMember = QStringLiteral("shareUrl");
const QString kdeShareTextMember = QStringLiteral("shareText");
const QString kdeShareSuffix = QStringLiteral("/share");
const QString busNameHasOwner = QStringLiteral("NameHasOwner");
const QString busListActivatable = QStringLiteral("ListActivatableNames");

QString kdeDevicePath(const QString &id)
{
    return kdeDaemonPath + QStringLiteral("/devices/") + id;
}

QVariant unwrapped(const QVariant &value)
{
    return value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
}

// The a{ss} of deviceNames, id to name.
QList<std::pair<QString, QString>> kdeDeviceNames(const QVariant &value)
{
    QList<std::pair<QString, QString>> names;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginMap();
    while (!argument.atEnd()) {
        QString id;
        QString name;
        argument.beginMapEntry();
        argument >> id >> name;
        argument.endMapEntry();
        names << std::pair{id, name};
    }
    argument.endMap();
    return names;
}

} // namespace

struct KdeConnectDevices::Answer {
    enum class Kind { replied, refused, silent };
    Kind kind = Kind::silent;
    QVariantList arguments;
    QString error;
};

class KdeConnectDevices::Watch final : public NearbyDevices::Subscription {
public:
    Watch(KdeConnectDevices &owner, int id) : m_owner(&owner), m_id(id) {}
    ~Watch() override
    {
        if (m_owner)
            m_owner->unsubscribe(m_id);
    }

private:
    QPointer<KdeConnectDevices> m_owner;
    int m_id;
};

KdeConnectDevices::KdeConnectDevices(QDBusConnection sessionBus, Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_bus(std::move(sessionBus)), m_scheduler(scheduler)
{
}

KdeConnectDevices::~KdeConnectDevices()
{
    if (!m_watchers.empty())
        m_bus.disconnect(service, kdeDaemonPath, kdeDaemonInterface, QStringLiteral("deviceListChanged"), this,
                         SLOT(listChanged()));
}

bool KdeConnectDevices::isSafeId(const QString &id)
{
    static const QRegularExpression pathElement(QStringLiteral("^[A-Za-z0-9_]+$"));
    return pathElement.match(id).hasMatch();
}

QCoro::Task<KdeConnectDevices::Answer> KdeConnectDevices::ask(QString path, QString interface, QString member,
                                                              QVariantList arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, member);
    call.setArguments(arguments);
    const double limit = m_mayStart ? startLimit : callLimit;
    const BusCall::Outcome outcome = co_await BusCall::call(m_bus, call, m_scheduler, limit);
    if (outcome.timedOut)
        co_return Answer{};
    if (outcome.reply.type() == QDBusMessage::ErrorMessage)
        co_return Answer{Answer::Kind::refused, {}, outcome.reply.errorMessage()};
    m_mayStart = false;
    co_return Answer{Answer::Kind::replied, outcome.reply.arguments(), {}};
}

QCoro::Task<std::optional<NearbyUnavailable>> KdeConnectDevices::reachability()
{
    if (!m_bus.isConnected())
        co_return NearbyUnavailable::noSessionBus;
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(busService, busPath, busService, busNameHasOwner);
    hasOwner << service;
    const BusCall::Outcome owner = co_await BusCall::call(m_bus, hasOwner, m_scheduler, callLimit);
    if (!owner.answered())
        co_return NearbyUnavailable::notAnswering;
    m_mayStart = !owner.reply.arguments().value(0).toBool();
    if (!m_mayStart)
        co_return std::nullopt;
    const QDBusMessage listActivatable =
        QDBusMessage::createMethodCall(busService, busPath, busService, busListActivatable);
    const BusCall::Outcome activatable = co_await BusCall::call(m_bus, listActivatable, m_scheduler, callLimit);
    if (!activatable.answered())
        co_return NearbyUnavailable::notAnswering;
    if (!activatable.reply.arguments().value(0).toStringList().contains(service))
        co_return NearbyUnavailable::notInstalled;
    co_return std::nullopt;
}

QCoro::Task<NearbyDeviceList> KdeConnectDevices::devices()
{
    if (const auto unavailable = co_await reachability())
        co_return *unavailable;
    // g++ 12 cannot keep an initializer list alive across a co_await: argument lists are made first.
    const QVariantList reachableAndPaired{true, true};
    const Answer names = co_await ask(kdeDaemonPath, kdeDaemonInterface, kdeDeviceNamesMember, reachableAndPaired);
    if (names.kind != Answer::Kind::replied || names.arguments.isEmpty())
        co_return NearbyUnavailable::notAnswering;
    QList<NearbyDevice> found;
    const QVariantList sharePlugin{kdeSharePlugin};
    const QVariantList typeProperty{kdeDeviceInterface, kdeTypeProperty};
    const QList<std::pair<QString, QString>> listed = kdeDeviceNames(names.arguments.constFirst());
    for (const auto &[id, name] : listed) {
        if (!isSafeId(id))
            continue;
        const QString path = kdeDevicePath(id);
        const Answer plugin = co_await ask(path, kdeDeviceInterface, kdeHasPluginMember, sharePlugin);
        const Answer type = co_await ask(path, propertiesInterface, propertyGetMember, typeProperty);
        if (plugin.kind == Answer::Kind::silent || type.kind == Answer::Kind::silent)
            co_return NearbyUnavailable::notAnswering;
        // A device that went away between the calls is left out.
        if (plugin.kind == Answer::Kind::refused || type.kind == Answer::Kind::refused)
            continue;
        found << NearbyDevice{id, name, unwrapped(type.arguments.value(0)).toString(),
                              plugin.arguments.value(0).toBool()};
    }
    std::stable_sort(found.begin(), found.end(), [](const NearbyDevice &a, const NearbyDevice &b) {
        return a.name.localeAwareCompare(b.name) < 0;
    });
    co_return found;
}

std::unique_ptr<NearbyDevices::Subscription> KdeConnectDevices::watch(std::function<void()> onChange)
{
    if (m_watchers.empty())
        m_bus.connect(service, kdeDaemonPath, kdeDaemonInterface, QStringLiteral("deviceListChanged"), this,
                      SLOT(listChanged()));
    const int id = m_nextWatchId++;
    m_watchers.emplace(id, std::move(onChange));
    return std::make_unique<Watch>(*this, id);
}

void KdeConnectDevices::unsubscribe(int watchId)
{
    m_watchers.erase(watchId);
    if (m_watchers.empty())
        m_bus.disconnect(service, kdeDaemonPath, kdeDaemonInterface, QStringLiteral("deviceListChanged"), this,
                         SLOT(listChanged()));
}

void KdeConnectDevices::listChanged()
{
    // A callback may end its own watch or another's.
    std::vector<int> ids;
    for (const auto &entry : m_watchers)
        ids.push_back(entry.first);
    for (int id : ids) {
        const auto found = m_watchers.find(id);
        if (found != m_watchers.end())
            std::function<void()>(found->second)();
    }
}

QCoro::Task<NearbyHandOff> KdeConnectDevices::share(QString id, QString member, QString argument)
{
    using Outcome = NearbyHandOff::Outcome;
    if (!isSafeId(id))
        co_return NearbyHandOff{Outcome::refused, {}};
    if (const auto unavailable = co_await reachability())
        co_return NearbyHandOff{Outcome::notAnswering, {}};
    const QString path = kdeDevicePath(id);
    // The daemon drops a packet for a device out of reach without a word: look first.
    const QVariantList reachableProperty{kdeDeviceInterface, kdeReachableProperty};
    const Answer reachable = co_await ask(path, propertiesInterface, propertyGetMember, reachableProperty);
    if (reachable.kind == Answer::Kind::silent)
        co_return NearbyHandOff{Outcome::notAnswering, {}};
    if (reachable.kind == Answer::Kind::refused || !unwrapped(reachable.arguments.value(0)).toBool())
        co_return NearbyHandOff{Outcome::unreachable, {}};
    const QVariantList shared{argument};
    const Answer sent = co_await ask(path + kdeShareSuffix, kdeShareInterface, member, shared);
    if (sent.kind == Answer::Kind::silent)
        co_return NearbyHandOff{Outcome::notAnswering, {}};
    if (sent.kind == Answer::Kind::refused)
        co_return NearbyHandOff{Outcome::refused, sent.error};
    co_return NearbyHandOff{};
}

QCoro::Task<NearbyHandOff> KdeConnectDevices::shareFile(QString id, QString path)
{
    const QString url = QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded));
    co_return co_await share(std::move(id), kdeShareUrlMember, url);
}

QCoro::Task<NearbyHandOff> KdeConnectDevices::shareText(QString id, QString text)
{
    co_return co_await share(std::move(id), kdeShareTextMember, std::move(text));
}

} // namespace tavrix::platform
