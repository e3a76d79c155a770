// tavrix-seed-vault: writes what a signed-in user of the authenticator leaves behind, through
// the product's own stores, into the session the environment names (HOME, XDG folders, the
// session bus with its keyring), and reads a vault back for a test's assertions.
//
//   tavrix-seed-vault seed <origin> <plan.json>
//   tavrix-seed-vault dump <origin> <user id>
//   tavrix-seed-vault keys <origin> -
//   tavrix-seed-vault reseal <origin> <payload file>
//
// The plan: {"user": {"id", "email"}, "hasUnsynced": bool, "preferences": {key: bool},
// "accounts": [{"kind", "algorithm", "digits", "period", "counter", "issuer", "name",
// "secret" (Base32), "folder", "favorite"} | {"generated": n}]}. A dump prints one JSON
// object: {"hasUnsynced", "accounts": [{"id", "issuer", "counter", "version", "favorite",
// "folder", "deleted"}], "setAside": how many of its accounts do not decode}. `keys` prints
// how many of the keyring's two places hold the vault's key.
// `reseal` seals the file's bytes, whatever they are, under the vault's key as the vault file.

#include "DAVev/Authenticator/AuthVaultCache.h"
#include "DAVev/Authenticator/Engine/Base32.h"
#include "DAVev/Net/AccountStore.h"
#include "DAVev/Net/CorvathV3Configuration.h"
#include "DAVev/Net/KeychainCorvathV3SessionStore.h"
#include "Platform/Crypto/Crypto.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/ProcessInfo.h"
#include "Platform/Runtime/QtScheduler.h"
#include "Platform/Secrets/SecretServiceKeychain.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCoro/QCoroTask>

#include <cstdio>

using namespace tavrix;

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "tavrix-seed-vault: %s\n", qPrintable(message));
    return 2;
}

template <typename T>
T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

QString token(const char *seed)
{
    return QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)).left(43);
}

OTPAccount accountFrom(const QJsonObject &plan, int index)
{
    OTPAccount otp;
    otp.id = QUuid::createUuid();
    if (plan.contains("issuer"))
        otp.issuer = plan.value("issuer").toString();
    otp.accountName = plan.value("name").toString(QStringLiteral("user%1@example.com").arg(index));
    otp.type = plan.value("kind").toString("totp") == "hotp" ? OTPType::hotp : OTPType::totp;
    const QString secret = plan.value("secret").toString();
    otp.secret = secret.isEmpty() ? QCryptographicHash::hash(QByteArray::number(index), QCryptographicHash::Sha1) : Base32::decode(secret);
    otp.algorithm = otpAlgorithmFromRaw(plan.value("algorithm").toString("sha1")).value_or(OTPAlgorithm::sha1);
    otp.digits = OTPDigits::clamping(plan.value("digits").toInt(6));
    otp.period = plan.value("period").toInt(30);
    otp.counter = quint64(plan.value("counter").toInteger(0));
    return otp;
}

// `count` accounts of both periods, some counter-based, a quarter favourites, in ten folders.
QList<QJsonObject> generated(int count)
{
    static const char *issuers[] = {"GitHub", "Google", "Dropbox", "Slack", "Acme", "Initech", "Stripe", "Notion", "Umbrella", "Globex"};
    QList<QJsonObject> plans;
    for (int i = 0; i < count; ++i) {
        QJsonObject plan{{"issuer", QStringLiteral("%1 %2").arg(QLatin1String(issuers[i % 10])).arg(i)},
                         {"period", i % 3 == 0 ? 60 : 30}, {"folder", QStringLiteral("Folder %1").arg(i % 10)},
                         {"favorite", i % 4 == 0}};
        if (i % 7 == 0) {
            plan.insert("kind", "hotp");
            plan.insert("counter", i);
        }
        plans << plan;
    }
    return plans;
}

int seed(const CorvathV3Environment &environment, const QJsonObject &plan)
{
    platform::QtScheduler scheduler;
    platform::SecretServiceKeychain keychain(scheduler);
    platform::Preferences preferences(platform::Preferences::defaultPath());
    const QJsonObject user = plan.value("user").toObject();
    const QString userId = user.value("id").toString("u-seeded");
    const QString email = user.value("email").toString("seeded@example.com");
    const qint64 now = qint64(scheduler.now());

    const CorvathNativeSessionV3 session{3, "user", token("access"), now + 30 * 86400, token("refresh"), now + 60 * 86400,
                                         "tavrix", "tavrix", environment.storageNamespace, {userId, email, QStringLiteral("Seeded")}};
    KeychainCorvathV3SessionStore sessions(KeychainCorvathV3SessionStore::defaultService, environment.storageNamespace, preferences, keychain);
    try {
        wait(sessions.saveSession(session));
    } catch (...) {
        return fail("the session could not be stored in the keyring");
    }
    preferences.set(AccountStore::accountCacheKey("userId", environment.storageNamespace), userId);
    preferences.set(AccountStore::accountCacheKey("email", environment.storageNamespace), email);
    const QJsonObject prefs = plan.value("preferences").toObject();
    for (auto it = prefs.begin(); it != prefs.end(); ++it)
        preferences.set(it.key(), it.value().toBool());

    VaultSyncSnapshot vault;
    QHash<QString, QUuid> folders;
    QList<QJsonObject> plans;
    for (const QJsonValue value : plan.value("accounts").toArray()) {
        const QJsonObject entry = value.toObject();
        if (entry.contains("generated"))
            plans << generated(entry.value("generated").toInt());
        else
            plans << entry;
    }
    const double stamp = scheduler.now() * 1000;
    for (int i = 0; i < plans.size(); ++i) {
        const QJsonObject &entry = plans.at(i);
        VaultAccount account;
        account.otp = accountFrom(entry, i);
        if (const QString folder = entry.value("folder").toString(); !folder.isEmpty()) {
            if (!folders.contains(folder)) {
                folders.insert(folder, QUuid::createUuid());
                vault.folders << Folder{folders.value(folder), folder, std::nullopt, {}, 1, false};
            }
            account.folderId = folders.value(folder);
        }
        if (entry.value("favorite").toBool())
            account.favorite = true;
        account.createdAt = account.updatedAt = stamp;
        vault.accounts << account;
    }
    AuthVaultCache cache(environment.storageNamespace, keychain);
    const AuthVaultCache::SaveResult saved =
        wait(cache.save({userId, vault, std::nullopt, plan.value("hasUnsynced").toBool(false)}));
    if (!saved.saved)
        return fail("the vault could not be saved");
    return 0;
}

int dump(const CorvathV3Environment &environment, const QString &userId)
{
    platform::QtScheduler scheduler;
    platform::SecretServiceKeychain keychain(scheduler);
    AuthVaultCache cache(environment.storageNamespace, keychain);
    const AuthVaultCache::LoadResult loaded = wait(cache.load(userId));
    if (loaded.outcome != AuthVaultCache::Outcome::loaded || !loaded.cached)
        return fail("the vault could not be read");
    QJsonArray accounts;
    for (const VaultAccount &account : loaded.cached->snapshot.accounts)
        accounts << QJsonObject{{"id", account.id().toString(QUuid::WithoutBraces)},
                                {"issuer", account.otp.issuer.value_or(QString())},
                                {"counter", qint64(account.otp.counter)},
                                {"version", account.version},
                                {"favorite", account.isPinned()},
                                {"folder", account.folderId ? account.folderId->toString(QUuid::WithoutBraces) : QString()},
                                {"deleted", account.isDeleted}};
    const QJsonObject out{{"hasUnsynced", loaded.cached->hasUnsynced.value_or(false)},
                          {"accounts", accounts},
                          {"setAside", qint64(loaded.cached->snapshot.unreadAccounts.size())}};
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}

int keys(const CorvathV3Environment &environment)
{
    platform::QtScheduler scheduler;
    platform::SecretServiceKeychain keychain(scheduler);
    const AuthVaultCache cache(environment.storageNamespace, keychain);
    int copies = 0;
    for (const auto place : {platform::Keychain::Place::login, platform::Keychain::Place::dataProtection}) {
        const auto read = wait(keychain.read(place, cache.keychainService(), AuthVaultCache::keychainAccount()));
        if (read.status != platform::Keychain::success && read.status != platform::Keychain::itemNotFound)
            return fail(QStringLiteral("the keyring did not answer: %1").arg(read.status));
        copies += read.value.has_value();
    }
    std::printf("%d", copies);
    return 0;
}

int reseal(const CorvathV3Environment &environment, const QByteArray &payload)
{
    platform::QtScheduler scheduler;
    platform::SecretServiceKeychain keychain(scheduler);
    const AuthVaultCache cache(environment.storageNamespace, keychain);
    const auto key = wait(keychain.read(platform::Keychain::Place::login, cache.keychainService(), AuthVaultCache::keychainAccount()));
    if (!key.value)
        return fail("the vault has no key to seal with: seed it first");
    const auto sealed = platform::Crypto::aesGcmSeal(*key.value, payload);
    if (!sealed || platform::AtomicFile::write(cache.filePath(), *sealed))
        return fail("the vault file could not be written");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // The stores' log lines would land in the application's log, where the tests wait for the
    // application's own.
    platform::ProcessInfo::markRunningUnderTests();
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4)
        return fail("usage: tavrix-seed-vault seed <origin> <plan.json> | dump <origin> <user id> | keys <origin> - | reseal <origin> <payload>");
    const auto environment = CorvathV3Configuration::nonProduction(QStringLiteral("development"), arguments.at(2));
    if (!std::holds_alternative<CorvathV3Environment>(environment))
        return fail("the origin is not a usable development origin");
    const CorvathV3Environment &chosen = std::get<CorvathV3Environment>(environment);
    if (arguments.at(1) == QLatin1String("dump"))
        return dump(chosen, arguments.at(3));
    if (arguments.at(1) == QLatin1String("keys"))
        return keys(chosen);
    QFile file(arguments.at(3));
    if (arguments.at(1) == QLatin1String("reseal"))
        return file.open(QIODevice::ReadOnly) ? reseal(chosen, file.readAll()) : fail("no payload to seal");
    if (arguments.at(1) != QLatin1String("seed") || !file.open(QIODevice::ReadOnly))
        return fail("no plan to seed from");
    return seed(chosen, QJsonDocument::fromJson(file.readAll()).object());
}
