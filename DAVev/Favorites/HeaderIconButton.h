#pragma once

#include "DAVev/Panel/PaintedButton.h"

namespace tavrix {

class HoverFade;

namespace platform {
class Scheduler;
}

namespace favorites {

// The favourites header's symbol button: no ground, the symbol brightening under the pointer.
class HeaderIconButton : public PaintedButton {
    Q_OBJECT
public:
    HeaderIconButton(const QString &symbol, const QString &help, std::function<void()> action, platform::Scheduler &scheduler,
                    QWidget *parent = nullptr);

    bool isHovering() const;

private:
    HoverFade *m_hover = nullptr;
};

} // namespace favorites
} // namespace tavrix
