#pragma once

#include "Platform/Desktop/OverrideRedirectWindow.h"

namespace tavrix {

// The notch view's window: above the capture overlay, takes the mouse but never the keyboard,
// and cut to the notch outline at its current size, so the screen shows beside its curves.
class NotchPanel : public platform::OverrideRedirectWindow {
    Q_OBJECT
public:
    explicit NotchPanel(QWidget *parent = nullptr);

    // `frame` in Qt's global coordinates; the outline follows its size.
    void setFrame(const QRect &frame, double bottomRadius);
};

} // namespace tavrix
