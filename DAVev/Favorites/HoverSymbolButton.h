#pragma once

#include "DAVev/Panel/PaintedButton.h"

namespace tavrix {

class HoverFade;

namespace platform {
class Scheduler;
}

namespace favorites {

// A 24 point symbol button of the favourites panel whose symbol (and ground, when it has one)
// brightens under the pointer, ease-out over 0.12 s (at once under reduced motion).
class HoverSymbolButton : public PaintedButton {
    Q_OBJECT
public:
    struct Look {
        double symbolSize;
        double restOpacity;
        double hoverOpacity;
        bool ground; // a rounded ground, white at 8 % and 14 % under the pointer
    };

    HoverSymbolButton(const QString &symbol, const QString &help, Look look, std::function<void()> action,
                      platform::Scheduler &scheduler, QWidget *parent = nullptr);

    bool isHovering() const;

private:
    HoverFade *m_hover = nullptr;
};

} // namespace favorites
} // namespace tavrix
