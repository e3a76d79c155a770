#pragma once

#include "tests/Support/FocusedTestWindow.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/XDisplay.h"

#include <QTest>

#include <optional>

namespace tavrix::test {

// The keystroke pill's box on the screen once Control+Shift+Tab, typed to `front`, has put it
// up: the near-black pixels about the bottom centre of `screen`. The pill stays 1.3 s after the
// chord; on a loaded machine the chord is typed again.
inline std::optional<QRect> pillAfterChord(const XDisplay &display, FocusedTestWindow &front, const QRect &screen)
{
    const QRect bottomCentre(screen.center().x() - 300, screen.bottom() - 200, 600, 200);
    const auto dark = [](QRgb pixel) { return qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40; };
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!XDisplay::postKeys({"down:Control_L", "down:Shift_L", "down:Tab", "up:Tab", "up:Shift_L", "up:Control_L"}))
            return std::nullopt;
        front.waitForKeyPresses(3, 2000);
        std::optional<QRect> box;
        const bool seen = QTest::qWaitFor(
            [&] {
                const QImage pixels = PaintedWindow::rootPixels(display.get(), bottomCentre);
                QRect found;
                for (int y = 0; y < pixels.height(); ++y)
                    for (int x = 0; x < pixels.width(); ++x)
                        if (dark(pixels.pixel(x, y)))
                            found |= QRect(x, y, 1, 1);
                if (found.width() < 40)
                    return false;
                box = found.translated(bottomCentre.topLeft());
                return true;
            },
            1200);
        if (seen)
            return box;
    }
    return std::nullopt;
}

} // namespace tavrix::test
