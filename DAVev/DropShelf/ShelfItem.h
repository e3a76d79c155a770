#pragma once

#include <QByteArray>
#include "DAVev/Core/UnreadRecords.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace tavrix {

// One entry of the drop shelf: a file by its path, a trimmed text, or a picture kept as a PNG
// blob of the shelf's folder (by file name).
struct ShelfItem {
    enum class Kind { file, text, image };

    QUuid id;
    Kind kind = Kind::text;
    // The path, the text or the blob name.
    QString value;

    static ShelfItem make(Kind kind, const QString &value) { return {QUuid::createUuid(), kind, value}; }

    // "dropshelf.json": [{"id":"<UPPER-UUID>","kind":{"file":{"path":…}}}, …], with
    // {"text":{"_0":…}} and {"image":{"blob":…}} for the other kinds. An unusable entry is set
    // aside (in `unread`, when given) and written back after the others; decoding throws
    // JsonReader::Error only for a document that is no list. A kind object must hold exactly
    // one known key ("Invalid number of keys found, expected one.").
    static QByteArray encodeList(const QList<ShelfItem> &items, const UnreadRecords &unread = {});
    static QList<ShelfItem> decodeList(const QByteArray &bytes, UnreadRecords *unread = nullptr);
    // The blob names a list document mentions, read leniently; nothing when it is no list.
    static std::optional<QStringList> blobNamesIn(const QByteArray &bytes);

    friend bool operator==(const ShelfItem &, const ShelfItem &) = default;
};

} // namespace tavrix
