#pragma once

#include "DAVev/Core/RGBAColor.h"
#include "DAVev/Screenshot/AnnotationKind.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tavrix {

class JsonReader;

// One annotation on a capture canvas, in the canvas's y-up points.
struct AnnotationObject {
    QUuid id;
    AnnotationKind kind = AnnotationKind::rectangle;
    std::vector<QPointF> points;
    RGBAColor color;
    double lineWidth = 0;
    QString text;
    std::optional<QRectF> box; // the text frame of a text, the bubble of a callout
    bool filled = false;

    bool operator==(const AnnotationObject &other) const = default;

    // The first and last points spanned and normalised; zero without points.
    QRectF rect() const;
    // Moves the points and the box, when there is one.
    void translate(const QSizeF &by);

    // Keys in the order id, kind, points, color, lineWidth, text, box (only when present), filled.
    nlohmann::ordered_json toJson() const;
    // Every key but "box", which may be missing or null. Throws `JsonReader::Error`.
    static AnnotationObject fromJson(const JsonReader &reader);
};

} // namespace tavrix
