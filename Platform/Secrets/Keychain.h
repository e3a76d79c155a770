#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace tavrix::platform {

// The desktop keyring: binary secrets by (place, service, account). Calls are asynchronous:
// an unlock prompt may stand between a call and its answer.
class Keychain {
public:
    // Two stores kept apart, so a value written to the second after the first refused it can be
    // told from a stale copy.
    enum class Place { dataProtection, login };

    // Statuses: 0, not found, and what can go wrong on Linux.
    static constexpr qint32 success = 0;
    static constexpr qint32 itemNotFound = -25300;
    static constexpr qint32 noSessionBus = -67101;
    static constexpr qint32 noSecretService = -67102;
    static constexpr qint32 locked = -67103;
    static constexpr qint32 timedOut = -67104;
    static constexpr qint32 failed = -67105;

    struct ReadResult {
        qint32 status = success;
        std::optional<QByteArray> value; // present exactly when `status` is success
    };

    virtual ~Keychain() = default;

    virtual QCoro::Task<ReadResult> read(Place place, QString service, QString account) = 0;
    // Stores the value, replacing the item of the same name.
    virtual QCoro::Task<qint32> write(Place place, QString service, QString account, QByteArray value) = 0;
    // `itemNotFound` when there was nothing to remove.
    virtual QCoro::Task<qint32> remove(Place place, QString service, QString account) = 0;

    // The name of a failure status ("noSessionBus" …), for its message; empty for others.
    static QString statusName(qint32 status);
};

} // namespace tavrix::platform
