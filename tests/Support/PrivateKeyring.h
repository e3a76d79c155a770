#pragma once

#include <QProcess>
#include <QString>

namespace tavrix::test {

// An unlocked gnome-keyring (secrets only) serving the Secret Service on a test's private bus,
// with its files under `home`. Stopped, and waited for, when the object goes.
class PrivateKeyring {
public:
    PrivateKeyring(const QString &busAddress, const QString &home, const QString &runtimeFolder);
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring &) = delete;
    PrivateKeyring &operator=(const PrivateKeyring &) = delete;

    // Whether it serves the Secret Service on the bus.
    bool isServing() const { return m_serving; }

private:
    QProcess m_daemon;
    bool m_serving = false;
};

} // namespace tavrix::test
