#include "DAVev/Authenticator/VaultSyncSnapshot.h"
#include "tests/Authenticator/OTPTestSupport.h"
#include "tests/Authenticator/VaultTestSupport.h"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

nlohmann::json recordJson(const VaultAccount &account = test::vaultRecord("alice"))
{
    return account.toJson();
}

VaultAccount decodeAccount(const nlohmann::json &json)
{
    return VaultAccount::fromJson(JsonReader(json));
}

} // namespace

TEST(VaultRecords, FavoriteKeepsItsThreeStates)
{
    struct Case {
        nlohmann::json favorite; // discarded = key absent
        std::optional<bool> expected;
    };
    for (const Case &c : {Case{nlohmann::json(nlohmann::json::value_t::discarded), std::nullopt}, Case{nullptr, std::nullopt},
                          Case{false, false}, Case{true, true}}) {
        nlohmann::json json = recordJson();
        if (!c.favorite.is_discarded())
            json["favorite"] = c.favorite;
        const VaultAccount account = decodeAccount(json);
        EXPECT_EQ(account.favorite, c.expected) << json.dump();
        EXPECT_EQ(account.isPinned(), c.expected.value_or(false));
        EXPECT_EQ(account.toJson().contains("favorite"), c.expected.has_value()) << "absent is never written";
        EXPECT_EQ(test::vaultRoundTrip(account), account);
    }
    VaultAccount unpinned = test::vaultRecord("bob");
    VaultAccount explicitlyUnpinned = unpinned;
    explicitlyUnpinned.favorite = false;
    EXPECT_NE(unpinned, explicitlyUnpinned);
}

// Only the record that does not decode is set aside: the others load, and it is written back
// after them, so no save drops what the app could not show.
TEST(VaultRecords, AMissingRequiredMemberOrAWrongTypeSetsAsideThatRecordAlone)
{
    struct Case {
        const char *key;
        nlohmann::json replacement; // discarded = removed
    };
    const nlohmann::json removed(nlohmann::json::value_t::discarded);
    const Case cases[] = {
        {"tagIds", removed}, {"sortIndex", removed}, {"createdAt", removed}, {"updatedAt", removed},
        {"version", removed}, {"isDeleted", removed}, {"otp", removed}, {"version", 1.5},
        {"isDeleted", "no"}, {"tagIds", nlohmann::json::array({"{0f9d2b1e-0000-0000-0000-000000000000}"})},
        {"folderId", "not-a-uuid"}, {"createdAt", "yesterday"}, {"favorite", "yes"}, {"sortIndex", nullptr},
    };
    for (const Case &c : cases) {
        nlohmann::json account = recordJson();
        if (c.replacement.is_discarded())
            account.erase(c.key);
        else
            account[c.key] = c.replacement;
        const nlohmann::json document = {{"accounts", {recordJson(test::vaultRecord("ok")), account}}, {"folders", nlohmann::json::array()},
                                         {"tags", nlohmann::json::array()}};
        const VaultSyncSnapshot snapshot = VaultSyncSnapshot::fromJson(JsonReader(document));
        EXPECT_EQ(snapshot.accounts, QList<VaultAccount>{test::vaultRecord("ok")}) << c.key << " " << c.replacement.dump();
        EXPECT_EQ(snapshot.unreadAccounts.records(), std::vector<nlohmann::json>{account}) << c.key;
        EXPECT_EQ(snapshot.toJson(), document) << "written back as it was, after the others";
        EXPECT_FALSE(snapshot.isPristine());
    }
    nlohmann::json twelveDigits = recordJson();
    twelveDigits["otp"]["digits"] = 12;
    nlohmann::json badFolder = {{"id", "0F9D2B1E-0000-0000-0000-000000000000"}};
    const nlohmann::json document = {{"accounts", {twelveDigits, recordJson(test::vaultRecord("ok"))}},
                                     {"folders", {badFolder}},
                                     {"tags", nlohmann::json::array()}};
    const VaultSyncSnapshot snapshot = VaultSyncSnapshot::fromJson(JsonReader(document));
    EXPECT_EQ(snapshot.liveAccounts().size(), 1);
    EXPECT_EQ(snapshot.unreadCount(), 2);
    EXPECT_EQ(snapshot.unreadJson(), (nlohmann::json{{"accounts", {twelveDigits}}, {"folders", {badFolder}}, {"tags", nlohmann::json::array()}}));
    for (const char *list : {"folders", "tags", "accounts"}) {
        nlohmann::json document = VaultSyncSnapshot{}.toJson();
        document.erase(list);
        EXPECT_THROW(VaultSyncSnapshot::fromJson(JsonReader(document)), JsonReader::Error) << list;
    }
    nlohmann::json brokenOtp = recordJson();
    brokenOtp["otp"].erase("secret");
    EXPECT_THROW(decodeAccount(brokenOtp), JsonReader::Error);
    EXPECT_THROW(Folder::fromJson(JsonReader(nlohmann::json{{"id", "0F9D2B1E-0000-0000-0000-000000000000"}, {"name", "x"}})),
                 JsonReader::Error);
}

TEST(VaultRecords, UnknownMembersAreIgnoredAndNotWrittenBack)
{
    nlohmann::json json = recordJson();
    json["fromANewerClient"] = {1, 2};
    const VaultAccount account = decodeAccount(json);
    EXPECT_FALSE(account.toJson().contains("fromANewerClient"));
    EXPECT_EQ(account, decodeAccount(recordJson(account)));
}

TEST(VaultRecords, DatesSurviveARoundTripToTheFractionOfAMillisecond)
{
    VaultAccount account = test::vaultRecord("alice");
    account.createdAt = 1700000000123.456;
    account.updatedAt = 1700000000123.457;
    const VaultAccount again = test::vaultRoundTrip(account);
    EXPECT_EQ(again.createdAt, 1700000000123.456);
    EXPECT_EQ(again.updatedAt, 1700000000123.457);
    EXPECT_EQ(again, account);
}

TEST(VaultRecords, IdsAreWrittenInUpperCaseAndReadInEither)
{
    const QUuid id = QUuid::fromString(QStringLiteral("0f9d2b1e-aaaa-4bbb-8ccc-ddddeeeeffff"));
    const Folder folder{id, QStringLiteral("Work"), std::nullopt, QString(), 1, false};
    EXPECT_EQ(folder.toJson()["id"], "0F9D2B1E-AAAA-4BBB-8CCC-DDDDEEEEFFFF");
    nlohmann::json lower = folder.toJson();
    lower["id"] = "0f9d2b1e-aaaa-4bbb-8ccc-ddddeeeeffff";
    EXPECT_EQ(Folder::fromJson(JsonReader(lower)), folder);
    const Tag tag{id, QStringLiteral("2fa"), QStringLiteral("red"), 3, true};
    EXPECT_EQ(test::vaultRoundTrip(tag), tag);
}

TEST(VaultRecords, TextsCompareByCanonicalEquivalence)
{
    const Folder composed{QUuid::createUuid(), QStringLiteral("Caf\u00e9"), std::nullopt, QString(), 1, false};
    Folder decomposed = composed;
    decomposed.name = QStringLiteral("Cafe\u0301");
    EXPECT_EQ(composed, decomposed);
    decomposed.name = QStringLiteral("Cafe");
    EXPECT_NE(composed, decomposed);
}

TEST(VaultRecords, TombstonesCountButAreNotLive)
{
    VaultAccount tombstone = test::vaultRecord("gone");
    tombstone.isDeleted = true;
    const VaultSyncSnapshot onlyTombstone{{tombstone}, {}, {}};
    EXPECT_TRUE(onlyTombstone.liveAccounts().isEmpty());
    EXPECT_FALSE(onlyTombstone.isPristine());
    EXPECT_TRUE(VaultSyncSnapshot{}.isPristine());
    EXPECT_EQ(platform::JsonWriter::compact(VaultSyncSnapshot{}.toJson()), R"({"accounts":[],"folders":[],"tags":[]})");

    const VaultAccount a = test::vaultRecord("a");
    const VaultAccount b = test::vaultRecord("b");
    EXPECT_NE((VaultSyncSnapshot{{a, b}, {}, {}}), (VaultSyncSnapshot{{b, a}, {}, {}}));
    const VaultSyncSnapshot full{{a, tombstone, b}, {{QUuid::createUuid(), "F", "blue", "1", 2, false}}, {{QUuid::createUuid(), "T", {}, 1, false}}};
    EXPECT_EQ(test::vaultRoundTrip(full), full);
    EXPECT_EQ(full.liveAccounts(), (QList<VaultAccount>{a, b}));
}
