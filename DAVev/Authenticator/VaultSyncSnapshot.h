#pragma once

#include "DAVev/Authenticator/Folder.h"
#include "DAVev/Authenticator/Tag.h"
#include "DAVev/Authenticator/VaultAccount.h"
#include "DAVev/Core/UnreadRecords.h"

namespace tavrix {

// The whole vault, tombstones included, in stored order. Records that do not decode are set
// aside in `unread…` and written back after the others.
struct VaultSyncSnapshot {
    QList<VaultAccount> accounts;
    QList<Folder> folders;
    QList<Tag> tags;
    UnreadRecords unreadAccounts = {};
    UnreadRecords unreadFolders = {};
    UnreadRecords unreadTags = {};

    QList<VaultAccount> liveAccounts() const;
    // Nothing at all, not even a tombstone or a record set aside.
    bool isPristine() const { return accounts.isEmpty() && folders.isEmpty() && tags.isEmpty() && unreadCount() == 0; }
    qsizetype unreadCount() const { return unreadAccounts.size() + unreadFolders.size() + unreadTags.size(); }
    // Adds the records `other` set aside that this lacks.
    void keepUnreadOf(const VaultSyncSnapshot &other);
    // The records set aside, as one document: {"accounts":[…],"folders":[…],"tags":[…]}.
    nlohmann::json unreadJson() const;

    nlohmann::json toJson() const;
    // Throws `JsonReader::Error` when the document or one of its lists is not there; a record
    // that does not decode is set aside.
    static VaultSyncSnapshot fromJson(const JsonReader &reader);

    bool operator==(const VaultSyncSnapshot &) const = default;
};

} // namespace tavrix
