#include "DAVev/Net/KeychainCorvathV3SessionStore.h"

#include "DAVev/Core/JsonReader.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Net/CorvathV3SecureStoreError.h"
#include "Platform/Files/JsonInput.h"
#include "Platform/Files/JsonWriter.h"
#include "Platform/Runtime/Preferences.h"

#include <QRegularExpression>

namespace tavrix {

namespace {

using Place = platform::Keychain::Place;

bool isProduction(const QString &environmentID)
{
    return environmentID == QLatin1String("production");
}

bool deleted(qint32 status)
{
    return status == platform::Keychain::success || status == platform::Keychain::itemNotFound;
}

template <typename Record>
Record decoded(const nlohmann::json &json)
{
    try {
        return Record::fromJson(JsonReader(json));
    } catch (const JsonReader::Error &) {
        throw CorvathV3SecureStoreError::encodingFailed();
    }
}

} // namespace

KeychainCorvathV3SessionStore::KeychainCorvathV3SessionStore(QString service, QString environmentID,
                                                             platform::Preferences &invalidationDefaults,
                                                             platform::Keychain &keychain)
    : m_service(std::move(service))
    , m_environmentID(std::move(environmentID))
    , m_defaults(invalidationDefaults)
    , m_keychain(keychain)
{
    static const QRegularExpression storageNamespace(QStringLiteral("\\A[0-9a-f]{20}\\z"));
    if (!isProduction(m_environmentID) && !storageNamespace.match(m_environmentID).hasMatch())
        qFatal("KeychainCorvathV3SessionStore needs \"production\" or a storage namespace");
    m_sessionAccount = isProduction(m_environmentID) ? QStringLiteral("native-session")
                                                     : QStringLiteral("native-session:") + m_environmentID;
    m_invalidationKey = invalidationKey(m_service, m_environmentID);
}

QString KeychainCorvathV3SessionStore::vaultAccount(const QString &userId, const QString &environmentID)
{
    return isProduction(environmentID) ? QStringLiteral("vault-key:") + userId
                                       : QStringLiteral("vault-key:") + environmentID + QLatin1Char(':') + userId;
}

QString KeychainCorvathV3SessionStore::invalidationKey(const QString &service, const QString &environmentID)
{
    const QString key = QStringLiteral("corvath.v3.native-session.invalidated.") + service;
    return isProduction(environmentID) ? key : key + QLatin1Char('.') + environmentID;
}

QCoro::Task<std::optional<CorvathNativeSessionV3>> KeychainCorvathV3SessionStore::loadSession()
{
    if (tombstoned()) {
        try {
            co_await remove(m_sessionAccount);
        } catch (const CorvathV3SecureStoreError &) {
            // The tombstone alone keeps the session unanswerable; the next load tries again.
        }
        co_return std::nullopt;
    }
    const std::optional<nlohmann::json> json = co_await load(m_sessionAccount);
    if (!json)
        co_return std::nullopt;
    co_return decoded<CorvathNativeSessionV3>(*json);
}

QCoro::Task<void> KeychainCorvathV3SessionStore::saveSession(CorvathNativeSessionV3 session)
{
    co_await save(session.toJson(), m_sessionAccount);
    if (!m_defaults.contains(m_invalidationKey))
        co_return;
    m_defaults.remove(m_invalidationKey);
    if (m_defaults.saveState().failing())
        throw CorvathV3SecureStoreError::tombstonePersistenceFailed();
}

QCoro::Task<void> KeychainCorvathV3SessionStore::clearSession()
{
    m_defaults.set(m_invalidationKey, true);
    const bool tombstoneLost = m_defaults.saveState().failing();
    std::optional<CorvathV3SecureStoreError> deletion;
    try {
        co_await remove(m_sessionAccount);
    } catch (const CorvathV3SecureStoreError &error) {
        deletion = error;
    }
    if (tombstoneLost)
        throw CorvathV3SecureStoreError::tombstonePersistenceFailed();
    if (deletion)
        throw *deletion;
}

QCoro::Task<std::optional<AuthenticatorVaultKeyMaterial>> KeychainCorvathV3SessionStore::loadVaultMaterial(QString userId)
{
    const std::optional<nlohmann::json> json = co_await load(vaultAccount(userId, m_environmentID));
    if (!json)
        co_return std::nullopt;
    co_return decoded<AuthenticatorVaultKeyMaterial>(*json);
}

QCoro::Task<void> KeychainCorvathV3SessionStore::saveVaultMaterial(AuthenticatorVaultKeyMaterial material, QString userId)
{
    co_await save(material.toJson(), vaultAccount(userId, m_environmentID));
}

QCoro::Task<void> KeychainCorvathV3SessionStore::deleteVaultMaterial(QString userId)
{
    co_await remove(vaultAccount(userId, m_environmentID));
}

QCoro::Task<std::optional<QByteArray>> KeychainCorvathV3SessionStore::read(Place place, QString account)
{
    const platform::Keychain::ReadResult result = co_await m_keychain.read(place, m_service, account);
    if (result.status == platform::Keychain::itemNotFound)
        co_return std::nullopt;
    if (result.status != platform::Keychain::success || !result.value)
        throw CorvathV3SecureStoreError::keychain(result.status);
    co_return result.value;
}

QCoro::Task<std::optional<nlohmann::json>> KeychainCorvathV3SessionStore::load(QString account)
{
    std::optional<QByteArray> bytes = co_await read(Place::dataProtection, account);
    if (!bytes)
        bytes = co_await read(Place::login, account);
    if (!bytes)
        co_return std::nullopt;
    std::optional<nlohmann::json> stored = platform::JsonInput::parse(*bytes);
    if (!stored)
        throw CorvathV3SecureStoreError::encodingFailed();
    co_return std::move(*stored);
}

QCoro::Task<void> KeychainCorvathV3SessionStore::save(nlohmann::json value, QString account)
{
    const QByteArray bytes = platform::JsonWriter::compact(value);
    if (co_await m_keychain.write(Place::dataProtection, m_service, account, bytes) == platform::Keychain::success) {
        co_await m_keychain.remove(Place::login, m_service, account);
        co_return;
    }
    const qint32 fallback = co_await m_keychain.write(Place::login, m_service, account, bytes);
    if (fallback != platform::Keychain::success)
        throw CorvathV3SecureStoreError::keychain(fallback);
    Log::event(QStringLiteral("auth"), QStringLiteral("V3 material stored in login keychain fallback"));
}

QCoro::Task<void> KeychainCorvathV3SessionStore::remove(QString account)
{
    const qint32 protectedStatus = co_await m_keychain.remove(Place::dataProtection, m_service, account);
    const qint32 loginStatus = co_await m_keychain.remove(Place::login, m_service, account);
    if (!deleted(protectedStatus))
        throw CorvathV3SecureStoreError::keychain(protectedStatus);
    if (!deleted(loginStatus))
        throw CorvathV3SecureStoreError::keychain(loginStatus);
}

bool KeychainCorvathV3SessionStore::tombstoned() const
{
    return m_defaults.boolOr(m_invalidationKey, false);
}

} // namespace tavrix
