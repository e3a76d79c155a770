#pragma once

#include "DAVev/Net/CorvathNativeAuthV3Wire.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <optional>

namespace tavrix {

class JsonReader;

// The records of the product's own endpoints under "/api/v3/tavrix/". Every `fromJson` reads
// strictly and throws `JsonReader::Error`.

// The account user: the sign-in identity's user, whose `status` must also be non-blank.
struct TavrixUserV3Wire : UserV3Data {
    QString status;

    // `userId`, `email` and `status` each non-empty after trimming; stored values stay untrimmed.
    bool isValid() const;
    static TavrixUserV3Wire fromJson(const JsonReader &reader);
};

// The answer of GET "/api/v3/tavrix/me".
struct TavrixMeV3Wire {
    TavrixUserV3Wire user;
    static TavrixMeV3Wire fromJson(const JsonReader &reader);
};

// One favourite on the wire, both ways.
struct FavoriteV3Wire {
    QString id;
    QString url;
    QString title;
    QString group;
    bool pinned = false;
    double createdAt = 0; // seconds since 2001-01-01 00:00:00 UTC

    // The local identity this one gives (its trimmed id as a UUID, else the id's stable local
    // id), or nothing when it breaks a rule.
    std::optional<QUuid> localID() const;
    // A name-based UUID (version 5 bits, no namespace) from the SHA-256 of `text`.
    static QUuid stableLocalID(const QString &text);

    nlohmann::json toJson() const;
    static FavoriteV3Wire fromJson(const JsonReader &reader);
};

// The answer of GET and PUT "/api/v3/tavrix/favorites".
struct FavoriteListV3Wire {
    QList<FavoriteV3Wire> favorites;
    QStringList groups;
    std::optional<double> updatedAt; // the key is required, its value may be null
    qint64 total = 0;

    // False when the list breaks any rule, one favourite's included.
    bool isValid() const;
    static FavoriteListV3Wire fromJson(const JsonReader &reader);
};

// The body of PUT "/api/v3/tavrix/favorites".
struct FavoritesPayloadV3 {
    QList<FavoriteV3Wire> favorites;
    QStringList groups;
    nlohmann::json toJson() const;
};

} // namespace tavrix
