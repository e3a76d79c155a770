#pragma once

#include "Platform/Desktop/Screens.h"
#include "Platform/Desktop/WindowSystem.h"

#include <QRectF>
#include <QSet>

#include <vector>

namespace tavrix {

// A window offered for a one-click selection, in the y-up points of the screen it was listed for.
struct PickableWindow {
    unsigned long id = 0;
    QRectF frame;
    bool operator==(const PickableWindow &) const = default;
};

// The ordinary windows of other applications on one screen, front-most first.
class WindowEnumerator {
public:
    struct Own {
        qint64 pid = 0;
        QSet<unsigned long> windows; // our top-levels
    };

    // Never fails: an empty list stands for every failure.
    static std::vector<PickableWindow> windows(const platform::Screens::Screen &screen, platform::WindowSystem &system,
                                               const Own &own);
    // The filter and the conversion, over a list already read.
    static std::vector<PickableWindow> pickable(const std::vector<platform::ClientWindow> &clients,
                                                const platform::Screens::Screen &screen, const QRect &screenPixels,
                                                const Own &own);
};

} // namespace tavrix
