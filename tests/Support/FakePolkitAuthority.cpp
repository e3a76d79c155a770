#include "tests/Support/FakePolkitAuthority.h"

#include <QDBusArgument>

#include <stdexcept>

namespace tavrix::test {

namespace {
const QString authorityPath = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
const QString authorityService = QStringLiteral("org.freedesktop.PolicyKit1");
} // namespace

FakePolkitAuthority::FakePolkitAuthority(QDBusConnection connection) : m_connection(std::move(connection))
{
    if (!m_connection.registerVirtualObject(authorityPath, this) || !m_connection.registerService(authorityService))
        throw std::runtime_error("FakePolkitAuthority: cannot serve the authority");
}

FakePolkitAuthority::~FakePolkitAuthority()
{
    m_connection.unregisterService(authorityService);
    m_connection.unregisterObject(authorityPath);
}

bool FakePolkitAuthority::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    const QList<QVariant> arguments = message.arguments();
    if (message.member() == QLatin1String("CancelCheckAuthorization")) {
        cancelled << arguments.value(0).toString();
        connection.send(message.createReply());
        return true;
    }
    if (message.member() != QLatin1String("CheckAuthorization") || arguments.size() != 5)
        return false;
    Check check;
    const QDBusArgument subject = arguments.at(0).value<QDBusArgument>();
    QVariantMap subjectDetails;
    subject.beginStructure();
    subject >> check.subjectKind >> subjectDetails;
    subject.endStructure();
    check.subjectName = subjectDetails.value(QStringLiteral("name")).toString();
    check.action = arguments.at(1).toString();
    check.flags = arguments.at(3).toUInt();
    check.cancellationId = arguments.at(4).toString();
    checks.push_back(check);

    const Answer answer = check.flags & 1 ? interactiveAnswer : quietAnswer;
    if (answer == Answer::silent)
        return true;
    if (answer == Answer::unknownAction) {
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.PolicyKit1.Error.Failed"),
                                                 QStringLiteral("Action is not registered")));
        return true;
    }
    QMap<QString, QString> details;
    if (answer == Answer::dismissed)
        details.insert(QStringLiteral("polkit.dismissed"), QStringLiteral("true"));
    QDBusArgument result;
    result.beginStructure();
    result << (answer == Answer::authorized) << (answer == Answer::challenge) << details;
    result.endStructure();
    connection.send(message.createReply(QVariant::fromValue(result)));
    return true;
}

} // namespace tavrix::test
