#pragma once

#include "DAVev/Authenticator/AuthenticatorV3Syncing.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <coroutine>
#include <exception>
#include <map>
#include <utility>
#include <vector>

namespace tavrix::test {

// A scripted vault sync engine. Every call is logged ("fetch u-1", "push base=7 u-1", …) and
// answered from the public fields as they are when it answers; `failNext[name]` makes the next
// call of that name throw instead. While `hold` is set, calls wait until the test releases
// them one by one, so late answers can be played in any order. Release all before the store goes.
class FakeAuthenticatorV3Sync final : public AuthenticatorV3Syncing {
public:
    ~FakeAuthenticatorV3Sync() override
    {
        if (!m_held.empty())
            ADD_FAILURE() << m_held.size() << " engine calls still held";
    }

    QCoro::Task<AuthenticatorV3RecoverySetup> prepareEncryption(VaultSyncSnapshot snapshot, QString userId) override
    {
        Gate gate = enter(QStringLiteral("prepareEncryption"), QStringLiteral("live=%1 %2").arg(snapshot.liveAccounts().size()).arg(userId));
        co_await gate;
        co_return AuthenticatorV3RecoverySetup(setup);
    }
    QCoro::Task<AuthenticatorV3Remote> fetch(QString userId) override
    {
        Gate gate = enter(QStringLiteral("fetch"), userId);
        co_await gate;
        co_return AuthenticatorV3Remote(remote);
    }
    QCoro::Task<AuthenticatorV3Remote> fetchLegacyVault(QString userId) override
    {
        Gate gate = enter(QStringLiteral("fetchLegacyVault"), userId);
        co_await gate;
        co_return AuthenticatorV3Remote(legacy);
    }
    QCoro::Task<AuthenticatorV3Remote> recover(QString recoveryCode, QString userId) override
    {
        Gate gate = enter(QStringLiteral("recover"), recoveryCode + QLatin1Char(' ') + userId);
        co_await gate;
        co_return AuthenticatorV3Remote(recovered);
    }
    QCoro::Task<qint64> push(VaultSyncSnapshot snapshot, std::optional<qint64> baseRevision, QString userId) override
    {
        pushed.push_back(std::move(snapshot));
        Gate gate = enter(QStringLiteral("push"), QStringLiteral("base=%1 %2").arg(baseRevision ? QString::number(*baseRevision) : QStringLiteral("-"), userId));
        co_await gate;
        co_return ++revision;
    }

    // Resumes the held call that came `index`-th among those still held.
    void release(std::size_t index = 0)
    {
        ASSERT_LT(index, m_held.size());
        const std::coroutine_handle<> handle = m_held[index];
        m_held.erase(m_held.begin() + std::ptrdiff_t(index));
        handle.resume();
    }
    std::size_t heldCount() const { return m_held.size(); }

    AuthenticatorV3Remote remote;
    AuthenticatorV3Remote legacy;
    AuthenticatorV3Remote recovered;
    AuthenticatorV3RecoverySetup setup{QStringLiteral("key-1"), QStringLiteral("code-1")};
    qint64 revision = 0;
    std::map<QString, std::exception_ptr> failNext;
    bool hold = false;
    QStringList calls;
    std::vector<VaultSyncSnapshot> pushed;

private:
    struct Gate {
        FakeAuthenticatorV3Sync &fake;
        QString name;
        bool await_ready() const noexcept { return !fake.hold; }
        void await_suspend(std::coroutine_handle<> handle) { fake.m_held.push_back(handle); }
        void await_resume() const
        {
            const auto failure = fake.failNext.find(name);
            if (failure == fake.failNext.end())
                return;
            const std::exception_ptr error = failure->second;
            fake.failNext.erase(failure);
            std::rethrow_exception(error);
        }
    };

    // Awaited as a named value: GCC 12 mishandles temporaries inside a co_await expression.
    Gate enter(const QString &name, const QString &arguments)
    {
        calls << name + QLatin1Char(' ') + arguments;
        return Gate{*this, name};
    }

    std::vector<std::coroutine_handle<>> m_held;
};

} // namespace tavrix::test
