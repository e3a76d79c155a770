#include "DAVev/Authenticator/AuthenticatorV3API.h"

#include "DAVev/Net/CorvathV3APIClient.h"
#include "tests/Authenticator/VaultCryptoTestSupport.h"
#include "tests/Support/FakeAuthorizationSource.h"
#include "tests/Support/FakeHttpTransport.h"
#include "tests/Support/WaitForTask.h"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;
using nlohmann::json;

namespace {

json goldenJson()
{
    return json::parse(vaultFileBytes(goldenEnvelopePath()).toStdString());
}

json meta(json exists, json revision, json updatedAt, json bytes)
{
    return {{"exists", exists}, {"revision", revision}, {"updatedAt", updatedAt}, {"ciphertextBytes", bytes}};
}

json without(json document, const char *key)
{
    document.erase(key);
    return document;
}

json with(json document, const char *key, json value)
{
    document[key] = std::move(value);
    return document;
}

struct WireFixture {
    FakeAuthorizationSource sessions;
    FakeHttpTransport http;
    CorvathV3APIClient client{QUrl("https://api.melnor.me"), sessions, http};
    AuthenticatorV3API api{client};

    void answer(const json &document)
    {
        const QByteArray body = QByteArray::fromStdString(document.dump());
        http.setHandler([body](const auto &) { return platform::HttpResponse{200, {{"Content-Type", "application/json"}}, body, {}}; });
    }
    template <typename T>
    bool accepted(QCoro::Task<T> task)
    {
        return !failureOf<CorvathV3APIError>(std::move(task)).has_value();
    }
};

struct ReplyRow {
    const char *name;
    json document;
    bool accepted;
};

} // namespace

TEST(AuthenticatorV3API, MetaAndVaultRepliesTable)
{
    WireFixture f;
    const json none = meta(false, nullptr, nullptr, 0);
    const json some = meta(true, 3, 1700000000, 28);
    json version2 = goldenJson();
    version2["cryptoVersion"] = 2;
    const std::vector<ReplyRow> metaRows = {
        {"nothing stored", none, true},
        {"no revision key", without(none, "revision"), false},
        {"no updatedAt key", without(none, "updatedAt"), false},
        {"bytes 1 without a vault", with(none, "ciphertextBytes", 1), false},
        {"revision 0", with(some, "revision", 0), false},
        {"updatedAt null", with(some, "updatedAt", nullptr), false},
        {"27 bytes", with(some, "ciphertextBytes", 27), false},
        {"28 bytes", some, true},
        {"extra key", with(none, "etag", "x"), false},
    };
    for (const ReplyRow &row : metaRows) {
        f.answer(row.document);
        EXPECT_EQ(f.accepted(f.api.fetchMeta(f.sessions.current)), row.accepted) << "meta: " << row.name;
    }
    const std::vector<ReplyRow> vaultRows = {
        {"exists without envelope", some, false},
        {"exists with null envelope", with(some, "envelope", nullptr), false},
        {"absent with envelope", with(none, "envelope", goldenJson()), false},
        {"absent with null envelope", with(none, "envelope", nullptr), true},
        {"envelope of version 2", with(some, "envelope", version2), false},
        {"envelope with extra member", with(some, "envelope", with(goldenJson(), "note", "x")), false},
        {"extra key", with(with(some, "envelope", goldenJson()), "etag", "x"), false},
        {"a vault", with(some, "envelope", goldenJson()), true},
    };
    for (const ReplyRow &row : vaultRows) {
        f.answer(row.document);
        EXPECT_EQ(f.accepted(f.api.fetchVault(f.sessions.current)), row.accepted) << "vault: " << row.name;
    }
    EXPECT_EQ(f.http.requests().back().url.path(), "/api/v3/vaskor/sync/vault");
    f.answer(with(some, "envelope", goldenJson()));
    EXPECT_EQ(test::waitFor(f.api.fetchVault(f.sessions.current)).envelope, envelopeFromText(vaultFileBytes(goldenEnvelopePath())));
}

TEST(AuthenticatorV3API, LegacyRepliesTableAndDatesFromTheReferenceDate)
{
    WireFixture f;
    json record = vaultRecord(QStringLiteral("ann")).toJson();
    record["createdAt"] = 10.5;
    record["updatedAt"] = 0;
    const json vault = {{"accounts", json::array({record})}, {"folders", json::array()}, {"tags", json::array()}};
    const json base = {{"exists", true}, {"vault", vault}};
    const std::vector<ReplyRow> rows = {
        {"vault without dates or size", base, true},
        {"size 0", with(base, "vaultBytes", 0), true},
        {"size -1", with(base, "vaultBytes", -1), false},
        {"updatedAt 0", with(base, "updatedAt", 0), false},
        {"absent with a vault", with(base, "exists", false), false},
        {"exists without a vault", with(base, "vault", nullptr), false},
        {"nothing", {{"exists", false}}, true},
        {"extra key", with(base, "owner", "x"), false},
    };
    for (const ReplyRow &row : rows) {
        f.answer(row.document);
        EXPECT_EQ(f.accepted(f.api.fetchLegacyVault(f.sessions.current)), row.accepted) << row.name;
    }
    f.answer(with(base, "updatedAt", 5));
    const AuthenticatorV3LegacyRemote legacy = test::waitFor(f.api.fetchLegacyVault(f.sessions.current));
    ASSERT_TRUE(legacy.snapshot);
    EXPECT_EQ(legacy.updatedAt, 5);
    EXPECT_DOUBLE_EQ(legacy.snapshot->accounts.at(0).createdAt, 978'307'210'500.0);
    EXPECT_DOUBLE_EQ(legacy.snapshot->accounts.at(0).updatedAt, 978'307'200'000.0);
}

TEST(AuthenticatorV3API, WriteSendsTheFlatEnvelopeAndChecksBeforeSending)
{
    WireFixture f;
    const AuthenticatorVaultEnvelope envelope = envelopeFromText(vaultFileBytes(goldenEnvelopePath()));
    const QString key = QStringLiteral("vaskor:") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    ASSERT_EQ(key.size(), 43);
    f.answer({{"revision", 1}, {"updatedAt", 9}, {"ciphertextBytes", 28}});
    EXPECT_EQ(test::waitFor(f.api.putVault(envelope, std::nullopt, key, f.sessions.current)), (AuthenticatorV3PutResult{1, 9, 28}));
    const auto &first = f.http.requests().back();
    EXPECT_EQ(first.method, "PUT");
    EXPECT_TRUE(first.headers.contains(qMakePair(QByteArray("Idempotency-Key"), key.toLatin1())));
    EXPECT_EQ(json::parse(first.body.toStdString()), goldenJson());

    test::waitFor(f.api.putVault(envelope, 4, key, f.sessions.current));
    EXPECT_EQ(json::parse(f.http.requests().back().body.toStdString()), with(goldenJson(), "baseRevision", 4));

    AuthenticatorVaultEnvelope broken = envelope;
    broken.recovery.salt.chop(1);
    const std::size_t sent = f.http.requests().size();
    const std::vector<std::function<QCoro::Task<AuthenticatorV3PutResult>()>> refusedBeforeSending = {
        [&] { return f.api.putVault(envelope, 0, key, f.sessions.current); },
        [&] { return f.api.putVault(envelope, std::nullopt, QStringLiteral("vaskor:15-chars"), f.sessions.current); },
        [&] { return f.api.putVault(envelope, std::nullopt, QStringLiteral("vaskor: with a space"), f.sessions.current); },
        [&] { return f.api.putVault(broken, std::nullopt, key, f.sessions.current); },
    };
    for (const auto &call : refusedBeforeSending) {
        EXPECT_EQ(failureOf<CorvathV3APIError>(call()), CorvathV3APIError::invalidResponse());
    }
    EXPECT_EQ(f.http.requests().size(), sent);

    f.answer({{"revision", 0}, {"updatedAt", 9}, {"ciphertextBytes", 28}});
    EXPECT_EQ(failureOf<CorvathV3APIError>(f.api.putVault(envelope, 1, key, f.sessions.current)), CorvathV3APIError::invalidResponse());
}
