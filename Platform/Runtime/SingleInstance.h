#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace tavrix::platform {

// One running instance per user session: a lock file in the user's runtime folder decides
// who runs, and a local socket beside it lets a later start ask the running one to come
// forward.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        claimed,   // this process holds the lock and listens for later starts
        heldElsewhere, // another instance runs
        failed,    // the lock could not be created or taken: see failureReason()
    };

    // `identifier` names the lock and the socket, e.g. the bundle identifier.
    explicit SingleInstance(QString identifier, QString runtimeFolder = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    Claim claim();
    // Why the last claim failed, e.g. "cannot create the single-instance lock in /run/user/1000:
    // Permission denied".
    const QString &failureReason() const { return m_failureReason; }
    // Asks the instance holding the lock to come forward; true when it took the request.
    bool activateRunningInstance();

signals:
    void activationRequested();

private:
    QString m_runtimeFolder;
    QString m_failureReason;
    QString m_lockPath;
    QString m_socketPath;
    int m_lockFd = -1;
    QLocalServer *m_server = nullptr;
};

} // namespace tavrix::platform
