#pragma once

#include "DAVev/Authenticator/VaultSyncSnapshot.h"

namespace tavrix {

// Reconciles the vault on this computer (local, always first) with the cloud's copy (server).
// Pure functions. Results list the local records in local order, then the records only the
// server has in server order, so an unchanged vault compares equal to itself.
class SnapshotMerge {
public:
    // Every id of either side once; version and deletion decide between two copies, ties go to
    // the server, and an HOTP counter never goes backwards.
    static VaultSyncSnapshot merge(const VaultSyncSnapshot &local, const VaultSyncSnapshot &server);
    static VaultAccount resolveAccount(const VaultAccount &local, const VaultAccount &server);
    // Every live local record plus the live server records this side lacks (by id, and for
    // accounts also by secret); tombstones of both sides are dropped.
    static VaultSyncSnapshot unionOf(const VaultSyncSnapshot &local, const VaultSyncSnapshot &server);
};

} // namespace tavrix
