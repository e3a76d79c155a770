#pragma once

#include "DAVev/Panel/PanelBadge.h"

namespace tavrix {

// The quiet capsule that shows a panel's hotkey in its header.
class PanelHotkeyBadge : public PanelBadge {
    Q_OBJECT
public:
    explicit PanelHotkeyBadge(QString text, QWidget *parent = nullptr);
};

} // namespace tavrix
