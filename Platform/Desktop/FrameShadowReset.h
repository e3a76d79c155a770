#pragma once

#include <cstdint>
#include <thread>

namespace tavrix::platform {

// xcompmgr -c takes a window manager's new frame for opaque when the frame is configured before
// it is mapped, as openbox's always is, and makes it a shadow then; it keeps that shadow once it
// knows the frame has alpha. The shadow shows as a grey box through a translucent window's clear
// pixels, and as a ring beyond its edges that the compositor never paints again, even after the
// shadow has gone. Once the compositor watches the frame (from its mapping on), a change of the
// frame's opacity property makes it drop the shadow, and an exposure of the root around the
// frame makes it paint that ground anew. Each show has a new frame, so each show does it again.
class FrameShadowReset {
public:
    FrameShadowReset() = default;
    ~FrameShadowReset() { stop(); }
    FrameShadowReset(const FrameShadowReset &) = delete;
    FrameShadowReset &operator=(const FrameShadowReset &) = delete;

    // At the show of the translucent top-level `window`. The frame is watched from a thread of
    // its own: the compositor takes the frame in while the application paints the window's first
    // frames, and told before it first paints the frame, it never shows the box.
    void start(uint32_t window);
    void stop();

private:
    std::jthread m_watch;
};

} // namespace tavrix::platform
