#include "DAVev/Authenticator/AuthenticatorStore.h"

#include "DAVev/Authenticator/Engine/OTPGenerator.h"
#include "DAVev/Core/Log.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tavrix {

namespace {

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

} // namespace

QCoro::Task<bool> AuthenticatorStore::mutate(Change change, bool push)
{
    if (!m_isLoggedIn())
        co_return false;
    co_await retryUnreadFile();
    if (!m_isLoggedIn() || m_fileUnread)
        co_return false;
    VaultSyncSnapshot edited = m_snapshot;
    if (!change(edited, nowMs())) {
        Log::error(storeLogCategory, QStringLiteral("vault edit refused: a record's version or counter cannot grow any further"));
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
    if (canModifyVault())
        reveal(accounts);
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
        // The next code after the last one would be the first one again.
        if (account->otp.counter == std::numeric_limits<quint64>::max())
            return false;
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

} // namespace tavrix
