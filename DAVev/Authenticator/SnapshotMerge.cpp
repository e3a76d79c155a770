#include "DAVev/Authenticator/SnapshotMerge.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tavrix {

namespace {

QUuid recordId(const VaultAccount &account)
{
    return account.id();
}

template <typename Record>
QUuid recordId(const Record &record)
{
    return record.id;
}

// The first record of each id, in list order.
template <typename Record>
QList<Record> firstOfEachId(const QList<Record> &records, QHash<QUuid, qsizetype> &index)
{
    QList<Record> out;
    for (const Record &record : records) {
        const QUuid id = recordId(record);
        if (index.contains(id))
            continue;
        index.insert(id, out.size());
        out.append(record);
    }
    return out;
}

template <typename Record, typename Resolve>
QList<Record> mergeRecords(const QList<Record> &local, const QList<Record> &server, Resolve resolve)
{
    QHash<QUuid, qsizetype> localIndex;
    QHash<QUuid, qsizetype> serverIndex;
    QList<Record> out = firstOfEachId(local, localIndex);
    const QList<Record> serverRecords = firstOfEachId(server, serverIndex);
    for (Record &record : out) {
        const auto match = serverIndex.constFind(recordId(record));
        if (match != serverIndex.constEnd())
            record = resolve(record, serverRecords.at(*match));
    }
    for (const Record &record : serverRecords) {
        if (!localIndex.contains(recordId(record)))
            out.append(record);
    }
    return out;
}

// The rule shared by every record kind for two copies that differ in deletion.
template <typename Record>
const Record &tombstoneOrLive(const Record &local, const Record &server)
{
    const Record &tombstone = local.isDeleted ? local : server;
    const Record &live = local.isDeleted ? server : local;
    return tombstone.version >= live.version ? tombstone : live;
}

template <typename Record>
Record resolvePlain(const Record &local, const Record &server)
{
    if (local.isDeleted != server.isDeleted)
        return tombstoneOrLive(local, server);
    return local.version > server.version ? local : server;
}

template <typename Record>
QList<Record> liveOnly(const QList<Record> &records)
{
    QList<Record> out;
    std::copy_if(records.begin(), records.end(), std::back_inserter(out), [](const Record &record) { return !record.isDeleted; });
    return out;
}

void raiseCounter(VaultAccount &account, quint64 other)
{
    if (account.otp.type == OTPType::hotp)
        account.otp.counter = std::max(account.otp.counter, other);
}

QList<VaultAccount> unionAccounts(const QList<VaultAccount> &local, const QList<VaultAccount> &server)
{
    QList<VaultAccount> out = liveOnly(local);
    QHash<QUuid, qsizetype> byId;
    QHash<QByteArray, qsizetype> bySecret;
    for (qsizetype position = 0; position < out.size(); ++position) {
        byId.insert(out.at(position).id(), position);
        bySecret.insert(out.at(position).otp.secret, position);
    }
    for (const VaultAccount &account : server) {
        if (account.isDeleted)
            continue;
        const qsizetype position = byId.value(account.id(), bySecret.value(account.otp.secret, -1));
        if (position >= 0) {
            raiseCounter(out[position], account.otp.counter);
            continue;
        }
        byId.insert(account.id(), out.size());
        bySecret.insert(account.otp.secret, out.size());
        out.append(account);
    }
    return out;
}

template <typename Record>
QList<Record> unionPlain(const QList<Record> &local, const QList<Record> &server)
{
    QList<Record> out = liveOnly(local);
    QSet<QUuid> taken;
    for (const Record &record : out)
        taken.insert(record.id);
    for (const Record &record : server) {
        if (record.isDeleted || taken.contains(record.id))
            continue;
        taken.insert(record.id);
        out.append(record);
    }
    return out;
}

// Records neither side could read are never dropped by a merge: they go on with the result.
VaultSyncSnapshot keepingUnread(VaultSyncSnapshot result, const VaultSyncSnapshot &local, const VaultSyncSnapshot &server)
{
    result.keepUnreadOf(local);
    result.keepUnreadOf(server);
    return result;
}

} // namespace

VaultAccount SnapshotMerge::resolveAccount(const VaultAccount &local, const VaultAccount &server)
{
    VaultAccount winner;
    if (local.isDeleted != server.isDeleted)
        winner = tombstoneOrLive(local, server);
    else if (local.version != server.version)
        winner = local.version > server.version ? local : server;
    else
        winner = local.updatedAt > server.updatedAt ? local : server;
    raiseCounter(winner, std::max(local.otp.counter, server.otp.counter));
    return winner;
}

VaultSyncSnapshot SnapshotMerge::merge(const VaultSyncSnapshot &local, const VaultSyncSnapshot &server)
{
    VaultSyncSnapshot merged;
    merged.accounts = mergeRecords(local.accounts, server.accounts, &SnapshotMerge::resolveAccount);
    merged.folders = mergeRecords(local.folders, server.folders, &resolvePlain<Folder>);
    merged.tags = mergeRecords(local.tags, server.tags, &resolvePlain<Tag>);
    return keepingUnread(std::move(merged), local, server);
}

VaultSyncSnapshot SnapshotMerge::unionOf(const VaultSyncSnapshot &local, const VaultSyncSnapshot &server)
{
    VaultSyncSnapshot united;
    united.accounts = unionAccounts(local.accounts, server.accounts);
    united.folders = unionPlain(local.folders, server.folders);
    united.tags = unionPlain(local.tags, server.tags);
    return keepingUnread(std::move(united), local, server);
}

} // namespace tavrix
