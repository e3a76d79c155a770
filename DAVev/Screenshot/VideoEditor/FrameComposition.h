#pragma once

#include "DAVev/Screenshot/VideoEditor/VideoAnnotation.h"
#include "Platform/Media/YuvPicture.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace tavrix {

// What every exported frame gets, worked straight in the decoded Y, U and V planes: each
// mosaic's area in cells of one mean (list order, each on the result of the one before), then
// the overlay blended over the tiles it covers. The overlay is converted once; blending in the
// planes is the RGB arithmetic (BT.709 is affine) and leaves every sample no annotation
// touches as decoded. Built once per export; `apply` only reads it, from any thread.
class FrameComposition {
public:
    // None when the frame size is unknown.
    static std::optional<FrameComposition> create(const std::optional<QImage> &overlay,
                                                  const std::vector<VideoAnnotation> &mosaics, QSize pixelSize);

    void apply(platform::YuvPicture &picture) const;

    // The number of overlay tiles kept: only those holding drawn pixels.
    size_t tileCount() const { return m_tiles.size(); }

private:
    // A square of the overlay, premultiplied in the planes: out = colour + keep × frame.
    struct Tile {
        QRect luma;
        std::vector<float> y, yKeep;
        std::vector<float> u, v, chromaKeep;
    };

    void addTiles(const QImage &overlay);
    static void pixellateArea(platform::YuvPicture &picture, const QRect &area);
    static void blend(platform::YuvPicture &picture, const Tile &tile);

    std::vector<QRect> m_mosaicAreas;
    std::vector<Tile> m_tiles;
};

} // namespace tavrix
