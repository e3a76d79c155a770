#pragma once

#include "DAVev/Core/RGBAColor.h"
#include "DAVev/Screenshot/ToolbarControl.h"

namespace tavrix {

// A colour of the toolbar: an 18-point disc with a ring that tells selected and hovered apart.
class SwatchButton : public ToolbarControl {
    Q_OBJECT
public:
    static constexpr double diameter = 18;

    SwatchButton(const RGBAColor &color, std::function<void()> action, platform::Scheduler &scheduler,
                 QWidget *parent = nullptr);

    const RGBAColor &color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    RGBAColor m_color;
};

} // namespace tavrix
