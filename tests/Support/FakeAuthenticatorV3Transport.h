#pragma once

#include "DAVev/Authenticator/AuthenticatorV3Transport.h"
#include "DAVev/Net/CorvathV3APIError.h"
#include "tests/Support/ManualScheduler.h"

#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace tavrix::test {

// The vault endpoints in memory: fixed read answers, every write recorded, write answers from a
// script (which may throw) or else a new revision. Writes can take virtual time. As a service,
// a write must name the current revision and becomes what reads see.
class FakeAuthenticatorV3Transport final : public AuthenticatorV3Transport {
public:
    struct Put {
        AuthenticatorVaultEnvelope envelope;
        std::optional<qint64> baseRevision;
        QString idempotencyKey;
    };

    explicit FakeAuthenticatorV3Transport(ManualScheduler &scheduler) : m_scheduler(scheduler) {}

    QCoro::Task<AuthenticatorV3Meta> fetchMeta(AuthorizationContext) override
    {
        ++reads;
        co_return AuthenticatorV3Meta(vault.meta);
    }
    QCoro::Task<AuthenticatorV3VaultRemote> fetchVault(AuthorizationContext) override
    {
        ++reads;
        if (fetchFailure)
            throw *std::exchange(fetchFailure, std::nullopt);
        co_return AuthenticatorV3VaultRemote(vault);
    }
    QCoro::Task<AuthenticatorV3LegacyRemote> fetchLegacyVault(AuthorizationContext) override
    {
        ++reads;
        co_return AuthenticatorV3LegacyRemote(legacy);
    }
    QCoro::Task<AuthenticatorV3PutResult> putVault(AuthenticatorVaultEnvelope envelope, std::optional<qint64> baseRevision,
                                                  QString idempotencyKey, AuthorizationContext) override
    {
        puts.push_back({std::move(envelope), baseRevision, std::move(idempotencyKey)});
        if (putDelay > 0)
            co_await m_scheduler.sleep(putDelay);
        if (!putAnswers.empty()) {
            const std::function<AuthenticatorV3PutResult()> answer = putAnswers.front();
            putAnswers.pop_front();
            co_return answer();
        }
        if (actsAsService) {
            if (baseRevision != (revision > 0 ? std::optional<qint64>(revision) : std::nullopt))
                throw CorvathV3APIError::http(409, QStringLiteral("SYNC_CONFLICT"), QStringLiteral("Changed."), QStringLiteral("r"));
            store(puts.back().envelope, revision + 1);
            co_return AuthenticatorV3PutResult{revision, 1'700'000'000, 64};
        }
        co_return AuthenticatorV3PutResult{++revision, 1'700'000'000, 64};
    }

    // Makes the vault stored under `revision` the one reads see.
    void store(const AuthenticatorVaultEnvelope &envelope, qint64 atRevision)
    {
        revision = atRevision;
        vault = {{true, atRevision, 1'700'000'000, 64}, envelope};
    }

    AuthenticatorV3VaultRemote vault;
    AuthenticatorV3LegacyRemote legacy;
    std::vector<Put> puts;
    std::deque<std::function<AuthenticatorV3PutResult()>> putAnswers;
    std::optional<CorvathV3APIError> fetchFailure;
    bool actsAsService = false;
    double putDelay = 0;
    qint64 revision = 0;
    int reads = 0;

private:
    ManualScheduler &m_scheduler;
};

} // namespace tavrix::test
