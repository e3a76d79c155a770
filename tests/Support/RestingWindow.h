#pragma once

#include "tests/Support/Patience.h"
#include "tests/Support/XDisplay.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <functional>

namespace tavrix::test {

// A window the application has not painted yet holds one colour throughout.
inline bool isOneColour(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

// The window's pixels once it has come to rest: painted, `accept` takes them, and two grabs a
// quarter second apart agree. A panel's pop-in takes a click where its scaled card shows, so a
// click on a control waits for this; a loaded machine may stall the pop-in well past its length.
// A null image when the window never comes to rest.
inline QImage restingImage(const XDisplay &display, unsigned long window,
                           const std::function<bool(const QImage &)> &accept = {})
{
    QImage previous;
    QImage current;
    QElapsedTimer sincePrevious;
    const bool rested = QTest::qWaitFor(
        [&] {
            if (!previous.isNull() && sincePrevious.elapsed() < 250)
                return false;
            current = display.image(window);
            const bool same = !previous.isNull() && current == previous;
            previous = current;
            sincePrevious.start();
            return same && !current.isNull() && !isOneColour(current) && (!accept || accept(current));
        },
        patienceMs);
    return rested ? current : QImage();
}

} // namespace tavrix::test
