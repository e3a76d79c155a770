#pragma once

#include "Platform/Runtime/FileLock.h"
#include "Platform/Runtime/InstanceMessage.h"

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace tavrix::platform {

// One running instance per user session: a lock file in the user's runtime folder decides
// who runs, and a local socket beside it lets a later start ask the running one to come
// forward or hand it an address it was started with.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        claimed,       // this process holds the lock and listens for later starts
        claimedDeaf,   // this process holds the lock but later starts cannot reach it: see failureReason()
        heldElsewhere, // another instance runs
        failed,        // the lock could not be created or taken: see failureReason()
    };

    // `identifier` names the lock and the socket, e.g. the bundle identifier.
    explicit SingleInstance(QString identifier, QString runtimeFolder = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    Claim claim();
    // Why the last claim failed or left this instance deaf, or why the last request to the
    // running instance was not taken, e.g. "cannot create the single-instance lock in
    // /run/user/1000: Permission denied".
    const QString &failureReason() const { return m_failureReason; }
    // Asks the instance holding the lock to come forward; true when it took the request.
    bool activateRunningInstance();

    // The running instance takes addresses of this scheme that `InstanceMessage::isForwardable`
    // accepts; none before it is set.
    void setForwardedScheme(const QString &scheme) { m_scheme = scheme; }
    // Hands the address to the instance holding the lock, which takes only what is
    // forwardable for its scheme; true when it took it.
    bool forwardURL(const QString &url);

    static constexpr int maxURLBytes = InstanceMessage::maxURLBytes;

signals:
    void activationRequested();
    void urlReceived(const QString &url);

private:
    bool send(const QByteArray &message);
    void answer(QLocalSocket *client);

    QString m_scheme;
    QString m_runtimeFolder;
    QString m_failureReason;
    FileLock m_lock;
    QString m_socketPath;
    QLocalServer *m_server = nullptr;
};

} // namespace tavrix::platform
