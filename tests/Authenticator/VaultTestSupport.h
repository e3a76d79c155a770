#pragma once

#include "DAVev/Authenticator/AuthVaultCache.h"
#include "DAVev/Core/JsonReader.h"
#include "Platform/Files/JsonWriter.h"

#include <QFile>

namespace tavrix::test {

inline OTPAccount vaultOtp(const QString &name, std::optional<QString> issuer = QStringLiteral("GitHub"),
                           QByteArray secret = QByteArray("12345678901234567890"))
{
    // The same name gives the same id, so fixtures made twice compare equal.
    return {QUuid::createUuidV5(QUuid(), name), std::move(issuer), name, OTPType::totp, std::move(secret), OTPAlgorithm::sha1,
            OTPDigits::six(), 30, 0};
}

inline VaultAccount vaultRecord(const QString &name, std::optional<QString> issuer = QStringLiteral("GitHub"))
{
    VaultAccount account;
    account.otp = vaultOtp(name, std::move(issuer), name.toUtf8() + "-secret-bytes");
    account.createdAt = 1'700'000'000'123.456;
    account.updatedAt = 1'700'000'000'123.456;
    return account;
}

// The JSON text of a record written and read back through the stored form.
template <typename Record>
Record vaultRoundTrip(const Record &record)
{
    return Record::fromJson(JsonReader(JsonReader::parse(platform::JsonWriter::compact(record.toJson()))));
}

inline QByteArray vaultFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeVaultFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

} // namespace tavrix::test
