#include "DAVev/Clipboard/ClipboardItem.h"

#include "DAVev/Core/Graphemes.h"
#include "DAVev/Core/JsonReader.h"
#include "DAVev/Core/L10n.h"
#include "Platform/Files/JsonInput.h"
#include "Platform/Files/JsonWriter.h"

namespace tavrix {

namespace {

nlohmann::json encodeItem(const ClipboardItem &item)
{
    nlohmann::json object{
        {"id", item.id.toString(QUuid::WithoutBraces).toUpper().toStdString()},
        {"kind", rawValue(item.kind).toStdString()},
        {"preview", item.preview.toStdString()},
        {"pinned", item.pinned},
        {"createdAt", item.createdAt},
    };
    const auto optional = [&](const char *key, const std::optional<QString> &value) {
        if (value)
            object[key] = value->toStdString();
    };
    optional("text", item.text);
    optional("imageFileName", item.imageFileName);
    optional("textFileName", item.textFileName);
    return object;
}

ClipboardItem decodeItem(const JsonReader &reader)
{
    reader.expectObject();
    ClipboardItem item;
    const JsonReader id = reader.member("id");
    // Only the plain 8-4-4-4-12 form, in either case.
    const QString idText = id.string();
    item.id = idText.size() == 36 ? QUuid::fromString(idText) : QUuid();
    if (item.id.isNull())
        id.fail(JsonReader::Error::Kind::dataCorrupted, QStringLiteral("Not a UUID."));
    const JsonReader kind = reader.member("kind");
    if (kind.string() == QLatin1String("image"))
        item.kind = ClipboardKind::image;
    else if (kind.string() != QLatin1String("text"))
        kind.fail(JsonReader::Error::Kind::dataCorrupted, QStringLiteral("Not a record kind."));
    item.text = reader.optionalString("text");
    item.imageFileName = reader.optionalString("imageFileName");
    item.textFileName = reader.optionalString("textFileName");
    item.preview = reader.string("preview");
    item.pinned = reader.boolean("pinned");
    item.createdAt = reader.number("createdAt");
    return item;
}

} // namespace

QString rawValue(ClipboardKind kind)
{
    return kind == ClipboardKind::image ? QStringLiteral("image") : QStringLiteral("text");
}

// Only the head of a long text is copied and walked, so a copy of any length costs the same.
QString ClipboardItem::makePreview(const QString &text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    const QStringView head = trimmed.left(previewLength * previewUnitsPerCharacter);
    const QString line = head.toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QList<QStringView> characters = Graphemes::split(line, previewLength + 1);
    const bool cut = head.size() < trimmed.size();
    if (characters.size() <= previewLength && !cut)
        return line;
    // Where the head was cut, its last character may be cut too.
    const qsizetype kept = characters.size() > previewLength ? previewLength : characters.size() - 1;
    if (kept < 1)
        return line;
    const QStringView last = characters.at(kept - 1);
    return line.left(last.data() - line.data() + last.size());
}

QString ClipboardItem::imagePreview(int pixelWidth, int pixelHeight)
{
    return L("clip.preview.image", pixelWidth, pixelHeight);
}

QDateTime ClipboardItem::created() const
{
    return ReferenceDate::toDateTime(createdAt);
}

QByteArray ClipboardItem::encodeIndex(const QList<ClipboardItem> &items, const UnreadRecords &unread)
{
    nlohmann::json array = nlohmann::json::array();
    for (const ClipboardItem &item : items)
        array.push_back(encodeItem(item));
    unread.appendTo(array);
    return platform::JsonWriter::compact(array);
}

std::optional<QList<ClipboardItem>> ClipboardItem::decodeIndex(const QByteArray &bytes, UnreadRecords *unread)
{
    const std::optional<nlohmann::json> parsed = platform::JsonInput::parse(bytes);
    if (!parsed)
        return std::nullopt;
    const nlohmann::json &document = *parsed;
    try {
        UnreadRecords discarded;
        QList<ClipboardItem> items;
        for (ClipboardItem &item : (unread ? *unread : discarded).readEach(JsonReader(document), &decodeItem))
            items << std::move(item);
        return items;
    } catch (const JsonReader::Error &) {
        return std::nullopt;
    }
}

} // namespace tavrix
