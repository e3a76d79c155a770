#pragma once

#include "Platform/Share/NearbyDevices.h"

#include <QDBusConnection>
#include <QObject>

#include <map>

namespace tavrix::platform {

class Scheduler;

// Nearby sharing through KDE Connect's daemon on the session bus: its paired, reachable
// devices and its share plugin. The first call may start the daemon through D-Bus activation.
// Main thread only.
class KdeConnectDevices final : public QObject, public NearbyDevices {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.kde.kdeconnect");
    // A call that may start the daemon waits longer than one to a running daemon.
    static constexpr double startLimit = 10;
    static constexpr double callLimit = 5;

    KdeConnectDevices(QDBusConnection sessionBus, Scheduler &scheduler, QObject *parent = nullptr);
    ~KdeConnectDevices() override;

    QCoro::Task<NearbyDeviceList> devices() override;
    std::unique_ptr<Subscription> watch(std::function<void()> onChange) override;
    QCoro::Task<NearbyHandOff> shareFile(QString id, QString path) override;
    QCoro::Task<NearbyHandOff> shareText(QString id, QString text) override;

    // Whether a device id may enter an object path.
    static bool isSafeId(const QString &id);

private slots:
    void listChanged();

private:
    class Watch;
    struct Answer;

    // The daemon's answer to one call; a missing daemon or a time-out leaves it empty.
    QCoro::Task<Answer> ask(QString path, QString interface, QString member, QVariantList arguments);
    // Why the daemon cannot be asked, or nothing when it can (running or activatable).
    QCoro::Task<std::optional<NearbyUnavailable>> reachability();
    QCoro::Task<NearbyHandOff> share(QString id, QString member, QString argument);
    void unsubscribe(int watchId);

    QDBusConnection m_bus;
    Scheduler &m_scheduler;
    // Set while the daemon is not running yet: the next call may have to wait for it to start.
    bool m_mayStart = false;
    std::map<int, std::function<void()>> m_watchers;
    int m_nextWatchId = 0;
};

} // namespace tavrix::platform
