#pragma once

#include "Platform/Secrets/Keychain.h"

namespace tavrix::platform {

class Scheduler;

// The keyring over the Secret Service (GNOME Keyring, KWallet …) through libsecret: items of
// the schema "me.melnor.tavrix.Keychain" in the default collection. A call that gets no answer
// within its time-out (long enough to answer an unlock prompt) is cancelled, its prompt with it.
class SecretServiceKeychain final : public Keychain {
public:
    static constexpr double callTimeout = 30;

    explicit SecretServiceKeychain(Scheduler &scheduler);

    QCoro::Task<ReadResult> read(Place place, QString service, QString account) override;
    QCoro::Task<qint32> write(Place place, QString service, QString account, QByteArray value) override;
    QCoro::Task<qint32> remove(Place place, QString service, QString account) override;

private:
    QCoro::Task<qint32> statusOfMissingValue(Place place, const QString &service, const QString &account);

    Scheduler &m_scheduler;
};

} // namespace tavrix::platform
