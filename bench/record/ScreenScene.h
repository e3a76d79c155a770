#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// A desktop-like picture that changes everywhere on every step: coloured columns scrolling
// sideways, like a page panned under the pointer, and a box crossing them. The animation window
// draws it with X requests; the preset sweep paints the same steps into frames.
namespace tavrix::bench {

struct SceneRect {
    int x, y, width, height;
    std::uint32_t rgb;
};

constexpr int sceneWidth = 1920;
constexpr int sceneHeight = 1080;

// The bench's display, larger than the scene: every take records the scene's rectangle, so the
// recording's control bar and outline stay outside the picture, where a user has them.
constexpr int displayWidth = 2560;
constexpr int displayHeight = 1440;
constexpr int recordedX = 320;
constexpr int recordedY = 180;

inline std::vector<SceneRect> sceneAt(long step)
{
    constexpr int column = 160;
    constexpr std::uint32_t colours[] = {0x2e3440, 0x3b4252, 0x88c0d0, 0xeceff4, 0xbf616a, 0xa3be8c, 0xebcb8b, 0x5e81ac};
    constexpr int count = sizeof colours / sizeof colours[0];
    std::vector<SceneRect> rects;
    const int shift = int((step * 6) % (column * count));
    for (int x = -column * count; x < sceneWidth; x += column) {
        const int left = x + shift;
        if (left + column <= 0 || left >= sceneWidth)
            continue;
        const int index = ((x / column) % count + count) % count;
        rects.push_back({left, 0, column, sceneHeight, colours[index]});
        // Lines of "text" in every column, so the picture has edges as a desktop does.
        for (int y = 40 + index * 3; y < sceneHeight; y += 28)
            rects.push_back({left + 12, y, column - 24 - (y / 28 % 5) * 14, 6, colours[(index + 4) % count]});
    }
    const int travel = sceneWidth - 240;
    const int at = int((step * 9) % (2 * travel));
    rects.push_back({at < travel ? at : 2 * travel - at, 420, 240, 240, 0xffffff});
    return rects;
}

// The scene's step painted into 32-bit pixels of sceneWidth × sceneHeight, rows packed.
inline void paintSceneAt(long step, std::uint32_t *pixels)
{
    for (const SceneRect &rect : sceneAt(step)) {
        const int left = std::max(rect.x, 0), right = std::min(rect.x + rect.width, sceneWidth);
        for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, sceneHeight); ++y)
            std::fill(pixels + long(y) * sceneWidth + left, pixels + long(y) * sceneWidth + std::max(left, right),
                      0xff000000u | rect.rgb);
    }
}

} // namespace tavrix::bench
