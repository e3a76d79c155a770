#pragma once

#include "Platform/Secrets/Keychain.h"

#include <QStringList>

#include <coroutine>
#include <map>
#include <tuple>
#include <vector>

namespace tavrix::test {

// A keyring in memory. Each place and operation can be made to answer a fixed status; calls
// can be held until the test releases them; every call is logged as "read dataProtection
// <account>" and so on.
class FakeKeychain final : public platform::Keychain {
public:
    enum class Operation { read, write, remove };

    QCoro::Task<ReadResult> read(Place place, QString service, QString account) override;
    QCoro::Task<qint32> write(Place place, QString service, QString account, QByteArray value) override;
    QCoro::Task<qint32> remove(Place place, QString service, QString account) override;

    // Answers `status` instead of doing the operation in `place`.
    void fail(Place place, Operation operation, qint32 status) { m_statuses[{place, operation}] = status; }
    void heal() { m_statuses.clear(); }

    // While holding, calls wait until `release` lets them all go on.
    void hold() { m_holding = true; }
    void release();
    int heldCount() const { return static_cast<int>(m_held.size()); }

    std::optional<QByteArray> item(Place place, const QString &account) const;
    void put(Place place, const QString &account, QByteArray value) { m_items[{place, account}] = std::move(value); }

    QStringList calls;
    QString lastService;

private:
    struct Gate {
        FakeKeychain &keychain;
        bool await_ready() const noexcept { return !keychain.m_holding; }
        void await_suspend(std::coroutine_handle<> handle) { keychain.m_held.push_back(handle); }
        void await_resume() const noexcept {}
    };

    std::optional<qint32> statusFor(Place place, Operation operation) const;
    void log(const char *operation, Place place, const QString &service, const QString &account);

    std::map<std::pair<Place, QString>, QByteArray> m_items;
    std::map<std::pair<Place, Operation>, qint32> m_statuses;
    std::vector<std::coroutine_handle<>> m_held;
    bool m_holding = false;
};

} // namespace tavrix::test
