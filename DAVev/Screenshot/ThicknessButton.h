#pragma once

#include "DAVev/Screenshot/StrokeThickness.h"
#include "DAVev/Screenshot/ToolbarButton.h"

namespace tavrix {

// A stroke width of the toolbar: a bar as high as the width, in the toolbar button's look.
class ThicknessButton : public ToolbarButton {
    Q_OBJECT
public:
    ThicknessButton(StrokeThickness thickness, std::function<void()> action, platform::Scheduler &scheduler,
                    QWidget *parent = nullptr);

    StrokeThickness thickness() const { return m_thickness; }

protected:
    void paintLabel(QPainter &painter, const QRectF &frame) override;

private:
    StrokeThickness m_thickness;
};

} // namespace tavrix
