#include "DAVev/Authenticator/AuthenticatorStore.h"

#include "DAVev/Authenticator/AuthenticatorV3API.h"
#include "DAVev/Authenticator/AuthenticatorV3Sync.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/SystemLocale.h"
#include "DAVev/Net/CorvathV3APIClient.h"
#include "DAVev/Net/KeychainCorvathV3SessionStore.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/Scheduler.h"
#include "Platform/Secrets/OwnerAuthentication.h"

#include <QFileInfo>

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace tavrix {

namespace {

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

} // namespace

AuthenticatorStore::AuthenticatorStore(Services services, QObject *parent)
    : QObject(parent), m_environmentID(services.environmentID), m_keychain(services.keychain), m_preferences(services.preferences), m_scheduler(services.scheduler),
      m_owner(services.ownerAuthentication), m_cache(services.environmentID, services.keychain),
      m_tick(services.scheduler.now()), m_lockEnabled(services.preferences.boolOr(lockPreference, true)),
      m_vaultSaveState(QFileInfo(m_cache.filePath()).fileName())
{
    // The quit's last try is `finishSaving`, bounded by the keyring's time-out.
    m_vaultSaveState.setWriter([this] { persist(); }, [] {});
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
    // Said once for each record more than the vault held aside before, wherever it came from.
    const qsizetype unread = m_snapshot.unreadCount();
    if (unread <= m_unreadAnnounced)
        return;
    m_unreadAnnounced = unread;
    const QString keptIn = QFileInfo(m_cache.setAsidePath()).fileName();
    for (const UnreadRecords *list : {&m_snapshot.unreadAccounts, &m_snapshot.unreadFolders, &m_snapshot.unreadTags})
        if (!list->isEmpty())
            list->log(storeLogCategory, m_cache.filePath(), keptIn);
    emit recordsSetAside(unread, keptIn);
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

void AuthenticatorStore::updateStorageProblem()
{
    QStringList lines;
    if (m_keyringProblem)
        lines << L10n::string(QStringLiteral("keychain.error.") + platform::Keychain::statusName(*m_keyringProblem));
    if (!m_keptAs.isEmpty())
        lines << L(QStringLiteral("auth.vault.unloadable"), m_keptAs);
    // A keyring failure already says why nothing was saved.
    if (!m_saveFailure.isEmpty() && !m_keyringProblem)
        lines << L(QStringLiteral("auth.vault.notSaved"), m_saveFailure);
    const QString text = lines.join(u'\n');
    if (m_storageProblem == text)
        return;
    m_storageProblem = text;
    emit vaultStorageProblemChanged();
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

bool AuthenticatorStore::matchesQuery(const OTPAccount &otp) const
{
    const QString needle = m_query.trimmed().toLower();
    return needle.isEmpty() || otp.issuer.value_or(QString()).toLower().contains(needle) || otp.accountName.toLower().contains(needle);
}

void AuthenticatorStore::reveal(const QList<OTPAccount> &accounts)
{
    if (!std::all_of(accounts.begin(), accounts.end(), [this](const OTPAccount &otp) { return matchesQuery(otp); }))
        setQuery({});
    // A new account is in no folder and no favourite yet.
    setSelectedFilter({});
}

QList<VaultAccount> AuthenticatorStore::visibleAccounts() const
{
    QList<VaultAccount> shown;
    for (const VaultAccount &account : m_snapshot.liveAccounts()) {
        if (m_filter.kind == AuthFilter::Kind::favorites && !account.isPinned())
            continue;
        if (m_filter.kind == AuthFilter::Kind::folder && account.folderId != m_filter.folderId)
            continue;
        if (!matchesQuery(account.otp))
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

} // namespace tavrix
