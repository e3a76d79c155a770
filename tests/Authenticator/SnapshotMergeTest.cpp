#include "DAVev/Authenticator/SnapshotMerge.h"

#include "tests/Authenticator/VaultTestSupport.h"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

VaultAccount account(const char *name, qint64 version, bool deleted = false, double updatedAt = 1000)
{
    VaultAccount record = vaultRecord(QString::fromLatin1(name));
    record.version = version;
    record.isDeleted = deleted;
    record.updatedAt = updatedAt;
    return record;
}

VaultAccount hotp(const char *name, qint64 version, quint64 counter)
{
    VaultAccount record = account(name, version);
    record.otp.type = OTPType::hotp;
    record.otp.counter = counter;
    return record;
}

VaultAccount withCounter(VaultAccount record, quint64 counter)
{
    record.otp.counter = counter;
    return record;
}

VaultAccount withIssuer(VaultAccount record, const char *issuer)
{
    record.otp.issuer = QString::fromLatin1(issuer);
    return record;
}

// Another id carrying the same secret.
VaultAccount sameSecretOtherId(VaultAccount record, const char *name)
{
    record.otp.id = QUuid::createUuidV5(QUuid(), QString::fromLatin1(name));
    return record;
}

Folder folder(const char *name, qint64 version, bool deleted = false, const char *id = "f")
{
    return {QUuid::createUuidV5(QUuid(), QString::fromLatin1(id)), QString::fromLatin1(name), std::nullopt, QString(), version, deleted};
}

VaultSyncSnapshot accounts(QList<VaultAccount> list)
{
    return {std::move(list), {}, {}};
}

struct Row {
    const char *name;
    VaultSyncSnapshot local;
    VaultSyncSnapshot server;
    VaultSyncSnapshot expected;
};

void expectRows(const std::vector<Row> &rows, VaultSyncSnapshot (*operation)(const VaultSyncSnapshot &, const VaultSyncSnapshot &))
{
    for (const Row &row : rows) {
        EXPECT_EQ(operation(row.local, row.server), row.expected) << row.name;
    }
}

} // namespace

TEST(SnapshotMerge, MergeTable)
{
    const VaultAccount a = account("a", 1);
    const VaultAccount b = account("b", 1);
    const VaultAccount c = account("c", 1);
    const VaultAccount aLater = withIssuer(account("a", 1, false, 1001), "Later");
    const VaultAccount aOther = withIssuer(account("a", 1), "Other");
    const std::vector<Row> rows = {
        {"server empty", accounts({a, b}), {}, accounts({a, b})},
        {"local empty, tombstones kept", {}, accounts({a, account("b", 2, true)}), accounts({a, account("b", 2, true)})},
        {"first of a duplicated id", accounts({a, aOther, b}), {}, accounts({a, b})},
        {"local order, then server-only in server order", accounts({b, a}), accounts({c, a}), accounts({b, a, c})},
        {"equal version and date: server", accounts({aOther}), accounts({a}), accounts({a})},
        {"local 1 ms later: local", accounts({aLater}), accounts({a}), accounts({aLater})},
        {"higher version wins", accounts({account("a", 2)}), accounts({account("a", 3)}), accounts({account("a", 3)})},
        {"live 5 vs tombstone 5", accounts({account("a", 5)}), accounts({account("a", 5, true)}), accounts({account("a", 5, true)})},
        {"live 6 vs tombstone 5", accounts({account("a", 6)}), accounts({account("a", 5, true)}), accounts({account("a", 6)})},
        {"tombstones 3 vs 4", accounts({account("a", 3, true)}), accounts({account("a", 4, true)}), accounts({account("a", 4, true)})},
        {"hotp counter never goes back", accounts({hotp("h", 3, 5)}), accounts({hotp("h", 2, 8)}), accounts({hotp("h", 3, 8)})},
        {"hotp winner keeps its higher counter", accounts({hotp("h", 3, 12)}), accounts({hotp("h", 2, 9)}), accounts({hotp("h", 3, 12)})},
        {"totp winner keeps its counter", accounts({withCounter(account("a", 3), 1)}), accounts({withCounter(account("a", 2), 9)}),
         accounts({withCounter(account("a", 3), 1)})},
        {"folders equal version: server name", {{}, {folder("Work", 2)}, {}}, {{}, {folder("Jobs", 2)}, {}}, {{}, {folder("Jobs", 2)}, {}}},
        {"folder tombstone equal version wins", {{}, {folder("Work", 2, true)}, {}}, {{}, {folder("Jobs", 2)}, {}},
         {{}, {folder("Work", 2, true)}, {}}},
        {"folder higher version", {{}, {folder("Work", 3)}, {}}, {{}, {folder("Jobs", 2)}, {}}, {{}, {folder("Work", 3)}, {}}},
    };
    expectRows(rows, &SnapshotMerge::merge);
}

TEST(SnapshotMerge, UnionTable)
{
    const VaultAccount a = account("a", 1);
    const VaultAccount b = account("b", 1);
    const std::vector<Row> rows = {
        {"server empty: local live only", accounts({a, account("b", 2, true)}), {}, accounts({a})},
        {"local empty: server live in order", {}, accounts({b, account("c", 1, true), a}), accounts({b, a})},
        {"local tombstone, live server copy comes back", accounts({account("a", 4, true)}), accounts({a}), accounts({a})},
        {"server tombstone of a live local record", accounts({a}), accounts({account("a", 9, true)}), accounts({a})},
        {"same id: local kept", accounts({withIssuer(a, "Mine")}), accounts({account("a", 7)}), accounts({withIssuer(a, "Mine")})},
        {"same secret under a new id: not added, counter raised", accounts({hotp("h", 1, 3)}),
         accounts({sameSecretOtherId(hotp("h", 1, 11), "other")}), accounts({hotp("h", 1, 11)})},
        {"two server records of one new secret: the first only", {}, accounts({a, sameSecretOtherId(a, "twin")}), accounts({a})},
        {"folders by id only", {{}, {folder("Work", 1, false, "x"), folder("Old", 1, true, "z")}, {}},
         {{}, {folder("Work", 1, false, "y"), folder("Work", 5, false, "x")}, {}},
         {{}, {folder("Work", 1, false, "x"), folder("Work", 1, false, "y")}, {}}},
    };
    expectRows(rows, &SnapshotMerge::unionOf);
}

// Records neither copy could read survive a merge and a union, each once, whichever side held them.
TEST(SnapshotMerge, RecordsSetAsideOnEitherSideAreKept)
{
    const auto withUnread = [](const char *accounts) {
        nlohmann::json document = VaultSyncSnapshot{}.toJson();
        document["accounts"] = nlohmann::json::parse(accounts);
        return VaultSyncSnapshot::fromJson(JsonReader(document));
    };
    const VaultSyncSnapshot local = withUnread(R"([{"otp":"from a newer client"},{"v":1}])");
    const VaultSyncSnapshot server = withUnread(R"([{"v":1},{"v":2}])");
    ASSERT_EQ(local.unreadCount(), 2);
    for (const VaultSyncSnapshot &result : {SnapshotMerge::merge(local, server), SnapshotMerge::unionOf(local, server)}) {
        EXPECT_EQ(result.unreadAccounts.records(),
                  (std::vector<nlohmann::json>{{{"otp", "from a newer client"}}, {{"v", 1}}, {{"v", 2}}}));
        EXPECT_TRUE(result.accounts.isEmpty());
    }
}
