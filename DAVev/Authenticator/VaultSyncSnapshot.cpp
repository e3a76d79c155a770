#include "DAVev/Authenticator/VaultSyncSnapshot.h"

#include "DAVev/Core/JsonReader.h"

#include <QSet>

namespace tavrix {

namespace {

template <typename Record>
nlohmann::json vaultRecordArray(const QList<Record> &records, const UnreadRecords &unread)
{
    nlohmann::json array = nlohmann::json::array();
    for (const Record &record : records)
        array.push_back(record.toJson());
    unread.appendTo(array);
    return array;
}

template <typename Record>
QList<Record> readVaultRecords(const JsonReader &reader, const char *key, UnreadRecords &unread)
{
    QList<Record> out;
    for (Record &record : unread.readEach(reader.member(key), [](const JsonReader &r) { return Record::fromJson(r); }))
        out.append(std::move(record));
    return out;
}

// Accounts are found by id: a later account with an id already taken gets one of its own, so
// that editing or deleting one never reaches the other. The new id comes from the taken one and
// the account's place, so every read of one document gives the same ids and a merge with an
// earlier read of it finds the same accounts.
QList<VaultAccount> withUniqueIds(QList<VaultAccount> accounts)
{
    QSet<QUuid> taken;
    for (qsizetype index = 0; index < accounts.size(); ++index) {
        QUuid &id = accounts[index].otp.id;
        while (taken.contains(id))
            id = QUuid::createUuidV5(id, QByteArray::number(index));
        taken.insert(id);
    }
    return accounts;
}

} // namespace

QList<VaultAccount> VaultSyncSnapshot::liveAccounts() const
{
    QList<VaultAccount> live;
    for (const VaultAccount &account : accounts) {
        if (!account.isDeleted)
            live.append(account);
    }
    return live;
}

void VaultSyncSnapshot::keepUnreadOf(const VaultSyncSnapshot &other)
{
    unreadAccounts.unite(other.unreadAccounts);
    unreadFolders.unite(other.unreadFolders);
    unreadTags.unite(other.unreadTags);
}

nlohmann::json VaultSyncSnapshot::unreadJson() const
{
    return {{"accounts", vaultRecordArray(QList<VaultAccount>(), unreadAccounts)},
            {"folders", vaultRecordArray(QList<Folder>(), unreadFolders)},
            {"tags", vaultRecordArray(QList<Tag>(), unreadTags)}};
}

nlohmann::json VaultSyncSnapshot::toJson() const
{
    return {{"accounts", vaultRecordArray(accounts, unreadAccounts)},
            {"folders", vaultRecordArray(folders, unreadFolders)},
            {"tags", vaultRecordArray(tags, unreadTags)}};
}

VaultSyncSnapshot VaultSyncSnapshot::fromJson(const JsonReader &reader)
{
    reader.expectObject();
    VaultSyncSnapshot snapshot;
    snapshot.accounts = withUniqueIds(readVaultRecords<VaultAccount>(reader, "accounts", snapshot.unreadAccounts));
    snapshot.folders = readVaultRecords<Folder>(reader, "folders", snapshot.unreadFolders);
    snapshot.tags = readVaultRecords<Tag>(reader, "tags", snapshot.unreadTags);
    return snapshot;
}

} // namespace tavrix
