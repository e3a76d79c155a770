#pragma once

#include "Platform/Desktop/FloatingWindow.h"

namespace tavrix {

// The floating tool panel window without a title bar that still takes keyboard focus.
class KeyablePanelWindow : public platform::FloatingWindow {
    Q_OBJECT
public:
    KeyablePanelWindow() : FloatingWindow({Level::normal, true, false, true, true}) {}
};

} // namespace tavrix
