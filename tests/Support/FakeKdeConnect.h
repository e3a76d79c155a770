#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QVariantList>

#include <vector>

namespace tavrix::test {

// KDE Connect's daemon on a private bus: its daemon, device and share objects, with the
// signatures of kdeconnectd 22.12.3 (kdeconnect-22.12.3.xml beside this file). Records every
// call and answers from `devices`.
class FakeKdeConnect final : public QDBusVirtualObject {
public:
    struct Device {
        QString id;
        QString name;
        QString type = QStringLiteral("smartphone");
        bool reachable = true;
        bool paired = true;
        bool sharePlugin = true;
    };

    struct Call {
        QString path;
        QString interface;
        QString member;
        QVariantList arguments;
    };

    explicit FakeKdeConnect(QDBusConnection connection);
    ~FakeKdeConnect() override;

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

    // The daemon's "deviceListChanged".
    void announceListChange();
    // The calls of one member, in order.
    std::vector<Call> callsOf(const QString &member) const;

    std::vector<Device> devices;
    std::vector<Call> calls;
    // Takes calls and never answers.
    bool silent = false;
    // Refuses every share with this error text when set.
    QString shareError;

private:
    const Device *device(const QString &id) const;
    QDBusMessage answer(const QDBusMessage &message) const;

    QDBusConnection m_connection;
};

} // namespace tavrix::test
