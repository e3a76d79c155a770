#pragma once

#include "DAVev/Authenticator/Folder.h"
#include "DAVev/Authenticator/Tag.h"
#include "DAVev/Authenticator/VaultAccount.h"

namespace tavrix {

// The whole vault, tombstones included, in stored order.
struct VaultSyncSnapshot {
    QList<VaultAccount> accounts;
    QList<Folder> folders;
    QList<Tag> tags;

    QList<VaultAccount> liveAccounts() const;
    // Nothing at all, not even a tombstone.
    bool isPristine() const { return accounts.isEmpty() && folders.isEmpty() && tags.isEmpty(); }

    nlohmann::json toJson() const;
    // Throws `JsonReader::Error`; one bad record fails the whole snapshot.
    static VaultSyncSnapshot fromJson(const JsonReader &reader);

    bool operator==(const VaultSyncSnapshot &) const = default;
};

} // namespace tavrix
