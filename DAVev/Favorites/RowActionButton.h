#pragma once

#include "DAVev/Panel/PaintedButton.h"

namespace tavrix {

class HoverFade;

namespace platform {
class Scheduler;
}

namespace favorites {

// The small symbol button of a favourite's hover actions: a 24 point square on a faint ground
// that brightens under the pointer.
class RowActionButton : public PaintedButton {
    Q_OBJECT
public:
    RowActionButton(const QString &symbol, const QString &help, std::function<void()> action, platform::Scheduler &scheduler,
                    QWidget *parent = nullptr);

    bool isHovering() const;

private:
    HoverFade *m_hover = nullptr;
};

} // namespace favorites
} // namespace tavrix
