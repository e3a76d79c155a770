#pragma once

#include "DAVev/Net/AccountStore.h"
#include "DAVev/Net/CorvathV3Configuration.h"
#include "DAVev/Net/KeychainCorvathV3SessionStore.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakeCorvathService.h"
#include "tests/Support/FakeKeychain.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/LoopbackHttpsServer.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/WaitForTask.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace tavrix::test {

// The store over the real transport against the test service, on a keyring and preferences
// that outlive it, so a test can launch it again.
struct AccountFixture {
    static constexpr qint64 t0 = 1'700'000'000;

    AccountFixture() { launch(); }
    ~AccountFixture() { finish(); }

    void launch()
    {
        finish();
        store.reset();
        store.emplace(environment, http, keychain, preferences, workspace, scheduler);
    }
    // A refresh still running would resume into a store that is gone.
    void finish()
    {
        if (store) {
            EXPECT_TRUE(settle([&] { return !store->isRefreshing(); }));
        }
    }
    AccountStore &account() { return *store; }
    QString key(const char *field) const { return AccountStore::accountCacheKey(field, environment.storageNamespace); }
    void cache(const QString &userId, const QString &email)
    {
        preferences.set(key("userId"), userId);
        preferences.set(key("email"), email);
    }
    // A session the service honours, stored as a sign-in would have left it.
    CorvathNativeSessionV3 storeSession(qint64 accessExpiresAt = t0 + 3600, const QString &environmentID = {})
    {
        return storeSessionIn(preferences, keychain, accessExpiresAt, environmentID);
    }
    // The same on another computer's preferences and keyring.
    CorvathNativeSessionV3 storeSessionIn(platform::Preferences &where, platform::Keychain &keyring, qint64 accessExpiresAt = t0 + 3600,
                                          const QString &environmentID = {})
    {
        const CorvathNativeSessionV3 session{3,         "user",   service.accessToken, accessExpiresAt, service.refreshToken,
                                             t0 + 86400, "tavrix", "tavrix",
                                             environmentID.isEmpty() ? environment.storageNamespace : environmentID,
                                             {service.userId, service.email, QString("Stored Ann")}};
        KeychainCorvathV3SessionStore direct(KeychainCorvathV3SessionStore::defaultService, environment.storageNamespace, where, keyring);
        test::waitFor(direct.saveSession(session));
        return session;
    }
    std::optional<QByteArray> storedItem()
    {
        const KeychainCorvathV3SessionStore direct(KeychainCorvathV3SessionStore::defaultService, environment.storageNamespace,
                                                   preferences, keychain);
        return keychain.item(platform::Keychain::Place::dataProtection, direct.sessionAccount());
    }
    int requestsTo(const QByteArray &path) const
    {
        int count = 0;
        for (const auto &request : server.requests())
            count += request.path() == path;
        return count;
    }
    bool settle(const std::function<bool()> &done) { return QTest::qWaitFor(done, 10000); }

    ManualScheduler scheduler{double(t0)};
    LoopbackHttpsServer server;
    FakeCorvathService service{server};
    platform::HttpClient http{scheduler, {server.authority()}};
    CorvathV3Environment environment{"development", server.url(""), CorvathV3Configuration::storageNamespace(server.url(""))};
    QTemporaryDir folder;
    platform::Preferences preferences{folder.filePath("preferences.json")};
    FakeKeychain keychain;
    FakeWorkspace workspace;
    std::optional<AccountStore> store;
};

} // namespace tavrix::test
