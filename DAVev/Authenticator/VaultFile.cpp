#include "DAVev/Authenticator/VaultFile.h"

#include "DAVev/Core/JsonReader.h"
#include "Platform/Crypto/Crypto.h"
#include "Platform/Files/JsonWriter.h"

namespace tavrix {

namespace {

struct OpenedVault {
    qsizetype opener;
    QByteArray plaintext;
};

std::optional<OpenedVault> openVault(const QByteArray &bytes, const QList<QByteArray> &keys)
{
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (auto plaintext = platform::Crypto::aesGcmOpen(keys.at(i), bytes))
            return OpenedVault{i, std::move(*plaintext)};
    }
    return std::nullopt;
}

bool isSealedBox(const QByteArray &bytes)
{
    return bytes.size() >= platform::Crypto::gcmNonceLength + platform::Crypto::gcmTagLength;
}

} // namespace

nlohmann::json VaultFile::Cached::toJson() const
{
    nlohmann::json json = {{"snapshot", snapshot.toJson()}};
    if (userId)
        json["userId"] = userId->toStdString();
    if (baseUpdatedAt)
        json["baseUpdatedAt"] = *baseUpdatedAt;
    if (hasUnsynced)
        json["hasUnsynced"] = *hasUnsynced;
    return json;
}

VaultFile::Cached VaultFile::Cached::fromJson(const JsonReader &reader)
{
    reader.expectObject();
    Cached cached;
    cached.userId = reader.optionalString("userId");
    cached.snapshot = VaultSyncSnapshot::fromJson(reader.member("snapshot"));
    if (const auto base = reader.optionalMember("baseUpdatedAt"))
        cached.baseUpdatedAt = base->integer();
    if (const auto unsynced = reader.optionalMember("hasUnsynced"))
        cached.hasUnsynced = unsynced->boolean();
    return cached;
}

bool VaultFile::loads(const QByteArray &bytes, const QList<QByteArray> &keys)
{
    return read(bytes, keys, std::nullopt).fault == Fault::none;
}

VaultFile::Reading VaultFile::read(const QByteArray &bytes, const QList<QByteArray> &keys, const std::optional<QString> &userId)
{
    if (!isSealedBox(bytes))
        return {Outcome::unreadable, Fault::sealedBoxParse, std::nullopt, std::nullopt};
    const auto opened = openVault(bytes, keys);
    if (!opened)
        return {Outcome::unreadable, Fault::decrypt, std::nullopt, std::nullopt};
    Cached cached;
    try {
        cached = Cached::fromJson(JsonReader(JsonReader::parse(opened->plaintext)));
    } catch (const JsonReader::Error &) {
        return {Outcome::unreadable, Fault::jsonDecode, opened->opener, std::nullopt};
    }
    const Outcome outcome = cached.userId == userId ? Outcome::loaded : Outcome::ownerMismatch;
    return {outcome, Fault::none, opened->opener, std::move(cached)};
}

std::optional<QByteArray> VaultFile::seal(const QByteArray &key, const Cached &cached)
{
    return platform::Crypto::aesGcmSeal(key, platform::JsonWriter::compact(cached.toJson()));
}

} // namespace tavrix
