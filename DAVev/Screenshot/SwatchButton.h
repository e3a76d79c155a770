#pragma once

#include "DAVev/Screenshot/RGBAColor.h"

#include <QAbstractButton>

#include <functional>

namespace tavrix {

class HoverFade;

namespace platform {
class Scheduler;
}

// A colour of the toolbar: an 18-point disc with a ring that tells selected and hovered apart.
class SwatchButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double diameter = 18;

    SwatchButton(const RGBAColor &color, std::function<void()> action, platform::Scheduler &scheduler,
                 QWidget *parent = nullptr);

    const RGBAColor &color() const { return m_color; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovering() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    RGBAColor m_color;
    bool m_selected = false;
    HoverFade *m_hover;
    HoverFade *m_press;
};

} // namespace tavrix
