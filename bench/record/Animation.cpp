// A window over the recorded rectangle that repaints the whole scene 120 times a second, so every capture tick
// of the recorder finds damage. Usage: tavrix-record-bench-animation (on $DISPLAY); runs until killed.
#include "ScreenScene.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <ctime>

namespace {

constexpr long stepNanoseconds = 1'000'000'000 / 120;

void advance(timespec &deadline)
{
    deadline.tv_nsec += stepNanoseconds;
    if (deadline.tv_nsec >= 1'000'000'000) {
        deadline.tv_nsec -= 1'000'000'000;
        ++deadline.tv_sec;
    }
}

} // namespace

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "tavrix-record-bench-animation: cannot open the display\n");
        return 1;
    }
    using tavrix::bench::sceneHeight;
    using tavrix::bench::sceneWidth;
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window window = XCreateWindow(display, RootWindow(display, screen), tavrix::bench::recordedX,
                                        tavrix::bench::recordedY, sceneWidth, sceneHeight, 0,
                                        CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    const Pixmap back = XCreatePixmap(display, window, sceneWidth, sceneHeight, unsigned(DefaultDepth(display, screen)));
    const GC gc = XCreateGC(display, window, 0, nullptr);
    XMapRaised(display, window);
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (long step = 0;; ++step) {
        for (const tavrix::bench::SceneRect &rect : tavrix::bench::sceneAt(step)) {
            XSetForeground(display, gc, rect.rgb);
            XFillRectangle(display, back, gc, rect.x, rect.y, unsigned(rect.width), unsigned(rect.height));
        }
        // One copy per step: the screen never shows half a scene.
        XCopyArea(display, back, window, gc, 0, 0, sceneWidth, sceneHeight, 0, 0);
        XSync(display, False);
        advance(deadline);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
    }
}
