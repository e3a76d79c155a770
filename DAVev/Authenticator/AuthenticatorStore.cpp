#include "DAVev/Authenticator/AuthenticatorStore.h"

#include "DAVev/Authenticator/AuthenticatorV3API.h"
#include "DAVev/Authenticator/AuthenticatorV3Sync.h"
#include "DAVev/Authenticator/AuthenticatorV3SyncError.h"
#include "DAVev/Authenticator/Engine/OTPGenerator.h"
#include "DAVev/Authenticator/SnapshotMerge.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Core/SystemLocale.h"
#include "DAVev/Net/CorvathNativeSessionV3Controller.h"
#include "DAVev/Net/CorvathV3APIClient.h"
#include "DAVev/Net/CorvathV3Configuration.h"
#include "DAVev/Net/KeychainCorvathV3SessionStore.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/Scheduler.h"
#include "Platform/Secrets/OwnerAuthentication.h"

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <QSet>

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <limits>
#include <memory>
#include <utility>

namespace tavrix {

namespace {

const QString storeLogCategory = QStringLiteral("auth");

// One more edit of a record; false when its counter cannot grow any further.
bool bumpVersion(qint64 &version)
{
    if (version == std::numeric_limits<qint64>::max())
        return false;
    ++version;
    return true;
}

bool touchAccount(VaultAccount &account, double nowMs)
{
    account.updatedAt = nowMs;
    return bumpVersion(account.version);
}

template <typename Record>
Record *firstWithId(QList<Record> &records, const QUuid &id)
{
    for (Record &record : records) {
        if (record.id == id)
            return &record;
    }
    return nullptr;
}

VaultAccount *firstAccountWithId(QList<VaultAccount> &accounts, const QUuid &id)
{
    for (VaultAccount &account : accounts) {
        if (account.id() == id)
            return &account;
    }
    return nullptr;
}

// The collator of the user's collation locale, ignoring case.
std::unique_ptr<icu::Collator> vaultCollator()
{
    const QString name = SystemLocale::name("LC_COLLATE");
    const icu::Locale locale(SystemLocale::language(name).toStdString().c_str(), SystemLocale::region(name).toStdString().c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator)
        return nullptr;
    collator->setStrength(icu::Collator::SECONDARY);
    return collator;
}

bool collatesBefore(const icu::Collator *collator, const QString &a, const QString &b)
{
    if (!collator)
        return a.compare(b, Qt::CaseInsensitive) < 0;
    UErrorCode status = U_ZERO_ERROR;
    return collator->compare(icu::UnicodeString(reinterpret_cast<const char16_t *>(a.utf16()), int32_t(a.size())),
                             icu::UnicodeString(reinterpret_cast<const char16_t *>(b.utf16()), int32_t(b.size())), status)
        == UCOL_LESS;
}

// Ordinal order of Unicode scalar values of the composed forms.
bool sortIndexBefore(const QString &a, const QString &b)
{
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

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

AuthenticatorStore::AuthenticatorStore(Services services, QObject *parent)
    : QObject(parent), m_environmentID(services.environmentID), m_keychain(services.keychain), m_preferences(services.preferences), m_scheduler(services.scheduler),
      m_owner(services.ownerAuthentication), m_cache(services.environmentID, services.keychain),
      m_tick(services.scheduler.now()), m_lockEnabled(services.preferences.boolOr(lockPreference, true))
{
    askCanLock();
}

AuthenticatorStore::~AuthenticatorStore()
{
    stopTicking();
}

double AuthenticatorStore::nowMs() const
{
    return m_scheduler.now() * 1000.0;
}

void AuthenticatorStore::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged();
}

void AuthenticatorStore::setSelectedFilter(const AuthFilter &filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    emit selectedFilterChanged();
}

void AuthenticatorStore::setHasUnsynced(bool hasUnsynced)
{
    if (m_hasUnsynced == hasUnsynced)
        return;
    m_hasUnsynced = hasUnsynced;
    emit hasUnsyncedChanged();
}

void AuthenticatorStore::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = std::move(phase);
    emit phaseChanged();
}

void AuthenticatorStore::setSnapshot(VaultSyncSnapshot snapshot)
{
    m_snapshot = std::move(snapshot);
    emit snapshotChanged();
}

void AuthenticatorStore::setLocked(bool locked)
{
    if (m_isLocked == locked)
        return;
    m_isLocked = locked;
    emit isLockedChanged();
}

void AuthenticatorStore::setCanLock(bool canLock)
{
    if (m_canLock == canLock)
        return;
    m_canLock = canLock;
    emit canLockChanged();
}

void AuthenticatorStore::setAuthenticating(bool authenticating)
{
    if (m_authenticating == authenticating)
        return;
    m_authenticating = authenticating;
    emit isAuthenticatingChanged();
}

void AuthenticatorStore::setLockNotice(const QString &notice)
{
    if (m_lockNotice == notice)
        return;
    m_lockNotice = notice;
    emit lockNoticeChanged();
}

void AuthenticatorStore::setStorageProblem(std::optional<qint32> status, bool fileSetAside)
{
    const QString text = status ? L10n::string(QStringLiteral("keychain.error.") + platform::Keychain::statusName(*status))
        : fileSetAside          ? L10n::string(QStringLiteral("auth.vault.unloadable"))
                                : QString();
    if (m_storageProblem == text)
        return;
    m_storageProblem = text;
    emit vaultStorageProblemChanged();
}

// Local vault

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
        setStorageProblem(result.keyringFailure, result.unloadable);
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
    setStorageProblem(std::nullopt);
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
            setStorageProblem(result.keyringFailure);
        }
    }
    m_persisting = false;
    for (const auto &wake : std::exchange(m_persistDone, {}))
        wake();
}

QCoro::Task<bool> AuthenticatorStore::finishSaving(double bound)
{
    if (m_persisting) {
        FirstWake woken;
        m_persistDone.append(woken.wake());
        const platform::TimerHandle timer = m_scheduler.after(bound, woken.wake());
        co_await woken;
        timer.cancel();
    }
    if (m_persisting)
        Log::error(storeLogCategory, QStringLiteral("vault save still running at quit after %1 s").arg(bound));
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

// Lock

bool AuthenticatorStore::lockable() const
{
    return m_lockEnabled && canReadVault() && m_canLock;
}

QCoro::Task<void> AuthenticatorStore::askCanLock()
{
    const bool can = co_await m_owner.canEvaluate();
    setCanLock(can);
    if (!can)
        setLocked(false);
}

void AuthenticatorStore::setLockEnabled(bool enabled)
{
    if (m_lockEnabled != enabled) {
        m_lockEnabled = enabled;
        emit lockEnabledChanged();
    }
    m_preferences.set(lockPreference, enabled);
    if (enabled) {
        m_unlockedUntil.reset();
        setLocked(lockable());
    } else {
        setLocked(false);
    }
}

void AuthenticatorStore::evaluateLockOnOpen()
{
    const bool inGrace = m_unlockedUntil && m_scheduler.now() < *m_unlockedUntil;
    setLocked(lockable() && !inGrace);
    askCanLock();
}

void AuthenticatorStore::lockNow()
{
    m_unlockedUntil.reset();
    setLocked(lockable());
}

QCoro::Task<void> AuthenticatorStore::unlock()
{
    if (m_authenticating)
        co_return;
    setAuthenticating(true);
    setLockNotice({});
    QString reason = L10n::string(QStringLiteral("auth.lock.reason"));
    const auto outcome = co_await m_owner.authenticate(std::move(reason));
    if (outcome == platform::OwnerAuthentication::Outcome::authenticated) {
        m_unlockedUntil = m_scheduler.now() + unlockGrace;
        setLocked(false);
    } else if (outcome == platform::OwnerAuthentication::Outcome::noAgent) {
        setLockNotice(QStringLiteral("auth.lock.noAgent"));
    }
    setAuthenticating(false);
}

// Tick

void AuthenticatorStore::startTicking()
{
    m_tick = m_scheduler.now();
    emit tickChanged();
    if (m_ticker.isValid() || m_tickAlignment.isValid())
        return;
    const double now = m_scheduler.now();
    double delay = std::ceil(now) - now;
    if (delay <= 0)
        delay = 1;
    const auto fire = [this] {
        m_tick = m_scheduler.now();
        emit tickChanged();
    };
    m_tickAlignment = m_scheduler.after(delay, [this, fire] {
        m_tickAlignment = {};
        fire();
        m_ticker = m_scheduler.every(1.0, fire);
    });
}

void AuthenticatorStore::stopTicking()
{
    m_tickAlignment.cancel();
    m_ticker.cancel();
    m_tickAlignment = {};
    m_ticker = {};
}

// Derived lists

QList<VaultAccount> AuthenticatorStore::visibleAccounts() const
{
    const QString needle = m_query.trimmed().toLower();
    QList<VaultAccount> shown;
    for (const VaultAccount &account : m_snapshot.liveAccounts()) {
        if (m_filter.kind == AuthFilter::Kind::favorites && !account.isPinned())
            continue;
        if (m_filter.kind == AuthFilter::Kind::folder && account.folderId != m_filter.folderId)
            continue;
        if (!needle.isEmpty() && !account.otp.issuer.value_or(QString()).toLower().contains(needle)
            && !account.otp.accountName.toLower().contains(needle))
            continue;
        shown.append(account);
    }
    const auto collator = vaultCollator();
    std::stable_sort(shown.begin(), shown.end(), [&](const VaultAccount &a, const VaultAccount &b) {
        if (a.isPinned() != b.isPinned())
            return a.isPinned();
        if (a.sortIndex.isEmpty() != b.sortIndex.isEmpty())
            return !a.sortIndex.isEmpty();
        if (!a.sortIndex.isEmpty() && a.sortIndex != b.sortIndex)
            return sortIndexBefore(a.sortIndex, b.sortIndex);
        return collatesBefore(collator.get(), a.otp.issuer.value_or(a.otp.accountName), b.otp.issuer.value_or(b.otp.accountName));
    });
    return shown;
}

QList<Folder> AuthenticatorStore::folders() const
{
    QList<Folder> live;
    for (const Folder &folder : m_snapshot.folders) {
        if (!folder.isDeleted)
            live.append(folder);
    }
    const auto collator = vaultCollator();
    std::stable_sort(live.begin(), live.end(),
                     [&](const Folder &a, const Folder &b) { return collatesBefore(collator.get(), a.name, b.name); });
    return live;
}

// Edits

QCoro::Task<bool> AuthenticatorStore::mutate(Change change, bool push)
{
    if (!m_isLoggedIn())
        co_return false;
    co_await retryUnreadFile();
    if (!m_isLoggedIn() || m_fileUnread)
        co_return false;
    VaultSyncSnapshot edited = m_snapshot;
    if (!change(edited, nowMs())) {
        Log::error(storeLogCategory, QStringLiteral("vault edit refused: a record's version cannot grow any further"));
        co_return false;
    }
    setSnapshot(std::move(edited));
    setHasUnsynced(true);
    const VaultSyncSnapshot pushed = m_snapshot;
    const std::optional<QString> user = m_userId();
    co_await persist();
    if (!push || !m_v3Sync || !user)
        co_return true;
    const bool done = co_await pushEdit(pushed, *user);
    co_return done;
}

QCoro::Task<bool> AuthenticatorStore::add(QList<OTPAccount> accounts)
{
    if (accounts.isEmpty())
        co_return false;
    const double stamp = nowMs();
    const Change change = [accounts = std::move(accounts), stamp](VaultSyncSnapshot &vault, double) {
        for (const OTPAccount &otp : accounts) {
            const auto same = std::find_if(vault.accounts.begin(), vault.accounts.end(), [&](const VaultAccount &a) {
                return !a.isDeleted && a.otp.secret == otp.secret && a.otp.issuer == otp.issuer && a.otp.accountName == otp.accountName;
            });
            if (same != vault.accounts.end()) {
                if (!touchAccount(*same, stamp))
                    return false;
                continue;
            }
            vault.accounts.removeIf([&](const VaultAccount &a) { return a.id() == otp.id; });
            VaultAccount record;
            record.otp = otp;
            record.createdAt = stamp;
            record.updatedAt = stamp;
            vault.accounts.append(record);
        }
        return true;
    };
    const bool done = co_await mutate(change, true);
    co_return done;
}

QCoro::Task<bool> AuthenticatorStore::deleteAccount(QUuid id)
{
    const Change change = [id](VaultSyncSnapshot &vault, double now) {
        VaultAccount *account = firstAccountWithId(vault.accounts, id);
        if (!account)
            return true;
        account->isDeleted = true;
        return touchAccount(*account, now);
    };
    const bool done = co_await mutate(change);
    co_return done;
}

QCoro::Task<bool> AuthenticatorStore::toggleFavorite(QUuid id)
{
    const Change change = [id](VaultSyncSnapshot &vault, double now) {
        VaultAccount *account = firstAccountWithId(vault.accounts, id);
        if (!account)
            return true;
        account->favorite = !account->isPinned();
        return touchAccount(*account, now);
    };
    const bool done = co_await mutate(change);
    co_return done;
}

QCoro::Task<bool> AuthenticatorStore::advanceCounter(QUuid id)
{
    const Change change = [id](VaultSyncSnapshot &vault, double now) {
        VaultAccount *account = firstAccountWithId(vault.accounts, id);
        if (!account || account->otp.type != OTPType::hotp)
            return true;
        account->otp = OTPGenerator::advanced(account->otp);
        return touchAccount(*account, now);
    };
    const bool done = co_await mutate(change);
    co_return done;
}

QCoro::Task<bool> AuthenticatorStore::updateAccount(QUuid id, std::optional<QString> issuer, QString accountName)
{
    const Change change = [id, issuer = std::move(issuer), accountName = std::move(accountName)](VaultSyncSnapshot &vault, double now) {
        VaultAccount *account = firstAccountWithId(vault.accounts, id);
        if (!account)
            return true;
        account->otp.issuer = issuer;
        account->otp.accountName = accountName;
        return touchAccount(*account, now);
    };
    const bool done = co_await mutate(change);
    co_return done;
}

QCoro::Task<void> AuthenticatorStore::setFolder(QUuid id, std::optional<QUuid> folderId)
{
    const Change change = [id, folderId](VaultSyncSnapshot &vault, double now) {
        VaultAccount *account = firstAccountWithId(vault.accounts, id);
        if (!account)
            return true;
        account->folderId = folderId;
        return touchAccount(*account, now);
    };
    co_await mutate(change);
}

QCoro::Task<std::optional<QUuid>> AuthenticatorStore::createFolder(QString name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;
    const Folder folder{QUuid::createUuid(), trimmed, std::nullopt, QString(), 1, false};
    const Change change = [folder](VaultSyncSnapshot &vault, double) {
        vault.folders.append(folder);
        return true;
    };
    const bool made = co_await mutate(change);
    co_return made ? std::optional<QUuid>(folder.id) : std::nullopt;
}

QCoro::Task<void> AuthenticatorStore::renameFolder(QUuid id, QString name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return;
    const Change change = [id, trimmed](VaultSyncSnapshot &vault, double) {
        Folder *folder = firstWithId(vault.folders, id);
        if (!folder)
            return true;
        folder->name = trimmed;
        return bumpVersion(folder->version);
    };
    co_await mutate(change);
}

QCoro::Task<void> AuthenticatorStore::deleteFolder(QUuid id)
{
    const Change change = [id](VaultSyncSnapshot &vault, double now) {
        if (Folder *folder = firstWithId(vault.folders, id)) {
            folder->isDeleted = true;
            if (!bumpVersion(folder->version))
                return false;
        }
        for (VaultAccount &account : vault.accounts) {
            if (account.folderId != id)
                continue;
            account.folderId.reset();
            if (!touchAccount(account, now))
                return false;
        }
        return true;
    };
    co_await mutate(change);
    if (m_filter == AuthFilter::folder(id))
        setSelectedFilter({});
}

// Cloud sync

void AuthenticatorStore::configureV3(const QUrl &baseURL, CorvathNativeSessionV3Controller &sessions, platform::HttpTransport &http)
{
    const QString &environmentID = m_environmentID;
    if (CorvathV3Configuration::storageNamespace(baseURL) != environmentID || sessions.environmentID() != environmentID)
        qFatal("The vault sync was wired to another environment than the vault's.");
    m_apiClient = std::make_unique<CorvathV3APIClient>(baseURL, sessions, http);
    m_v3API = std::make_unique<AuthenticatorV3API>(*m_apiClient);
    m_materialStore = std::make_unique<KeychainCorvathV3SessionStore>(KeychainCorvathV3SessionStore::defaultService, environmentID,
                                                                      m_preferences, m_keychain);
    m_ownedSync = std::make_unique<AuthenticatorV3Sync>(*m_v3API, *m_materialStore, sessions);
    configureV3(*m_ownedSync);
}

void AuthenticatorStore::configureV3(AuthenticatorV3Syncing &sync)
{
    m_v3Sync = &sync;
    setCloudState(std::nullopt, {});
}

void AuthenticatorStore::setCloudState(std::optional<QString> owner, CloudEncryptionState state)
{
    m_cloudOwner = std::move(owner);
    if (m_cloudState == state)
        return;
    m_cloudState = std::move(state);
    emit cloudEncryptionStateChanged();
}

void AuthenticatorStore::setCloudBusy(std::optional<QUuid> operation)
{
    const bool was = isCloudEncryptionBusy();
    m_cloudBusy = operation;
    if (was != isCloudEncryptionBusy())
        emit isCloudEncryptionBusyChanged();
}

void AuthenticatorStore::releaseCloudBusy(const QUuid &operation)
{
    if (m_cloudBusy == operation)
        setCloudBusy(std::nullopt);
}

bool AuthenticatorStore::generationHolds(const QString &userId, qint64 generation) const
{
    return m_loadGen == generation && m_isLoggedIn() && m_userId() == userId;
}

bool AuthenticatorStore::cloudEncryptionOperationIsCurrent(const QString &userId, qint64 generation, const QUuid &operation) const
{
    return generationHolds(userId, generation) && m_cloudBusy == operation;
}

void AuthenticatorStore::markSynced(qint64 revision, const VaultSyncSnapshot &pushed)
{
    m_baseUpdatedAt = revision;
    if (m_snapshot == pushed)
        setHasUnsynced(false);
    m_lastSyncedAt = m_scheduler.now();
    emit lastSyncedAtChanged();
}

QString AuthenticatorStore::message(std::exception_ptr error)
{
    const auto apiText = [](const CorvathV3APIError &api) {
        return api.kind() == CorvathV3APIError::Kind::invalidResponse ? L10n::string(QStringLiteral("error.net.requestFail")) : api.message();
    };
    try {
        std::rethrow_exception(error);
    } catch (const CorvathV3APIError &api) {
        return apiText(api);
    } catch (const AuthenticatorV3SyncError &sync) {
        switch (sync.value()) {
        case AuthenticatorV3SyncError::Case::api:
            return apiText(*sync.apiError());
        case AuthenticatorV3SyncError::Case::conflict:
            return L10n::string(QStringLiteral("auth.sync.checkFail"));
        case AuthenticatorV3SyncError::Case::invalidRecoveryKey:
            return L10n::string(QStringLiteral("auth.v3.recovery.invalid"));
        case AuthenticatorV3SyncError::Case::recoveryKeyRequired:
            return L10n::string(QStringLiteral("auth.v3.recovery.required"));
        case AuthenticatorV3SyncError::Case::encryptionSetupRequired:
            return L10n::string(QStringLiteral("auth.v3.backup.required"));
        case AuthenticatorV3SyncError::Case::crypto:
            // A locked or missing keyring is the usual cause here: say what to start or unlock.
            if (const auto status = sync.keyringStatus())
                return L10n::string(QStringLiteral("keychain.error.") + platform::Keychain::statusName(*status));
            return L10n::string(QStringLiteral("auth.v3.crypto.failed"));
        }
    } catch (...) {
    }
    return L10n::string(QStringLiteral("error.net.generic"));
}

QCoro::Task<AuthenticatorStore::CloudFetchResult> AuthenticatorStore::cloudFetch(QString userId)
{
    if (!m_v3Sync)
        throw AuthenticatorV3SyncError::api(CorvathV3APIError::invalidResponse());
    AuthenticatorV3Syncing &sync = *m_v3Sync;
    const AuthenticatorV3Remote remote = co_await sync.fetch(userId);
    if (remote.exists)
        co_return CloudFetchResult{remote, {CloudEncryptionState::Kind::ready, {}}};
    const AuthenticatorV3Remote legacy = co_await sync.fetchLegacyVault(userId);
    const VaultSyncSnapshot merged = SnapshotMerge::merge(m_snapshot, legacy.snapshot.value_or(VaultSyncSnapshot{}));
    const AuthenticatorV3RecoverySetup setup = co_await sync.prepareEncryption(merged, userId);
    co_return CloudFetchResult{{legacy.exists, legacy.snapshot, std::nullopt},
                               {CloudEncryptionState::Kind::needsBackup, setup.recoveryCode}};
}

QCoro::Task<qint64> AuthenticatorStore::cloudPush(VaultSyncSnapshot snapshot, std::optional<qint64> baseRevision, QString userId)
{
    if (m_cloudOwner != userId || m_cloudState.kind != CloudEncryptionState::Kind::ready)
        throw AuthenticatorV3SyncError::of(m_cloudState.kind == CloudEncryptionState::Kind::needsRecovery
                                               ? AuthenticatorV3SyncError::Case::recoveryKeyRequired
                                               : AuthenticatorV3SyncError::Case::encryptionSetupRequired);
    if (!m_v3Sync)
        throw AuthenticatorV3SyncError::api(CorvathV3APIError::invalidResponse());
    const qint64 revision = co_await m_v3Sync->push(snapshot, baseRevision, userId);
    co_return revision;
}

void AuthenticatorStore::applyCloudFetchFailure(std::exception_ptr error, const QString &userId)
{
    const AuthenticatorV3SyncError mapped = AuthenticatorV3Sync::map(error);
    if (mapped.value() == AuthenticatorV3SyncError::Case::recoveryKeyRequired) {
        setCloudState(userId, {CloudEncryptionState::Kind::needsRecovery, {}});
        return;
    }
    if (m_cloudOwner == userId && m_cloudState.kind == CloudEncryptionState::Kind::ready)
        return;
    setCloudState(userId, {CloudEncryptionState::Kind::failed, message(error)});
}

// The edit's push, and on a conflict one fetch, merge and push more.
QCoro::Task<bool> AuthenticatorStore::pushEdit(VaultSyncSnapshot pushed, QString user)
{
    const qint64 gen = m_loadGen;
    ++m_mutatingCount;
    const auto failed = [this, &user, gen](std::exception_ptr error) {
        if (!generationHolds(user, gen))
            return;
        setHasUnsynced(true);
        if (m_snapshot.liveAccounts().isEmpty())
            setPhase({Phase::Kind::failed, message(error)});
    };
    std::exception_ptr error;
    bool conflict = false;
    try {
        const std::optional<qint64> base = m_baseUpdatedAt;
        const qint64 revision = co_await cloudPush(pushed, base, user);
        --m_mutatingCount;
        if (!generationHolds(user, gen))
            co_return false;
        markSynced(revision, pushed);
        co_await persist();
        co_return true;
    } catch (const AuthenticatorV3SyncError &sync) {
        conflict = sync.value() == AuthenticatorV3SyncError::Case::conflict;
        error = std::current_exception();
    } catch (...) {
        error = std::current_exception();
    }
    if (!conflict) {
        --m_mutatingCount;
        failed(error);
        co_return false;
    }
    try {
        const CloudFetchResult fetched = co_await cloudFetch(user);
        if (!generationHolds(user, gen)) {
            --m_mutatingCount;
            co_return false;
        }
        setCloudState(user, fetched.encryptionState);
        setSnapshot(SnapshotMerge::merge(m_snapshot, fetched.remote.snapshot.value_or(VaultSyncSnapshot{})));
        const VaultSyncSnapshot merged = m_snapshot;
        const qint64 revision = co_await cloudPush(merged, fetched.remote.updatedAt, user);
        --m_mutatingCount;
        if (!generationHolds(user, gen))
            co_return false;
        markSynced(revision, merged);
        co_await persist();
        co_return true;
    } catch (...) {
        error = std::current_exception();
    }
    --m_mutatingCount;
    failed(error);
    co_return false;
}

QCoro::Task<void> AuthenticatorStore::retryV3EncryptionSetup()
{
    setCloudState(m_userId(), {});
    co_await refresh();
}

QCoro::Task<bool> AuthenticatorStore::confirmV3RecoveryBackup()
{
    const std::optional<QString> user = m_userId();
    if (isCloudEncryptionBusy() || m_cloudState.kind != CloudEncryptionState::Kind::needsBackup || !m_v3Sync || !user
        || m_cloudOwner != user)
        co_return false;
    const qint64 gen = m_loadGen;
    const QUuid operation = QUuid::createUuid();
    setCloudBusy(operation);
    ++m_mutatingCount;
    const VaultSyncSnapshot pushed = m_snapshot;
    std::optional<qint64> revision;
    std::exception_ptr error;
    try {
        revision = co_await m_v3Sync->push(pushed, std::nullopt, *user);
    } catch (...) {
        error = std::current_exception();
    }
    --m_mutatingCount;
    const bool current = cloudEncryptionOperationIsCurrent(*user, gen, operation);
    releaseCloudBusy(operation);
    if (!current)
        co_return false;
    if (revision) {
        markSynced(*revision, pushed);
        setCloudState(*user, {CloudEncryptionState::Kind::ready, {}});
        setPhase({Phase::Kind::loaded, {}});
        co_await persist();
        co_return true;
    }
    setHasUnsynced(true);
    if (m_cloudState.kind != CloudEncryptionState::Kind::needsBackup)
        setCloudState(*user, {CloudEncryptionState::Kind::failed, message(error)});
    co_await persist();
    co_return false;
}

QCoro::Task<bool> AuthenticatorStore::recoverV3(QString recoveryCode)
{
    const QString code = recoveryCode.trimmed();
    const std::optional<QString> user = m_userId();
    if (isCloudEncryptionBusy() || code.isEmpty() || !m_v3Sync || !user)
        co_return false;
    const qint64 gen = m_loadGen;
    const QUuid operation = QUuid::createUuid();
    setCloudBusy(operation);
    std::optional<AuthenticatorV3Remote> remote;
    std::exception_ptr error;
    try {
        remote = co_await m_v3Sync->recover(code, *user);
    } catch (...) {
        error = std::current_exception();
    }
    const bool current = cloudEncryptionOperationIsCurrent(*user, gen, operation);
    releaseCloudBusy(operation);
    if (!current)
        co_return false;
    if (remote) {
        const VaultSyncSnapshot server = remote->snapshot.value_or(VaultSyncSnapshot{});
        setSnapshot(SnapshotMerge::merge(m_snapshot, server));
        m_baseUpdatedAt = remote->updatedAt;
        setHasUnsynced(m_snapshot != server);
        setCloudState(*user, {CloudEncryptionState::Kind::ready, {}});
        m_lastSyncedAt = m_scheduler.now();
        emit lastSyncedAtChanged();
        pruneFilter();
        setPhase({Phase::Kind::loaded, {}});
        co_await persist();
        co_return true;
    }
    const bool wrongCode = AuthenticatorV3Sync::map(error).value() == AuthenticatorV3SyncError::Case::invalidRecoveryKey;
    const QString text = message(error);
    setCloudState(*user, wrongCode ? CloudEncryptionState{CloudEncryptionState::Kind::needsRecovery, {}}
                                   : CloudEncryptionState{CloudEncryptionState::Kind::failed, text});
    if (m_snapshot.liveAccounts().isEmpty())
        setPhase({Phase::Kind::failed, text});
    co_return false;
}

QCoro::Task<std::optional<int>> AuthenticatorStore::countOnlyOn(bool local)
{
    const std::optional<QString> user = m_userId();
    if (!m_v3Sync || !user)
        co_return std::nullopt;
    const qint64 gen = m_loadGen;
    std::optional<CloudFetchResult> fetched;
    try {
        fetched = co_await cloudFetch(*user);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!generationHolds(*user, gen))
        co_return std::nullopt;
    setCloudState(*user, fetched->encryptionState);
    const QList<VaultAccount> serverLive = fetched->remote.snapshot.value_or(VaultSyncSnapshot{}).liveAccounts();
    const QList<VaultAccount> localLive = m_snapshot.liveAccounts();
    const QList<VaultAccount> &counted = local ? localLive : serverLive;
    const QList<VaultAccount> &other = local ? serverLive : localLive;
    QSet<QUuid> otherIds;
    for (const VaultAccount &account : other)
        otherIds.insert(account.id());
    co_return int(std::count_if(counted.begin(), counted.end(), [&](const VaultAccount &a) { return !otherIds.contains(a.id()); }));
}

QCoro::Task<std::optional<int>> AuthenticatorStore::localOnlyLiveCount()
{
    return countOnlyOn(true);
}

QCoro::Task<std::optional<int>> AuthenticatorStore::serverOnlyLiveCount()
{
    return countOnlyOn(false);
}

QCoro::Task<void> AuthenticatorStore::runManualSync(Resolve resolve)
{
    const std::optional<QString> user = m_userId();
    if (!m_isLoggedIn() || !m_v3Sync || !user)
        co_return;
    const qint64 gen = ++m_loadGen;
    ++m_mutatingCount;
    std::optional<CloudFetchResult> fetched;
    std::exception_ptr error;
    try {
        fetched = co_await cloudFetch(*user);
    } catch (...) {
        error = std::current_exception();
    }
    if (!generationHolds(*user, gen)) {
        --m_mutatingCount;
        co_return;
    }
    if (error) {
        --m_mutatingCount;
        setPhase({Phase::Kind::failed, message(error)});
        co_return;
    }
    setCloudState(*user, fetched->encryptionState);
    const VaultSyncSnapshot server = fetched->remote.snapshot.value_or(VaultSyncSnapshot{});
    const VaultSyncSnapshot resolved = resolve(m_snapshot, server);
    setSnapshot(resolved);
    if (resolved == server) {
        --m_mutatingCount;
        m_baseUpdatedAt = fetched->remote.updatedAt;
        setHasUnsynced(false);
        m_lastSyncedAt = m_scheduler.now();
        emit lastSyncedAtChanged();
        pruneFilter();
        setPhase({Phase::Kind::loaded, {}});
        co_await persist();
        co_return;
    }
    std::optional<qint64> revision;
    try {
        revision = co_await cloudPush(resolved, fetched->remote.updatedAt, *user);
    } catch (...) {
        error = std::current_exception();
    }
    --m_mutatingCount;
    if (!generationHolds(*user, gen))
        co_return;
    if (!revision) {
        setPhase({Phase::Kind::failed, message(error)});
        co_return;
    }
    markSynced(*revision, resolved);
    pruneFilter();
    setPhase({Phase::Kind::loaded, {}});
    co_await persist();
}

QCoro::Task<void> AuthenticatorStore::pullFromCloud()
{
    return runManualSync([](const VaultSyncSnapshot &, const VaultSyncSnapshot &server) { return server; });
}

QCoro::Task<void> AuthenticatorStore::pushToCloud()
{
    return runManualSync([](const VaultSyncSnapshot &local, const VaultSyncSnapshot &) { return local; });
}

QCoro::Task<void> AuthenticatorStore::mergeWithCloud()
{
    return runManualSync(&SnapshotMerge::unionOf);
}

} // namespace tavrix
