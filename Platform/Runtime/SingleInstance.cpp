#include "Platform/Runtime/SingleInstance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace tavrix::platform {

namespace {
const QByteArray acknowledgement = "ok\n";
constexpr int socketTimeoutMs = 2000;
} // namespace

namespace {

QString inRuntimeFolder(QString &runtimeFolder, const QString &name)
{
    if (runtimeFolder.isEmpty())
        runtimeFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtimeFolder + QLatin1Char('/') + name;
}

} // namespace

SingleInstance::SingleInstance(QString identifier, QString runtimeFolder, QObject *parent)
    : QObject(parent)
    , m_lock(inRuntimeFolder(runtimeFolder, identifier + QStringLiteral(".lock")))
{
    m_runtimeFolder = runtimeFolder;
    m_socketPath = runtimeFolder + QLatin1Char('/') + identifier + QStringLiteral(".socket");
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim()
{
    switch (m_lock.take()) {
    case FileLock::Outcome::taken:
        break;
    // Only a lock held by someone else means another instance runs; anything else would make
    // every start end silently.
    case FileLock::Outcome::heldElsewhere:
        return Claim::heldElsewhere;
    case FileLock::Outcome::failed:
        m_failureReason = QStringLiteral("cannot create the single-instance lock in %1: %2").arg(m_runtimeFolder, m_lock.error());
        return Claim::failed;
    }
    // The lock is ours, so a socket left behind by a crashed instance is stale.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        m_failureReason = QStringLiteral("cannot listen for later starts at %1: %2 — they cannot reach this instance")
                              .arg(m_socketPath, m_server->errorString());
        return Claim::claimedDeaf;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] { answer(client); });
        }
    });
    return Claim::claimed;
}

void SingleInstance::answer(QLocalSocket *client)
{
    if (!client->canReadLine()) {
        // A line longer than any message we take is not read to its end.
        if (client->bytesAvailable() > InstanceMessage::maxLineBytes)
            client->disconnectFromServer();
        return;
    }
    const QByteArray line = client->readLine(InstanceMessage::maxLineBytes + 1);
    const std::optional<InstanceMessage> message = InstanceMessage::read(line, m_scheme);
    if (message) {
        client->write(acknowledgement);
        client->flush();
        if (message->kind == InstanceMessage::Kind::activate)
            emit activationRequested();
        else
            emit urlReceived(message->url);
    }
    client->disconnectFromServer();
}

bool SingleInstance::forwardURL(const QString &url)
{
    // The running instance checks the rest; a line break would end the message early.
    if (url.contains(QLatin1Char('\n')) || url.contains(QLatin1Char('\r'))) {
        m_failureReason = QStringLiteral("the sign-in address holds a line break and was not handed over");
        return false;
    }
    return send(InstanceMessage{InstanceMessage::Kind::open, url}.line());
}

bool SingleInstance::activateRunningInstance()
{
    return send(InstanceMessage{}.line());
}

bool SingleInstance::send(const QByteArray &message)
{
    QLocalSocket socket;
    const auto fail = [&](const QString &what) {
        m_failureReason = QStringLiteral("the running instance could not be reached at %1: %2").arg(m_socketPath, what);
        return false;
    };
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(socketTimeoutMs))
        return fail(socket.errorString());
    socket.write(message);
    if (!socket.waitForBytesWritten(socketTimeoutMs))
        return fail(socket.errorString());
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(socketTimeoutMs))
            return fail(QStringLiteral("it did not answer (%1)").arg(socket.errorString()));
    }
    if (socket.readLine() != acknowledgement)
        return fail(QStringLiteral("it refused the request"));
    return true;
}

} // namespace tavrix::platform
