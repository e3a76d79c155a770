#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>

namespace tavrix::test {

// The tray host of a desktop, as Qt looks for it on the session bus: owns
// org.kde.StatusNotifierWatcher, says a host is registered (without that Qt shows no D-Bus
// tray item) and records the items that register. Start it before the application whose
// item it should see: Qt asks once, when its first tray icon is made.
class FakeStatusNotifierWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    static constexpr const char *serviceName = "org.kde.StatusNotifierWatcher";

    // Throws when the name or the object cannot be taken on `connection`.
    explicit FakeStatusNotifierWatcher(QDBusConnection connection);
    ~FakeStatusNotifierWatcher() override;

    // Each item as "<bus name>" or, for an item that gave an object path, "<sender><path>".
    QStringList registeredItems() const { return m_items; }
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString &service);
    void RegisterStatusNotifierHost(const QString &service);

signals:
    void StatusNotifierItemRegistered(const QString &item);
    void StatusNotifierItemUnregistered(const QString &item);
    void StatusNotifierHostRegistered();

private:
    QDBusConnection m_connection;
    QStringList m_items;
};

} // namespace tavrix::test
