#include "DAVev/Screenshot/CaptureToolState.h"

#include "DAVev/Screenshot/InlineCaptureView.h"

namespace tavrix {

CaptureToolState::CaptureToolState(QObject *parent) : QObject(parent) {}

void CaptureToolState::setTool(CaptureTool tool)
{
    m_tool = tool;
    if (view)
        view->setTool(tool);
    emit toolChanged();
}

void CaptureToolState::setThickness(StrokeThickness thickness)
{
    m_thickness = thickness;
    emit thicknessChanged();
    setWidth(strokeWidth(thickness));
}

void CaptureToolState::setWidth(double width)
{
    m_width = width;
    if (view)
        view->setStrokeWidth(width);
    emit widthChanged();
}

void CaptureToolState::setColor(const RGBAColor &color)
{
    m_color = color;
    emit colorChanged();
}

void CaptureToolState::setFillMode(bool fill)
{
    m_fillMode = fill;
    if (view)
        view->setFillMode(fill);
    emit fillModeChanged();
}

void CaptureToolState::syncToView()
{
    // The canvas may go away inside any step.
    if (view)
        view->setTool(m_tool);
    if (view)
        view->setStrokeColor(m_color);
    if (view)
        view->setStrokeWidth(m_width);
    if (view)
        view->setFillMode(m_fillMode);
}

void CaptureToolState::pickColor(const RGBAColor &color)
{
    setColor(color);
    if (view)
        view->setColor(m_color);
}

void CaptureToolState::undo()
{
    if (view)
        view->undoLast();
}

void CaptureToolState::clear()
{
    if (view)
        view->clearAll();
}

void CaptureToolState::run(const std::function<void()> &action)
{
    if (action)
        action();
}

} // namespace tavrix
