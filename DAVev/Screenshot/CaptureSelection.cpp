#include "DAVev/Screenshot/CaptureSelection.h"

#include <QLineF>

#include <cmath>

namespace tavrix {

namespace {

constexpr double handleReach = 7;
constexpr double pickSlop = 4;

} // namespace

std::array<QPointF, 8> CaptureSelection::handlePositions(const QRectF &r)
{
    const double minX = r.x(), midX = r.x() + r.width() / 2, maxX = r.x() + r.width();
    const double minY = r.y(), midY = r.y() + r.height() / 2, maxY = r.y() + r.height();
    return {{{minX, minY}, {midX, minY}, {maxX, minY}, {minX, midY}, {maxX, midY}, {minX, maxY}, {midX, maxY}, {maxX, maxY}}};
}

QRectF CaptureSelection::resized(const QRectF &before, int handle, const QPointF &pointer)
{
    double minX = before.x(), minY = before.y();
    double maxX = before.x() + before.width(), maxY = before.y() + before.height();
    const bool left = handle == 0 || handle == 3 || handle == 5;
    const bool right = handle == 2 || handle == 4 || handle == 7;
    const bool bottom = handle == 0 || handle == 1 || handle == 2;
    const bool top = handle == 5 || handle == 6 || handle == 7;
    if (left)
        minX = pointer.x();
    if (right)
        maxX = pointer.x();
    if (bottom)
        minY = pointer.y();
    if (top)
        maxY = pointer.y();
    return normalised(QRectF(minX, minY, maxX - minX, maxY - minY));
}

QRectF CaptureSelection::spanned(const QPointF &a, const QPointF &b)
{
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()), std::abs(b.y() - a.y())};
}

QRectF CaptureSelection::normalised(const QRectF &r)
{
    return spanned(r.topLeft(), QPointF(r.x() + r.width(), r.y() + r.height()));
}

bool CaptureSelection::showsHover() const
{
    return !pickableWindows.empty() && m_mode == Mode::selecting && m_selection == QRectF();
}

std::optional<PickableWindow> CaptureSelection::windowAt(const QPointF &pointer) const
{
    for (const PickableWindow &window : pickableWindows) {
        if (window.frame.contains(pointer))
            return window;
    }
    return std::nullopt;
}

void CaptureSelection::mouseMoved(const QPointF &pointer)
{
    if (m_mode != Mode::selecting)
        return;
    m_hover = showsHover() ? windowAt(pointer) : std::nullopt;
}

std::optional<int> CaptureSelection::handleAt(const QPointF &pointer) const
{
    const auto handles = handlePositions(m_selection);
    for (int n = 0; n < 8; ++n) {
        if (QLineF(handles[size_t(n)], pointer).length() <= handleReach)
            return n;
    }
    return std::nullopt;
}

bool CaptureSelection::copiesOn(const QPointF &pointer, int clickCount) const
{
    return clickCount == 2 && hasSelection() && m_selection.contains(pointer);
}

void CaptureSelection::mouseDown(const QPointF &pointer, int clickCount, bool moveTool)
{
    if (copiesOn(pointer, clickCount)) {
        if (onDoubleClickCopy)
            onDoubleClickCopy();
        return;
    }
    m_dragOrigin = pointer;
    if (m_mode == Mode::selecting) {
        m_selection = QRectF();
        m_drag = {DragKind::creating};
        return;
    }
    if (!moveTool)
        return;
    if (const auto handle = handleAt(pointer)) {
        m_drag = {DragKind::regionResize, *handle};
        m_rectBeforeResize = m_selection;
        return;
    }
    if (m_selection.contains(pointer)) {
        m_drag = {DragKind::region};
        m_moveLast = pointer;
    } else {
        m_drag = {DragKind::none};
    }
}

void CaptureSelection::mouseDragged(const QPointF &pointer)
{
    switch (m_drag.kind) {
    case DragKind::creating:
        if (m_mode == Mode::selecting)
            m_selection = spanned(m_dragOrigin, pointer);
        break;
    case DragKind::regionResize:
        m_selection = resized(m_rectBeforeResize, m_drag.handle, pointer);
        report();
        break;
    case DragKind::region:
        m_selection.translate(pointer - m_moveLast);
        m_moveLast = pointer;
        report();
        break;
    case DragKind::moveObject:
    case DragKind::none:
        break;
    }
}

bool CaptureSelection::mouseUp(const QPointF &pointer)
{
    if (m_drag.kind == DragKind::creating && m_mode == Mode::selecting) {
        if (hasSelection()) {
            m_mode = Mode::annotating;
            report();
            if (onSelectionCommitted)
                onSelectionCommitted();
        } else if (!pickableWindows.empty() && QLineF(pointer, m_dragOrigin).length() < pickSlop) {
            if (const auto window = windowAt(pointer)) {
                m_drag = {DragKind::none};
                if (onWindowPicked)
                    onWindowPicked(*window);
                return false;
            }
        }
    } else if (m_drag.kind != DragKind::creating) {
        m_selection = normalised(m_selection);
        report();
    }
    m_drag = {DragKind::none};
    return true;
}

void CaptureSelection::commitSelection(const QRectF &rect)
{
    m_selection = normalised(rect);
    m_mode = Mode::annotating;
    m_hover.reset();
    report();
    if (onSelectionCommitted)
        onSelectionCommitted();
}

void CaptureSelection::enterImageMode(const QRectF &bounds)
{
    m_selection = bounds;
    m_mode = Mode::annotating;
}

void CaptureSelection::report()
{
    if (onSelectionRectChanged)
        onSelectionRectChanged(m_selection);
}

} // namespace tavrix
