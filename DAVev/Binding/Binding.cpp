#include "DAVev/Binding/Binding.h"

#include "DAVev/Core/JsonReader.h"

#include <QRegularExpression>

namespace tavrix {

namespace {

// Only the bare 36-character form: no braces, no "urn:uuid:" prefix.
bool isCanonicalUuidText(const QString &text)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")));
    return form.match(text).hasMatch();
}

QUuid readId(const JsonReader &reader)
{
    const QString text = reader.string();
    if (!isCanonicalUuidText(text))
        reader.fail(JsonReader::Error::Kind::dataCorrupted, QStringLiteral("Invalid UUID string: \"%1\".").arg(text));
    return QUuid::fromString(text);
}

} // namespace

nlohmann::json Binding::toJson() const
{
    return {
        {"id", idText(id).toStdString()}, {"chord", chord.toJson()},           {"action", action.toJson()},
        {"label", label.toStdString()},   {"enabled", enabled},
    };
}

Binding Binding::fromJson(const JsonReader &reader)
{
    return {
        readId(reader.member("id")),   KeyChord::fromJson(reader.member("chord")),
        ActionRef::fromJson(reader.member("action")), reader.string("label"),
        reader.boolean("enabled"),
    };
}

QString Binding::idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace tavrix
