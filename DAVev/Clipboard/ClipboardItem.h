#pragma once

#include "DAVev/Core/ReferenceDate.h"
#include "DAVev/Core/UnreadRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tavrix {

enum class ClipboardKind { text, image };

// One record of the clipboard history: a copied text, inline or spilled to a text blob, or a
// copied picture in a PNG blob. `createdAt` counts seconds since 2001-01-01 00:00:00 UTC, as
// the index file stores it.
struct ClipboardItem {
    QUuid id;
    ClipboardKind kind = ClipboardKind::text;
    std::optional<QString> text;
    std::optional<QString> imageFileName;
    std::optional<QString> textFileName;
    QString preview;
    bool pinned = false;
    double createdAt = 0;

    static constexpr int previewLength = 120;
    // UTF-16 units looked at per kept character: far more than any real character takes.
    static constexpr int previewUnitsPerCharacter = 64;

    // Trimmed, line feeds as spaces, the first 120 user-perceived characters.
    static QString makePreview(const QString &text);
    static QString imagePreview(int pixelWidth, int pixelHeight);

    QDateTime created() const;
    static double createdAtFor(double unixSeconds) { return ReferenceDate::fromUnixSeconds(unixSeconds); }

    // The index "clipboard.json": a compact array, newest first. A record that lacks a required
    // key or has a value of the wrong type is set aside (in `unread`, when given) and written
    // back after the others; only a document that is no array fails as a whole.
    static QByteArray encodeIndex(const QList<ClipboardItem> &items, const UnreadRecords &unread = {});
    static std::optional<QList<ClipboardItem>> decodeIndex(const QByteArray &bytes, UnreadRecords *unread = nullptr);

    friend bool operator==(const ClipboardItem &, const ClipboardItem &) = default;
};

QString rawValue(ClipboardKind kind);

} // namespace tavrix
