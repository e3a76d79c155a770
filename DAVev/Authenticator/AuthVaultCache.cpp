#include "DAVev/Authenticator/AuthVaultCache.h"

#include "DAVev/Core/Log.h"
#include "Platform/Crypto/Crypto.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileQuarantine.h"
#include "Platform/Files/JsonWriter.h"
#include "Platform/Files/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix {

using Place = platform::Keychain::Place;

namespace {

const QString vaultLogCategory = QStringLiteral("auth");

bool isProduction(const QString &environmentID)
{
    return environmentID == QLatin1String("production");
}

QByteArray vaultPathBytes(const QString &path)
{
    return QFile::encodeName(path);
}

using platform::RegularFile;

std::variant<QByteArray, RegularFile::Refusal> readVault(const QString &path)
{
    return RegularFile::read(path, AuthVaultCache::maxFileBytes);
}

QString refusalLine(const RegularFile::Refusal &refusal)
{
    using Kind = RegularFile::Refusal::Kind;
    switch (refusal.kind) {
    case Kind::tooLarge:
        return QStringLiteral("vault load: file too large (%1, limit %2 bytes)").arg(refusal.detail).arg(AuthVaultCache::maxFileBytes);
    case Kind::folder:
    case Kind::notRegular:
        return QStringLiteral("vault load: not a regular file (%1)").arg(refusal.detail);
    default:
        return QStringLiteral("vault load: file unreadable");
    }
}

template <typename Candidate>
QList<QByteArray> candidateKeys(const QList<Candidate> &candidates)
{
    QList<QByteArray> keys;
    for (const Candidate &candidate : candidates)
        keys << candidate.key;
    return keys;
}

} // namespace

AuthVaultCache::AuthVaultCache(const QString &environmentID, platform::Keychain &keychain)
    : m_dir(QDir::homePath() + QStringLiteral("/.tavrix")),
      m_filePath(m_dir + (isProduction(environmentID) ? QStringLiteral("/authenticator.vault")
                                                      : QStringLiteral("/authenticator-%1.vault").arg(environmentID))),
      m_service(isProduction(environmentID) ? QStringLiteral("me.melnor.tavrix.authvault")
                                            : QStringLiteral("me.melnor.tavrix.authvault.") + environmentID),
      m_keychain(keychain)
{
}

QString AuthVaultCache::pendingPath(const QString &ownerId) const
{
    const QByteArray digest = platform::Crypto::digest(platform::Crypto::Digest::sha256, ownerId.toUtf8());
    return m_filePath + u'.' + QString::fromLatin1(digest.toHex().left(16)) + QStringLiteral(".pending");
}

QStringList AuthVaultCache::setAsideCopies(const QString &suffixPattern) const
{
    const QString name = QFileInfo(m_filePath).fileName();
    QStringList paths;
    for (const QString &entry : QDir(m_dir).entryList({name + suffixPattern}, QDir::Files | QDir::Hidden | QDir::System))
        paths << m_dir + u'/' + entry;
    return paths;
}

QCoro::Task<AuthVaultCache::Candidates> AuthVaultCache::keyCandidates()
{
    Candidates candidates;
    for (const Place place : {Place::login, Place::dataProtection}) {
        const auto read = co_await m_keychain.read(place, m_service, keychainAccount());
        if (read.status != platform::Keychain::success && read.status != platform::Keychain::itemNotFound) {
            candidates.failure = candidates.failure.value_or(read.status);
            continue;
        }
        // Anything but 32 bytes would make the cipher pick a weaker AES: it is no key.
        if (!read.value || read.value->size() != keyLength)
            continue;
        ++candidates.copies;
        const bool known = std::any_of(candidates.keys.begin(), candidates.keys.end(),
                                       [&](const Candidate &c) { return c.key == *read.value; });
        if (!known)
            candidates.keys.append({place, *read.value});
    }
    co_return candidates;
}

QCoro::Task<qint32> AuthVaultCache::writeKey(Place place, QByteArray key)
{
    co_return co_await m_keychain.write(place, m_service, keychainAccount(), std::move(key));
}

QCoro::Task<std::optional<QByteArray>> AuthVaultCache::loadOrCreateKey(QList<Candidate> candidates)
{
    const auto login = std::find_if(candidates.begin(), candidates.end(), [](const Candidate &c) { return c.place == Place::login; });
    if (login != candidates.end()) {
        const QByteArray key = login->key;
        if (candidates.size() > 1) {
            const qint32 loginStatus = co_await writeKey(Place::login, key);
            const qint32 protectedStatus = co_await writeKey(Place::dataProtection, key);
            if (loginStatus != 0 && protectedStatus != 0)
                Log::error(vaultLogCategory, QStringLiteral("vault key reconciliation failed login=%1 protected=%2").arg(loginStatus).arg(protectedStatus));
        }
        co_return key;
    }
    if (!candidates.isEmpty()) {
        const QByteArray key = candidates.first().key;
        const qint32 loginStatus = co_await writeKey(Place::login, key);
        co_await writeKey(Place::dataProtection, key);
        if (loginStatus != 0)
            Log::error(vaultLogCategory, QStringLiteral("vault key login-keychain mirror failed status=%1").arg(loginStatus));
        co_return key;
    }
    const QByteArray key = platform::Crypto::randomBytes(keyLength);
    const qint32 loginStatus = co_await writeKey(Place::login, key);
    const qint32 protectedStatus = co_await writeKey(Place::dataProtection, key);
    if (loginStatus != 0 && protectedStatus != 0) {
        Log::error(vaultLogCategory, QStringLiteral("vault key save failed login=%1 protected=%2").arg(loginStatus).arg(protectedStatus));
        co_return std::nullopt;
    }
    if (loginStatus == 0 && protectedStatus != 0)
        Log::event(vaultLogCategory, QStringLiteral("vault key stored in login keychain fallback"));
    co_return key;
}

QString AuthVaultCache::freeBackupPath() const
{
    int attempt = 0;
    while (QFileInfo(backupPath(attempt)).exists() || QFileInfo(backupPath(attempt)).isSymLink())
        ++attempt;
    return backupPath(attempt);
}

bool AuthVaultCache::keepUnreadable(const QList<Candidate> &candidates, QString &failure)
{
    const auto read = readVault(m_filePath);
    if (const auto *refusal = std::get_if<RegularFile::Refusal>(&read); refusal && refusal->kind == RegularFile::Refusal::Kind::missing)
        return true;
    if (const auto *bytes = std::get_if<QByteArray>(&read); bytes && VaultFile::loads(*bytes, candidateKeys(candidates)))
        return true;
    // A link keeps the very bytes, and never takes a name that is already there.
    ::chmod(vaultPathBytes(m_filePath).constData(), 0600);
    for (int attempt = 0;; ++attempt) {
        const QString target = backupPath(attempt);
        if (::link(vaultPathBytes(m_filePath).constData(), vaultPathBytes(target).constData()) == 0) {
            Log::event(vaultLogCategory, QStringLiteral("preserved unreadable vault before rebuilding local cache"));
            return true;
        }
        if (errno != EEXIST) {
            failure = QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(std::strerror(errno)), target);
            Log::error(vaultLogCategory, QStringLiteral("vault recovery backup failed: ") + failure);
            return false;
        }
    }
}

void AuthVaultCache::restorePending(const std::optional<QString> &userId)
{
    if (!userId || QFile::exists(m_filePath))
        return;
    const QString pending = pendingPath(*userId);
    if (QFile::exists(pending))
        platform::FileQuarantine::moveWithoutReplacing(vaultPathBytes(pending).constData(), vaultPathBytes(m_filePath).constData());
}

bool AuthVaultCache::keepForOwner(const QString &ownerId)
{
    return platform::FileQuarantine::moveWithoutReplacing(vaultPathBytes(m_filePath).constData(),
                                                          vaultPathBytes(pendingPath(ownerId)).constData())
        == 0;
}

bool AuthVaultCache::keepUnread(const QByteArray &key, const VaultSyncSnapshot &snapshot) const
{
    const auto sealed = platform::Crypto::aesGcmSeal(key, platform::JsonWriter::compact(snapshot.unreadJson()));
    const std::optional<QString> error = sealed ? platform::AtomicFile::write(setAsidePath(), *sealed)
                                                : std::optional(QStringLiteral("the records could not be encrypted"));
    if (error)
        Log::error(vaultLogCategory, QStringLiteral("vault: the records set aside stay only in the vault: ") + *error);
    return !error;
}

AuthVaultCache::LoadResult AuthVaultCache::unloadable(const QString &line) const
{
    const QString keptAs = QFileInfo(freeBackupPath()).fileName();
    Log::error(vaultLogCategory, line);
    Log::event(vaultLogCategory, QStringLiteral("vault file kept as it is; the next save sets it aside as ") + keptAs);
    return LoadResult{Outcome::unreadable, std::nullopt, std::nullopt, true, keptAs};
}

QCoro::Task<AuthVaultCache::LoadResult> AuthVaultCache::load(std::optional<QString> userId)
{
    restorePending(userId);
    if (!QFileInfo::exists(m_filePath))
        co_return LoadResult{};
    ::chmod(vaultPathBytes(m_dir).constData(), 0700);
    ::chmod(vaultPathBytes(m_filePath).constData(), 0600);
    auto read = readVault(m_filePath);
    if (const auto *refusal = std::get_if<RegularFile::Refusal>(&read))
        co_return refusal->kind == RegularFile::Refusal::Kind::missing ? LoadResult{} : unloadable(refusalLine(*refusal));
    const QByteArray bytes = std::get<QByteArray>(std::move(read));
    const Candidates candidates = co_await keyCandidates();
    const auto keyringFailed = [&] {
        Log::error(vaultLogCategory, QStringLiteral("vault load: keychain unavailable status=%1").arg(*candidates.failure));
        return LoadResult{Outcome::unreadable, std::nullopt, candidates.failure};
    };
    if (candidates.keys.isEmpty()) {
        if (candidates.failure)
            co_return keyringFailed();
        co_return unloadable(QStringLiteral("vault load: keychain key missing/denied (%1B on disk)").arg(bytes.size()));
    }
    VaultFile::Reading reading = VaultFile::read(bytes, candidateKeys(candidates.keys), userId);
    if (reading.fault == VaultFile::Fault::sealedBoxParse)
        co_return unloadable(QStringLiteral("vault load: sealed-box parse failed"));
    if (!reading.opener) {
        if (candidates.failure)
            co_return keyringFailed();
        co_return unloadable(QStringLiteral("vault load: AES-GCM decrypt failed (key/file mismatch)"));
    }
    const Candidate opener = candidates.keys.at(*reading.opener);
    // Both places end up holding the key that works.
    const bool bothHoldIt = opener.place == Place::login && candidates.keys.size() == 1 && candidates.copies == 2;
    if (!bothHoldIt) {
        const qint32 loginStatus = co_await writeKey(Place::login, opener.key);
        co_await writeKey(Place::dataProtection, opener.key);
        if (loginStatus != 0)
            Log::error(vaultLogCategory, QStringLiteral("vault key login-keychain mirror failed status=%1").arg(loginStatus));
    }
    if (reading.fault == VaultFile::Fault::jsonDecode)
        co_return unloadable(QStringLiteral("vault load: JSON decode failed"));
    Cached cached = std::move(*reading.cached);
    if (reading.outcome == Outcome::ownerMismatch) {
        Log::event(vaultLogCategory, QStringLiteral("vault load: owner mismatch (cached≠current)"));
        co_return LoadResult{Outcome::ownerMismatch, std::move(cached), std::nullopt};
    }
    if (cached.snapshot.unreadCount() > 0)
        keepUnread(opener.key, cached.snapshot);
    Log::event(vaultLogCategory, QStringLiteral("vault load ok: %1 live / %2 total accounts")
                                     .arg(cached.snapshot.liveAccounts().size())
                                     .arg(cached.snapshot.accounts.size()));
    co_return LoadResult{Outcome::loaded, std::move(cached), std::nullopt};
}

QCoro::Task<AuthVaultCache::SaveResult> AuthVaultCache::save(Cached cached)
{
    const Candidates candidates = co_await keyCandidates();
    if (candidates.failure) {
        Log::error(vaultLogCategory, QStringLiteral("vault save: keychain unavailable status=%1").arg(*candidates.failure));
        co_return SaveResult{false, candidates.failure, QStringLiteral("the keyring did not answer (%1)")
                                                            .arg(platform::Keychain::statusName(*candidates.failure))};
    }
    SaveResult result;
    if (!keepUnreadable(candidates.keys, result.failure))
        co_return result;
    const auto key = co_await loadOrCreateKey(candidates.keys);
    if (!key) {
        Log::error(vaultLogCategory, QStringLiteral("vault save: no usable keychain storage"));
        result.keyringFailure = platform::Keychain::failed;
        result.failure = QStringLiteral("the keyring took no key");
        co_return result;
    }
    std::optional<QString> error = platform::AtomicFile::ensureFolder(m_dir);
    if (!error) {
        const auto sealed = VaultFile::seal(*key, cached);
        if (!sealed) {
            Log::error(vaultLogCategory, QStringLiteral("vault save: AES-GCM produced no combined data"));
            result.failure = QStringLiteral("the vault could not be encrypted");
            co_return result;
        }
        error = platform::AtomicFile::write(m_filePath, *sealed);
        if (!error && cached.snapshot.unreadCount() > 0)
            keepUnread(*key, cached.snapshot);
    }
    if (error) {
        Log::error(vaultLogCategory, QStringLiteral("vault save failed: ") + *error);
        // Said on screen, where a whole path does not fit: the log has it.
        result.failure = QString(*error).remove(m_dir + u'/');
        co_return result;
    }
    result.saved = true;
    co_return result;
}

QCoro::Task<void> AuthVaultCache::clear()
{
    QFile::remove(m_filePath);
    QFile::remove(setAsidePath());
    for (const QString &copy : setAsideCopies(QStringLiteral(".unreadable.bak*")))
        QFile::remove(copy);
    if (!setAsideCopies(QStringLiteral(".*.pending")).isEmpty())
        co_return;
    co_await m_keychain.remove(Place::dataProtection, m_service, keychainAccount());
    co_await m_keychain.remove(Place::login, m_service, keychainAccount());
}

} // namespace tavrix
