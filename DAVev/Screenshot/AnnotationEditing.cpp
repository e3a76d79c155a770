#include "DAVev/Screenshot/AnnotationEditing.h"

#include <QLineF>

#include <algorithm>

namespace tavrix {

namespace {

constexpr double hitSlop = 6;
constexpr double smallestDrawing = 4;
const QSizeF textFrame(220, 60);
const QSizeF calloutContent(150, 44);

QRectF pointBounds(const std::vector<QPointF> &points)
{
    if (points.empty())
        return {};
    double minX = points.front().x(), maxX = minX, minY = points.front().y(), maxY = minY;
    for (const QPointF &point : points) {
        minX = std::min(minX, point.x());
        maxX = std::max(maxX, point.x());
        minY = std::min(minY, point.y());
        maxY = std::max(maxY, point.y());
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

} // namespace

QRectF AnnotationEditing::boundingRect(const AnnotationObject &object)
{
    if (object.kind == AnnotationKind::callout && object.box)
        return object.rect().united(*object.box);
    if (object.kind == AnnotationKind::text && object.box)
        return *object.box;
    if (object.kind == AnnotationKind::pen)
        return pointBounds(object.points);
    return object.rect();
}

QRectF AnnotationEditing::clampBox(const QRectF &r, const QRectF &region)
{
    const double width = std::min(r.width(), std::max(region.width() - 4, 70.0));
    const double height = std::min(r.height(), std::max(region.height() - 4, 36.0));
    double x = std::max(r.x(), region.x() + 2);
    x = std::min(x, region.x() + region.width() - width - 2);
    double y = std::max(r.y(), region.y() + 2);
    y = std::min(y, region.y() + region.height() - height - 2);
    return {x, y, width, height};
}

QRectF AnnotationEditing::bubbleRect(const QRectF &area, const QSizeF &content, const QRectF &region)
{
    const double w = content.width() + 20;
    const double h = content.height() + 14;
    const double regionMaxY = region.y() + region.height();
    double y = area.y() + area.height() + 14;
    if (y + h > regionMaxY - 2)
        y = std::max(region.y() + 2, regionMaxY - h - 2);
    double x = area.center().x() - w / 2;
    x = std::max(x, region.x() + 2);
    x = std::min(x, region.x() + region.width() - w - 2);
    return {x, y, w, h};
}

const AnnotationObject *AnnotationEditing::find(const QUuid &id) const
{
    const auto found = std::find_if(m_objects.begin(), m_objects.end(), [&](const auto &o) { return o.id == id; });
    return found == m_objects.end() ? nullptr : &*found;
}

AnnotationObject *AnnotationEditing::findMutable(const std::optional<QUuid> &id)
{
    return id ? const_cast<AnnotationObject *>(find(*id)) : nullptr;
}

const AnnotationObject *AnnotationEditing::selected() const
{
    return m_selectedID ? find(*m_selectedID) : nullptr;
}

const AnnotationObject *AnnotationEditing::editing() const
{
    return m_editingID ? find(*m_editingID) : nullptr;
}

void AnnotationEditing::notify()
{
    if (changed)
        changed();
}

void AnnotationEditing::pushSnapshot()
{
    m_undoStack.push_back(m_objects);
}

AnnotationObject AnnotationEditing::newRecord(AnnotationKind kind, std::vector<QPointF> points) const
{
    AnnotationObject record;
    record.id = QUuid::createUuid();
    record.kind = kind;
    record.points = std::move(points);
    record.color = strokeColor;
    record.lineWidth = strokeWidth;
    return record;
}

void AnnotationEditing::setTool(CaptureTool tool)
{
    commitText();
    m_tool = tool;
    if (tool != CaptureTool::move)
        m_selectedID.reset();
    notify();
}

void AnnotationEditing::pressWhileEditing()
{
    commitText();
    if (onRequestMoveTool)
        onRequestMoveTool();
}

void AnnotationEditing::pressWithTool(const QPointF &pointer, const QRectF &region)
{
    m_dragOrigin = pointer;
    if (m_tool == CaptureTool::text) {
        AnnotationObject record = newRecord(AnnotationKind::text, {pointer});
        record.box = clampBox(QRectF(QPointF(pointer.x(), pointer.y() - textFrame.height()), textFrame), region);
        pushSnapshot();
        m_objects.push_back(record);
        beginEditing(record.id, true);
        return;
    }
    const auto kind = CaptureToolTraits::of(m_tool).kind;
    if (!kind)
        return;
    AnnotationObject record = newRecord(*kind, {pointer, pointer});
    record.filled = (m_tool == CaptureTool::rectangle || m_tool == CaptureTool::ellipse) && fillMode;
    m_current = record;
    m_drag = Drag::creating;
}

bool AnnotationEditing::pressWithMoveTool(const QPointF &pointer)
{
    m_dragOrigin = pointer;
    for (auto object = m_objects.rbegin(); object != m_objects.rend(); ++object) {
        if (boundingRect(*object).adjusted(-hitSlop, -hitSlop, hitSlop, hitSlop).contains(pointer)) {
            m_selectedID = object->id;
            pushSnapshot();
            m_drag = Drag::moveObject;
            m_moveLast = pointer;
            notify();
            return true;
        }
    }
    m_selectedID.reset();
    return false;
}

void AnnotationEditing::dragged(const QPointF &pointer)
{
    if (m_drag == Drag::creating && m_current) {
        if (m_current->kind == AnnotationKind::pen)
            m_current->points.push_back(pointer);
        else
            m_current->points = {m_dragOrigin, pointer};
    } else if (m_drag == Drag::moveObject) {
        if (AnnotationObject *object = findMutable(m_selectedID)) {
            const QPointF offset = pointer - m_moveLast;
            object->translate(QSizeF(offset.x(), offset.y()));
            m_moveLast = pointer;
        }
    }
    notify();
}

void AnnotationEditing::released(const QRectF &region)
{
    if (m_drag == Drag::creating && m_current)
        keepCurrent(*std::exchange(m_current, std::nullopt), region);
    m_current.reset();
    m_drag = Drag::none;
    notify();
}

void AnnotationEditing::keepCurrent(AnnotationObject record, const QRectF &region)
{
    if (record.kind == AnnotationKind::pen) {
        if (record.points.size() <= 2)
            return;
    } else if (record.kind == AnnotationKind::callout) {
        const QRectF area = record.rect();
        if (area.width() <= smallestDrawing || area.height() <= smallestDrawing)
            return;
        record.box = bubbleRect(area, calloutContent, region);
        pushSnapshot();
        m_objects.push_back(record);
        beginEditing(record.id, false);
        return;
    } else if (QLineF(record.points.front(), record.points.back()).length() <= smallestDrawing) {
        return;
    }
    pushSnapshot();
    m_objects.push_back(std::move(record));
}

void AnnotationEditing::beginEditing(const QUuid &objectID, bool discardIfEmpty)
{
    commitText();
    const AnnotationObject *object = find(objectID);
    if (!object || !object->box)
        return;
    m_editingID = objectID;
    m_editingDiscardIfEmpty = discardIfEmpty;
    if (editor.open)
        editor.open(*object, strokeColor);
    notify();
}

void AnnotationEditing::commitText()
{
    if (!m_editingID)
        return;
    const QString text = editor.text ? editor.text().trimmed() : QString();
    if (editor.close)
        editor.close();
    const QUuid id = *std::exchange(m_editingID, std::nullopt);
    if (text.isEmpty() && m_editingDiscardIfEmpty) {
        std::erase_if(m_objects, [&](const AnnotationObject &o) { return o.id == id; });
        if (!m_undoStack.empty())
            m_undoStack.pop_back();
    } else if (AnnotationObject *object = findMutable(id)) {
        object->text = text;
    }
    notify();
}

void AnnotationEditing::editorFrameChanged(const QRectF &frame)
{
    if (AnnotationObject *object = findMutable(m_editingID))
        object->box = frame;
    notify();
}

void AnnotationEditing::setColor(const RGBAColor &color)
{
    strokeColor = color;
    if (AnnotationObject *object = findMutable(m_editingID)) {
        object->color = color;
        if (editor.recolour)
            editor.recolour(color);
        notify();
        return;
    }
    if (AnnotationObject *object = findMutable(m_selectedID)) {
        pushSnapshot();
        object->color = color;
        notify();
    }
}

void AnnotationEditing::undoLast()
{
    commitText();
    if (m_undoStack.empty())
        return;
    m_objects = std::move(m_undoStack.back());
    m_undoStack.pop_back();
    m_selectedID.reset();
    notify();
}

void AnnotationEditing::clearAll()
{
    commitText();
    if (m_objects.empty())
        return;
    pushSnapshot();
    m_objects.clear();
    m_selectedID.reset();
    notify();
}

void AnnotationEditing::deleteSelected()
{
    if (!selected())
        return;
    pushSnapshot();
    std::erase_if(m_objects, [&](const AnnotationObject &o) { return o.id == *m_selectedID; });
    m_selectedID.reset();
    notify();
}

bool AnnotationEditing::handleEscape()
{
    if (m_editingID) {
        pressWhileEditing();
        return true;
    }
    if (m_tool != CaptureTool::move) {
        m_current.reset();
        m_drag = Drag::none;
        m_selectedID.reset();
        setTool(CaptureTool::move);
        if (onRequestMoveTool)
            onRequestMoveTool();
        notify();
        return true;
    }
    if (onCancel)
        onCancel();
    return true;
}

} // namespace tavrix
