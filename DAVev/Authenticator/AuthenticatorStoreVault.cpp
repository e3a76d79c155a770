#include "DAVev/Authenticator/AuthenticatorStore.h"

#include "DAVev/Authenticator/AuthenticatorV3Sync.h"
#include "DAVev/Authenticator/SnapshotMerge.h"
#include "DAVev/Core/Log.h"
#include "Platform/Runtime/Scheduler.h"

#include <algorithm>
#include <coroutine>
#include <memory>
#include <utility>

namespace tavrix {

namespace {

// Resumes the awaiting coroutine on the first of its wake-ups; the later ones do nothing.
class FirstWake {
public:
    std::function<void()> wake() const
    {
        return [handle = m_handle] {
            if (const std::coroutine_handle<> waiting = std::exchange(*handle, {}))
                waiting.resume();
        };
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { *m_handle = handle; }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<std::coroutine_handle<>> m_handle = std::make_shared<std::coroutine_handle<>>();
};

} // namespace

QCoro::Task<void> AuthenticatorStore::loadCache()
{
    if (!m_isLoggedIn()) {
        Log::event(storeLogCategory, QStringLiteral("loadCache skipped: signed out"));
        co_return;
    }
    if (m_saveOwed) {
        // The file is older than the vault in memory: write it instead of reading it.
        co_await persist();
        co_return;
    }
    const qint64 gen = m_loadGen;
    const std::optional<QString> user = m_userId();
    ++m_loadsInFlight;
    platform::AsyncGate::Hold hold(m_cacheGate);
    co_await hold.enter();
    const AuthVaultCache::LoadResult result = co_await m_cache.load(user);
    --m_loadsInFlight;
    // Applied before the gate opens: a refresh waiting at it starts a new generation.
    const bool current = gen == m_loadGen && m_isLoggedIn() && m_userId() == user;
    if (current) {
        m_fileUnread = result.keyringFailure.has_value();
        m_keyringProblem = result.keyringFailure;
        m_keptAs = result.unloadable ? result.keptAs : QString();
        updateStorageProblem();
        if (result.outcome == AuthVaultCache::Outcome::loaded)
            applyLoaded(*result.cached);
    }
    hold.leave();
    if (current && result.outcome == AuthVaultCache::Outcome::ownerMismatch)
        co_await setAsideOtherOwner(*result.cached);
}

void AuthenticatorStore::applyLoaded(const AuthVaultCache::Cached &cached)
{
    setSnapshot(cached.snapshot);
    m_baseUpdatedAt = cached.baseUpdatedAt;
    setHasUnsynced(cached.hasUnsynced.value_or(false));
    pruneFilter();
    if (!m_snapshot.liveAccounts().isEmpty())
        setPhase({Phase::Kind::loaded, {}});
}

QCoro::Task<void> AuthenticatorStore::setAsideOtherOwner(const AuthVaultCache::Cached &cached)
{
    if (!cached.hasUnsynced.value_or(false) || !cached.userId) {
        platform::AsyncGate::Hold hold(m_cacheGate);
        co_await hold.enter();
        co_await m_cache.clear();
        hold.leave();
        resetSession();
        co_return;
    }
    // Those changes never reached the server: the file waits for its owner.
    const bool kept = m_cache.keepForOwner(*cached.userId);
    resetSession();
    if (!kept) {
        Log::error(storeLogCategory, QStringLiteral("vault of another user kept in place: it could not be moved aside"));
        m_fileUnread = true;
        co_return;
    }
    co_await loadCache();
}

void AuthenticatorStore::resetSession()
{
    ++m_loadGen;
    setSnapshot({});
    m_baseUpdatedAt.reset();
    setHasUnsynced(false);
    setSelectedFilter({});
    setPhase({});
    setCloudState(std::nullopt, {});
    setCloudBusy(std::nullopt);
    m_unlockedUntil.reset();
    setLocked(false);
    setLockNotice({});
    m_keyringProblem.reset();
    m_keptAs.clear();
    m_saveFailure.clear();
    updateStorageProblem();
    m_fileUnread = false;
    m_saveOwed = false;
}

QCoro::Task<void> AuthenticatorStore::clearLocalCache()
{
    // A file the keyring kept us from reading may hold changes nobody has seen: it stays.
    if (!m_fileUnread) {
        platform::AsyncGate::Hold hold(m_cacheGate);
        co_await hold.enter();
        co_await m_cache.clear();
    }
    resetSession();
}

QCoro::Task<void> AuthenticatorStore::refresh()
{
    if (m_loadsInFlight > 0) {
        platform::AsyncGate::Hold hold(m_cacheGate);
        co_await hold.enter();
    }
    const std::optional<QString> user = m_userId();
    if (!m_isLoggedIn() || !m_v3Sync || !user)
        co_return;
    const qint64 gen = ++m_loadGen;
    if (m_snapshot.liveAccounts().isEmpty())
        setPhase({Phase::Kind::loading, {}});
    std::optional<CloudFetchResult> fetched;
    std::exception_ptr failure;
    try {
        fetched = co_await cloudFetch(*user);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!generationHolds(*user, gen))
        co_return;
    if (failure) {
        applyCloudFetchFailure(failure, *user);
        const qsizetype live = m_snapshot.liveAccounts().size();
        Log::error(storeLogCategory, QStringLiteral("refresh failed: ") + AuthenticatorV3Sync::map(failure).diagnostic()
                                         + QStringLiteral(" \u2014 liveAccounts=") + QString::number(live));
        if (live == 0)
            setPhase({Phase::Kind::failed, message(failure)});
        co_return;
    }
    if (m_mutatingCount > 0)
        co_return;
    setCloudState(*user, fetched->encryptionState);
    const VaultSyncSnapshot server = fetched->remote.snapshot.value_or(VaultSyncSnapshot{});
    const qsizetype local = m_snapshot.liveAccounts().size();
    setSnapshot(SnapshotMerge::merge(m_snapshot, server));
    m_baseUpdatedAt = fetched->remote.updatedAt;
    const qsizetype onServer = server.liveAccounts().size();
    const qsizetype merged = m_snapshot.liveAccounts().size();
    if (onServer < merged)
        setHasUnsynced(true);
    if (onServer < local)
        Log::error(storeLogCategory, QStringLiteral("refresh: server had %1 live vs local %2 \u2014 merged to %3, kept local")
                                         .arg(onServer)
                                         .arg(local)
                                         .arg(merged));
    pruneFilter();
    m_lastSyncedAt = m_scheduler.now();
    emit lastSyncedAtChanged();
    setPhase({Phase::Kind::loaded, {}});
    co_await persist();
}

QCoro::Task<void> AuthenticatorStore::retryUnreadFile()
{
    if (m_loadsInFlight > 0) {
        platform::AsyncGate::Hold hold(m_cacheGate);
        co_await hold.enter();
    }
    if (m_fileUnread)
        co_await loadCache();
}

QCoro::Task<void> AuthenticatorStore::persist()
{
    if (!m_isLoggedIn() || m_fileUnread)
        co_return;
    m_persistWanted = true;
    if (m_persisting)
        co_return; // the running write writes the then-current vault once more
    m_persisting = true;
    while (m_persistWanted) {
        m_persistWanted = false;
        platform::AsyncGate::Hold hold(m_cacheGate);
        co_await hold.enter();
        if (!m_isLoggedIn() || m_fileUnread)
            break;
        const qint64 gen = m_loadGen;
        AuthVaultCache::Cached cached{m_userId(), m_snapshot, m_baseUpdatedAt, m_hasUnsynced};
        const AuthVaultCache::SaveResult result = co_await m_cache.save(std::move(cached));
        if (gen == m_loadGen) {
            m_saveOwed = !result.saved;
            m_keyringProblem = result.keyringFailure;
            // A file that did not load is kept under the name the notice gave once a save is done.
            if (result.saved)
                m_keptAs.clear();
            m_saveFailure = result.failure;
            updateStorageProblem();
            if (result.saved)
                m_vaultSaveState.record(std::nullopt);
            else
                m_vaultSaveState.record(result.failure.isEmpty() ? QStringLiteral("the keyring did not give its key") : result.failure);
        }
    }
    m_persisting = false;
    for (const auto &wake : std::exchange(m_persistDone, {}))
        wake();
}

QCoro::Task<bool> AuthenticatorStore::finishSaving(double bound)
{
    if (m_saveOwed && !m_persisting)
        persist();
    if (m_persisting) {
        FirstWake woken;
        m_persistDone.append(woken.wake());
        const platform::TimerHandle timer = m_scheduler.after(bound, woken.wake());
        co_await woken;
        timer.cancel();
    }
    if (m_persisting) {
        Log::error(storeLogCategory, QStringLiteral("vault save still running at quit after %1 s").arg(bound));
        if (!m_vaultSaveState.failing())
            m_vaultSaveState.record(QStringLiteral("its save did not end in time"));
    }
    co_return !m_persisting && !m_saveOwed;
}

void AuthenticatorStore::pruneFilter()
{
    if (m_filter.kind != AuthFilter::Kind::folder)
        return;
    const bool live = std::any_of(m_snapshot.folders.begin(), m_snapshot.folders.end(),
                                  [&](const Folder &f) { return f.id == m_filter.folderId && !f.isDeleted; });
    if (!live)
        setSelectedFilter({});
}

} // namespace tavrix
