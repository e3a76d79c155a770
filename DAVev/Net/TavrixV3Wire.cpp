#include "DAVev/Net/TavrixV3Wire.h"

#include "DAVev/Core/Graphemes.h"
#include "DAVev/Core/JsonReader.h"
#include "DAVev/Net/StrictV3Container.h"
#include "Platform/Crypto/Crypto.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <cmath>

namespace tavrix {

namespace {

bool atMost(const QString &text, qsizetype characters)
{
    return text.size() <= characters || Graphemes::split(text).size() <= characters;
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// The authority as written: QUrl forgets an empty user ("https://@host").
bool namesAUser(const QString &address, const QUrl &url)
{
    if (!url.userInfo().isEmpty())
        return true;
    const qsizetype start = address.indexOf(QLatin1String("//"));
    if (start < 0)
        return false;
    static const QRegularExpression authorityEnd(QStringLiteral("[/?#]"));
    const qsizetype end = address.indexOf(authorityEnd, start + 2);
    return address.mid(start + 2, end < 0 ? -1 : end - start - 2).contains(QLatin1Char('@'));
}

bool isWebAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()
        && !namesAUser(address, url);
}

std::optional<QUuid> uuidText(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

template <typename T>
bool allDifferent(const QList<T> &values)
{
    return QSet<T>(values.cbegin(), values.cend()).size() == values.size();
}

} // namespace

bool TavrixUserV3Wire::isValid() const
{
    return !isBlank(userId) && !isBlank(email) && !isBlank(status);
}

TavrixUserV3Wire TavrixUserV3Wire::fromJson(const JsonReader &reader)
{
    TavrixUserV3Wire user;
    static_cast<UserV3Data &>(user) = UserV3Data::fromJson(reader);
    user.status = reader.string("status");
    return user;
}

TavrixMeV3Wire TavrixMeV3Wire::fromJson(const JsonReader &value)
{
    const JsonReader &reader = strictV3Container(value, {"user"});
    return {TavrixUserV3Wire::fromJson(reader.member("user"))};
}

std::optional<QUuid> FavoriteV3Wire::localID() const
{
    const QString trimmedId = id.trimmed();
    if (trimmedId.isEmpty() || !atMost(trimmedId, 128))
        return std::nullopt;
    if (!atMost(url, 4096) || !atMost(title, 1024) || !atMost(group, 256))
        return std::nullopt;
    if (!std::isfinite(createdAt) || !isWebAddress(url))
        return std::nullopt;
    return uuidText(trimmedId).value_or(stableLocalID(trimmedId));
}

QUuid FavoriteV3Wire::stableLocalID(const QString &text)
{
    QByteArray bytes = platform::Crypto::digest(platform::Crypto::Digest::sha256, text.toUtf8()).left(16);
    bytes[6] = char(0x50 | (bytes[6] & 0x0F));
    bytes[8] = char(0x80 | (bytes[8] & 0x3F));
    return QUuid::fromRfc4122(bytes);
}

nlohmann::json FavoriteV3Wire::toJson() const
{
    return {{"id", id.toStdString()},       {"url", url.toStdString()},  {"title", title.toStdString()},
            {"group", group.toStdString()}, {"pinned", pinned},          {"createdAt", createdAt}};
}

FavoriteV3Wire FavoriteV3Wire::fromJson(const JsonReader &value)
{
    const JsonReader &reader = strictV3Container(value, {"id", "url", "title", "group", "pinned", "createdAt"});
    return {reader.string("id"),    reader.string("url"),     reader.string("title"),
            reader.string("group"), reader.boolean("pinned"), reader.number("createdAt")};
}

bool FavoriteListV3Wire::isValid() const
{
    QStringList ids;
    for (const FavoriteV3Wire &wire : favorites)
        ids << wire.id.trimmed();
    if (total < 0 || total != favorites.size())
        return false;
    if (updatedAt && !std::isfinite(*updatedAt))
        return false;
    for (const QString &group : groups) {
        if (group.isEmpty() || !atMost(group, 256))
            return false;
    }
    if (!allDifferent(groups) || ids.contains(QString()) || !allDifferent(ids))
        return false;
    QList<QUuid> localIds;
    for (const FavoriteV3Wire &wire : favorites) {
        const std::optional<QUuid> localId = wire.localID();
        if (!localId)
            return false;
        localIds << *localId;
    }
    return allDifferent(localIds);
}

FavoriteListV3Wire FavoriteListV3Wire::fromJson(const JsonReader &value)
{
    const JsonReader &reader = strictV3Container(value, {"favorites", "groups", "updatedAt", "total"});
    FavoriteListV3Wire list;
    for (FavoriteV3Wire &favorite : reader.member("favorites").elements(&FavoriteV3Wire::fromJson))
        list.favorites << std::move(favorite);
    for (QString &group : reader.member("groups").elements([](const JsonReader &element) { return element.string(); }))
        list.groups << std::move(group);
    if (!reader.contains("updatedAt"))
        throw JsonReader::Error(JsonReader::Error::Kind::keyNotFound, reader.path(),
                                QStringLiteral("updatedAt is required and may be null"));
    if (const auto updatedAt = reader.optionalMember("updatedAt"))
        list.updatedAt = updatedAt->number();
    list.total = reader.integer("total");
    return list;
}

nlohmann::json FavoritesPayloadV3::toJson() const
{
    nlohmann::json wires = nlohmann::json::array();
    for (const FavoriteV3Wire &favorite : favorites)
        wires.push_back(favorite.toJson());
    nlohmann::json names = nlohmann::json::array();
    for (const QString &group : groups)
        names.push_back(group.toStdString());
    return {{"favorites", std::move(wires)}, {"groups", std::move(names)}};
}

} // namespace tavrix
