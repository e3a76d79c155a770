#pragma once

#include "Platform/Desktop/Screens.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace tavrix {

// Where the notch panel sits and how big it is. Frames are global y-up points.
namespace NotchGeometry {

constexpr double earWidth = 112;
// How far the collapsed panel reaches below a notch.
constexpr double overshoot = 12;
constexpr double expandedHeight = 210;
// The tab's height on a screen without a notch.
constexpr double tabHeight = 36;
// The notch's width when the menu-bar areas beside it are unknown.
constexpr double unknownGap = 180;

// A screen's notch as the system reports it: X11 reports none, so the inset is 0.
struct Notch {
    double safeTopInset = 0;
    // The menu-bar areas left and right of the notch.
    std::optional<QRectF> topLeftArea;
    std::optional<QRectF> topRightArea;
};

// X11 names no screen with a notch: the primary screen.
std::optional<platform::Screens::Screen> activeScreen(const platform::Screens &screens);
double gap(const Notch &notch);
double collapsedHeight(const Notch &notch);
QSizeF collapsedSize(const Notch &notch);
// Centred on the screen's top edge, `height` high, each edge on a whole point.
QRectF frame(const QRectF &screenFrame, double width, double height, double topExtend = 0);

} // namespace NotchGeometry

} // namespace tavrix
