#pragma once

#include "DAVev/Core/RGBAColor.h"
#include "DAVev/Screenshot/CaptureTool.h"
#include "DAVev/Screenshot/StrokeThickness.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace tavrix {

class InlineCaptureView;

// The tool, width, colour and fill that the capture toolbar chooses, pushed into the current
// canvas on every assignment (equal or not), and the actions the session hands in. Lives as
// long as the session, so width and colour carry over between captures. Main thread only.
class CaptureToolState : public QObject {
    Q_OBJECT
public:
    explicit CaptureToolState(QObject *parent = nullptr);

    CaptureTool tool() const { return m_tool; }
    void setTool(CaptureTool tool);
    StrokeThickness thickness() const { return m_thickness; }
    // Also sets the width.
    void setThickness(StrokeThickness thickness);
    double width() const { return m_width; }
    void setWidth(double width);
    const RGBAColor &color() const { return m_color; }
    // Changes the swatch only; the canvas follows on the next sync or pick.
    void setColor(const RGBAColor &color);
    bool fillMode() const { return m_fillMode; }
    void setFillMode(bool fill);

    // Brings the canvas up to date with the whole state; the colour as a plain store.
    void syncToView();
    // Sets the colour and recolours through the canvas.
    void pickColor(const RGBAColor &color);
    // Undo and clear act on the canvas, when there is one.
    void undo();
    void clear();

    // The current capture's canvas; held weakly.
    QPointer<InlineCaptureView> view;
    std::function<void()> onCopy;
    std::function<void()> onSave;
    std::function<void()> onAirDrop;
    std::function<void()> onOCR;
    std::function<void()> onStartLong;
    // Runs an action that may not be set.
    static void run(const std::function<void()> &action);

signals:
    void toolChanged();
    void thicknessChanged();
    void widthChanged();
    void colorChanged();
    void fillModeChanged();

private:
    CaptureTool m_tool = CaptureTool::move;
    StrokeThickness m_thickness = StrokeThickness::medium;
    double m_width = 4;
    RGBAColor m_color = RGBAColor::blue;
    bool m_fillMode = false;
};

} // namespace tavrix
