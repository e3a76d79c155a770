#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <variant>

namespace tavrix::platform {

// A paired device on the same network that things can be handed to.
struct NearbyDevice {
    QString id;
    // Remote text: the name its owner gave it.
    QString name;
    // "smartphone", "tablet", "laptop", "desktop", "tv" or "unknown".
    QString type;
    // Whether it takes files and texts (its sharing plugin is on).
    bool canShare = false;

    bool operator==(const NearbyDevice &) const = default;
};

enum class NearbyUnavailable { notInstalled, notAnswering, noSessionBus };

// The devices to choose from, or why there are none to ask.
using NearbyDeviceList = std::variant<QList<NearbyDevice>, NearbyUnavailable>;

// Whether an item went to the sharing service; the transfer itself is the service's.
struct NearbyHandOff {
    enum class Outcome { handedOff, unreachable, notAnswering, refused };
    Outcome outcome = Outcome::handedOff;
    // The service's own words for a refusal.
    QString detail;

    bool handedOff() const { return outcome == Outcome::handedOff; }
    bool operator==(const NearbyHandOff &) const = default;
};

// The devices paired with the desktop's nearby-sharing service, and the hand-off to one of
// them. Nothing here contacts the service before one of these calls. Main thread only.
class NearbyDevices {
public:
    // Ends its watch when it goes.
    class Subscription {
    public:
        virtual ~Subscription() = default;
    };

    virtual ~NearbyDevices() = default;

    virtual QCoro::Task<NearbyDeviceList> devices() = 0;
    // `onChange` runs whenever the list may have changed, while the subscription lives.
    virtual std::unique_ptr<Subscription> watch(std::function<void()> onChange) = 0;
    virtual QCoro::Task<NearbyHandOff> shareFile(QString id, QString path) = 0;
    virtual QCoro::Task<NearbyHandOff> shareText(QString id, QString text) = 0;
};

} // namespace tavrix::platform
