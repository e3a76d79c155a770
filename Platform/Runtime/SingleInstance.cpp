#include "Platform/Runtime/SingleInstance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tavrix::platform {

namespace {
const QByteArray activateMessage = "activate\n";
const QByteArray acknowledgement = "ok\n";
constexpr int socketTimeoutMs = 2000;
} // namespace

SingleInstance::SingleInstance(QString identifier, QString runtimeFolder, QObject *parent) : QObject(parent)
{
    if (runtimeFolder.isEmpty())
        runtimeFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    m_runtimeFolder = runtimeFolder;
    m_lockPath = runtimeFolder + QLatin1Char('/') + identifier + QStringLiteral(".lock");
    m_socketPath = runtimeFolder + QLatin1Char('/') + identifier + QStringLiteral(".socket");
}

SingleInstance::~SingleInstance()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

SingleInstance::Claim SingleInstance::claim()
{
    m_lockFd = ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const int error = m_lockFd < 0 ? errno : ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0 ? errno : 0;
    if (error != 0) {
        if (m_lockFd >= 0)
            ::close(m_lockFd);
        m_lockFd = -1;
        // Only a lock held by someone else means another instance runs; anything else would
        // make every start end silently.
        if (error == EWOULDBLOCK)
            return Claim::heldElsewhere;
        m_failureReason = QStringLiteral("cannot create the single-instance lock in %1: %2")
                              .arg(m_runtimeFolder, QString::fromLocal8Bit(std::strerror(error)));
        return Claim::failed;
    }
    // The lock is ours, so a socket left behind by a crashed instance is stale.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->listen(m_socketPath);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (!client->canReadLine())
                    return;
                if (client->readLine() == activateMessage) {
                    client->write(acknowledgement);
                    client->flush();
                    emit activationRequested();
                }
                client->disconnectFromServer();
            });
        }
    });
    return Claim::claimed;
}

bool SingleInstance::activateRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(socketTimeoutMs))
        return false;
    socket.write(activateMessage);
    if (!socket.waitForBytesWritten(socketTimeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(socketTimeoutMs))
            return false;
    }
    return socket.readLine() == acknowledgement;
}

} // namespace tavrix::platform
