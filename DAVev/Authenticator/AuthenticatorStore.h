#pragma once

#include <QObject>

namespace tavrix {

// The authenticator's state the rest of the app reads: whether local changes wait to be
// pushed to the cloud. Main thread only.
class AuthenticatorStore : public QObject {
    Q_OBJECT
public:
    explicit AuthenticatorStore(QObject *parent = nullptr);

    bool hasUnsynced() const { return m_hasUnsynced; }
    void setHasUnsynced(bool hasUnsynced);

signals:
    void hasUnsyncedChanged();

private:
    bool m_hasUnsynced = false;
};

} // namespace tavrix
