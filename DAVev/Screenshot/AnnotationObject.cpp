#include "DAVev/Screenshot/AnnotationObject.h"

#include "DAVev/Binding/Binding.h"
#include "DAVev/Core/JsonReader.h"

#include <cmath>

namespace tavrix {

namespace {

nlohmann::ordered_json pointJson(const QPointF &point)
{
    return nlohmann::ordered_json::array({point.x(), point.y()});
}

QPointF readPoint(const JsonReader &reader)
{
    if (reader.arraySize() != 2)
        reader.fail(JsonReader::Error::Kind::dataCorrupted, QStringLiteral("Expected a point of two numbers."));
    return {reader.element(0).number(), reader.element(1).number()};
}

QRectF readRect(const JsonReader &reader)
{
    if (reader.arraySize() != 2)
        reader.fail(JsonReader::Error::Kind::dataCorrupted, QStringLiteral("Expected a rectangle of origin and size."));
    const QPointF origin = readPoint(reader.element(0));
    const QPointF size = readPoint(reader.element(1));
    return {origin.x(), origin.y(), size.x(), size.y()};
}

QUuid readId(const JsonReader &reader)
{
    const QUuid id = QUuid::fromString(reader.string());
    if (id.isNull())
        reader.fail(JsonReader::Error::Kind::dataCorrupted, QStringLiteral("Invalid UUID string."));
    return id;
}

AnnotationKind readKind(const JsonReader &reader)
{
    const QString text = reader.string();
    const auto kind = fromRawValue<AnnotationKind>(text);
    if (!kind)
        reader.fail(JsonReader::Error::Kind::dataCorrupted, QStringLiteral("Unknown annotation kind \"%1\".").arg(text));
    return *kind;
}

} // namespace

QRectF AnnotationObject::rect() const
{
    if (points.empty())
        return {};
    const QPointF &first = points.front();
    const QPointF &last = points.back();
    return {std::min(first.x(), last.x()), std::min(first.y(), last.y()), std::abs(last.x() - first.x()),
            std::abs(last.y() - first.y())};
}

void AnnotationObject::translate(const QSizeF &by)
{
    const QPointF offset(by.width(), by.height());
    for (QPointF &point : points)
        point += offset;
    if (box)
        box->translate(offset);
}

nlohmann::ordered_json AnnotationObject::toJson() const
{
    nlohmann::ordered_json pointList = nlohmann::ordered_json::array();
    for (const QPointF &point : points)
        pointList.push_back(pointJson(point));
    nlohmann::ordered_json json;
    json["id"] = Binding::idText(id).toStdString();
    json["kind"] = rawValue(kind).toStdString();
    json["points"] = pointList;
    json["color"] = color.toJson();
    json["lineWidth"] = lineWidth;
    json["text"] = text.toStdString();
    if (box)
        json["box"] = {pointJson(box->topLeft()), pointJson(QPointF(box->width(), box->height()))};
    json["filled"] = filled;
    return json;
}

AnnotationObject AnnotationObject::fromJson(const JsonReader &reader)
{
    reader.expectObject();
    AnnotationObject object;
    object.id = readId(reader.member("id"));
    object.kind = readKind(reader.member("kind"));
    const JsonReader pointList = reader.member("points");
    for (std::size_t i = 0; i < pointList.arraySize(); ++i)
        object.points.push_back(readPoint(pointList.element(i)));
    object.color = RGBAColor::fromJson(reader.member("color"));
    object.lineWidth = reader.number("lineWidth");
    object.text = reader.string("text");
    if (reader.contains("box") && !reader.member("box").isNull())
        object.box = readRect(reader.member("box"));
    object.filled = reader.boolean("filled");
    return object;
}

} // namespace tavrix
