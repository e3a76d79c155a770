#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace tavrix {

// One favourite bookmark. `createdAt` counts seconds since 2001-01-01 00:00:00 UTC, fractions
// kept, as the favourites document and the web service both carry it.
struct Favorite {
    QUuid id;
    std::optional<QString> cloudId; // the web service's id; none for a favourite made here
    QString url;
    QString title;
    QString group; // empty: in no group
    bool pinned = false;
    double createdAt = 0;

    bool operator==(const Favorite &) const = default;
};

} // namespace tavrix
