#include "tests/Support/FakeKdeConnect.h"

#include "tests/Support/TestPaths.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QFile>

#include <stdexcept>

namespace tavrix::test {

namespace {

const QString fakeKdeService = QStringLiteral("org.kde.kdeconnect");
const QString fakeKdeRoot = QStringLiteral("/modules/kdeconnect");
const QString fakeKdeDevicesPrefix = QStringLiteral("/modules/kdeconnect/devices/");

using DeviceNames = QMap<QString, QString>;

// The interfaces of one object, cut from the daemon's own introspection data.
QString fakeKdeIntrospection(const QString &interface)
{
    QFile file(testsDir() + QStringLiteral("/Support/kdeconnect-22.12.3.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString all = QString::fromUtf8(file.readAll());
    const QString opening = QStringLiteral("<interface name=\"%1\">").arg(interface);
    const QString closing = QStringLiteral("</interface>");
    QString found;
    for (qsizetype start = all.indexOf(opening); start >= 0; start = all.indexOf(opening, start + 1)) {
        const qsizetype end = all.indexOf(closing, start) + closing.size();
        found += all.mid(start, end - start);
    }
    return found;
}

} // namespace

FakeKdeConnect::FakeKdeConnect(QDBusConnection connection) : m_connection(std::move(connection))
{
    qDBusRegisterMetaType<DeviceNames>();
    if (!m_connection.registerVirtualObject(fakeKdeRoot, this, QDBusConnection::SubPath)
        || !m_connection.registerService(fakeKdeService))
        throw std::runtime_error("FakeKdeConnect: cannot serve the daemon");
}

FakeKdeConnect::~FakeKdeConnect()
{
    m_connection.unregisterService(fakeKdeService);
    m_connection.unregisterObject(fakeKdeRoot, QDBusConnection::UnregisterTree);
}

QString FakeKdeConnect::introspect(const QString &path) const
{
    if (path == fakeKdeRoot)
        return fakeKdeIntrospection(QStringLiteral("org.kde.kdeconnect.daemon"));
    if (path.endsWith(QStringLiteral("/share")))
        return fakeKdeIntrospection(QStringLiteral("org.kde.kdeconnect.device.share"));
    return fakeKdeIntrospection(QStringLiteral("org.kde.kdeconnect.device"));
}

void FakeKdeConnect::announceListChange()
{
    m_connection.send(QDBusMessage::createSignal(fakeKdeRoot, QStringLiteral("org.kde.kdeconnect.daemon"),
                                                 QStringLiteral("deviceListChanged")));
}

std::vector<FakeKdeConnect::Call> FakeKdeConnect::callsOf(const QString &member) const
{
    std::vector<Call> found;
    for (const Call &call : calls)
        if (call.member == member)
            found.push_back(call);
    return found;
}

const FakeKdeConnect::Device *FakeKdeConnect::device(const QString &id) const
{
    for (const Device &candidate : devices)
        if (candidate.id == id)
            return &candidate;
    return nullptr;
}

bool FakeKdeConnect::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Introspectable"))
        return false;
    calls.push_back({message.path(), message.interface(), message.member(), message.arguments()});
    if (!silent)
        connection.send(answer(message));
    return true;
}

QDBusMessage FakeKdeConnect::answer(const QDBusMessage &message) const
{
    const QString path = message.path();
    const QString member = message.member();
    const QVariantList arguments = message.arguments();
    // The daemon's signatures (kdeconnect-22.12.3.xml): anything else is no method of it.
    static const QMap<QString, QString> signatures{{QStringLiteral("deviceNames"), QStringLiteral("bb")},
                                                   {QStringLiteral("hasPlugin"), QStringLiteral("s")},
                                                   {QStringLiteral("Get"), QStringLiteral("ss")},
                                                   {QStringLiteral("shareUrl"), QStringLiteral("s")},
                                                   {QStringLiteral("shareText"), QStringLiteral("s")}};
    if (signatures.value(member, QStringLiteral("?")) != message.signature())
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                        QStringLiteral("No such method '%1' with signature '%2'").arg(member, message.signature()));
    if (path == fakeKdeRoot && member == QLatin1String("deviceNames")) {
        DeviceNames names;
        for (const Device &candidate : devices)
            if ((!arguments.value(0).toBool() || candidate.reachable) && (!arguments.value(1).toBool() || candidate.paired))
                names.insert(candidate.id, candidate.name);
        return message.createReply(QVariant::fromValue(names));
    }
    QString id = path.mid(fakeKdeDevicesPrefix.size());
    const bool share = id.endsWith(QStringLiteral("/share"));
    if (share)
        id.chop(6);
    const Device *target = path.startsWith(fakeKdeDevicesPrefix) ? device(id) : nullptr;
    if (!target)
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                        QStringLiteral("No such object path '%1'").arg(path));
    if (member == QLatin1String("hasPlugin"))
        return message.createReply(arguments.value(0).toString() == QLatin1String("kdeconnect_share") && target->sharePlugin);
    if (member == QLatin1String("Get")) {
        const QString property = arguments.value(1).toString();
        const QVariant value = property == QLatin1String("type")          ? QVariant(target->type)
                               : property == QLatin1String("isReachable") ? QVariant(target->reachable)
                               : property == QLatin1String("name")        ? QVariant(target->name)
                                                                          : QVariant();
        if (!value.isValid())
            return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                            QStringLiteral("No such property '%1'").arg(property));
        return message.createReply(QVariant::fromValue(QDBusVariant(value)));
    }
    if (share && (member == QLatin1String("shareUrl") || member == QLatin1String("shareText"))) {
        if (!shareError.isEmpty())
            return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"), shareError);
        return message.createReply();
    }
    return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                    QStringLiteral("No such method '%1'").arg(member));
}

} // namespace tavrix::test
