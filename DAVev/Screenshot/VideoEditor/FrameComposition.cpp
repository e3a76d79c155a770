#include "DAVev/Screenshot/VideoEditor/FrameComposition.h"

#include "DAVev/Screenshot/Pixellation.h"
#include "DAVev/Screenshot/VideoEditor/VideoAnnotationRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tavrix {

namespace {

constexpr int tileSide = 16; // even, so a tile's chroma starts on a whole sample

// BT.709 luma weights and the limited-range scale of the planes.
constexpr double kr = 0.2126, kg = 0.7152, kb = 0.0722;

struct PlanarColour {
    double y, u, v;
};

// A premultiplied RGB pixel (components and alpha 0 to 1) as premultiplied plane values.
PlanarColour planar(double r, double g, double b, double a)
{
    const double luma = kr * r + kg * g + kb * b;
    return {16 * a + 219 * luma, 128 * a + 224 * (b - luma) / (2 * (1 - kb)), 128 * a + 224 * (r - luma) / (2 * (1 - kr))};
}

std::uint8_t clampSample(double value)
{
    return std::uint8_t(std::clamp<long>(std::lround(value), 0, 255));
}

// Replaces `fill` within one plane by the mean of `cell`.
void meanInto(std::uint8_t *plane, int stride, const QRect &cell, const QRect &fill)
{
    std::uint64_t sum = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        const std::uint8_t *row = plane + std::ptrdiff_t(y) * stride;
        for (int x = cell.left(); x <= cell.right(); ++x)
            sum += row[x];
    }
    const auto count = std::uint64_t(cell.width()) * std::uint64_t(cell.height());
    const auto mean = std::uint8_t((sum + count / 2) / count);
    for (int y = fill.top(); y <= fill.bottom(); ++y)
        std::fill_n(plane + std::ptrdiff_t(y) * stride + fill.left(), fill.width(), mean);
}

// A luma span [begin, end) as the chroma samples that lie wholly inside it; a cell's edges map
// with `(e + 1) / 2` so that cells still tile the chroma plane.
QRect chromaCell(int left, int top, int right, int bottom)
{
    return QRect(QPoint((left + 1) / 2, (top + 1) / 2), QPoint((right + 1) / 2 - 1, (bottom + 1) / 2 - 1));
}

QRect chromaInside(const QRect &luma)
{
    return QRect(QPoint((luma.left() + 1) / 2, (luma.top() + 1) / 2),
                 QPoint((luma.right() + 1) / 2 - 1, (luma.bottom() + 1) / 2 - 1));
}

bool holdsDrawnPixels(const QImage &overlay, const QRect &rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(overlay.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qAlpha(line[x]) != 0)
                return true;
    }
    return false;
}

} // namespace

std::optional<FrameComposition> FrameComposition::create(const std::optional<QImage> &overlay,
                                                         const std::vector<VideoAnnotation> &mosaics, QSize pixelSize)
{
    if (pixelSize.width() < 1 || pixelSize.height() < 1)
        return std::nullopt;
    FrameComposition composition;
    for (const VideoAnnotation &mosaic : mosaics) {
        const QRect area = VideoAnnotationRenderer::mosaicArea(mosaic, pixelSize);
        if (!area.isEmpty())
            composition.m_mosaicAreas.push_back(area);
    }
    if (overlay && !overlay->isNull())
        composition.addTiles(overlay->convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return composition;
}

void FrameComposition::addTiles(const QImage &overlay)
{
    for (int top = 0; top < overlay.height(); top += tileSide) {
        for (int left = 0; left < overlay.width(); left += tileSide) {
            const QRect luma = QRect(left, top, tileSide, tileSide) & overlay.rect();
            if (!holdsDrawnPixels(overlay, luma))
                continue;
            Tile tile{luma, {}, {}, {}, {}, {}};
            const int chromaWidth = (luma.width() + 1) / 2;
            const int chromaHeight = (luma.height() + 1) / 2;
            tile.u.assign(size_t(chromaWidth * chromaHeight), 0);
            tile.v.assign(tile.u.size(), 0);
            tile.chromaKeep.assign(tile.u.size(), 0);
            std::vector<int> covered(tile.u.size(), 0);
            for (int y = luma.top(); y <= luma.bottom(); ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(overlay.constScanLine(y));
                for (int x = luma.left(); x <= luma.right(); ++x) {
                    const QRgb pixel = line[x];
                    const double alpha = qAlpha(pixel) / 255.0;
                    const PlanarColour colour =
                        planar(qRed(pixel) / 255.0, qGreen(pixel) / 255.0, qBlue(pixel) / 255.0, alpha);
                    tile.y.push_back(float(colour.y));
                    tile.yKeep.push_back(float(1 - alpha));
                    const size_t c = size_t(((y - top) / 2) * chromaWidth + (x - left) / 2);
                    tile.u[c] += float(colour.u);
                    tile.v[c] += float(colour.v);
                    tile.chromaKeep[c] += float(1 - alpha);
                    ++covered[c];
                }
            }
            for (size_t c = 0; c < covered.size(); ++c) {
                tile.u[c] /= float(covered[c]);
                tile.v[c] /= float(covered[c]);
                tile.chromaKeep[c] /= float(covered[c]);
            }
            m_tiles.push_back(std::move(tile));
        }
    }
}

void FrameComposition::apply(platform::YuvPicture &picture) const
{
    const QRect frame(0, 0, picture.width, picture.height);
    for (const QRect &area : m_mosaicAreas) {
        const QRect clipped = area & frame;
        if (clipped.width() > 1 && clipped.height() > 1)
            pixellateArea(picture, clipped);
    }
    for (const Tile &tile : m_tiles)
        blend(picture, tile);
}

void FrameComposition::pixellateArea(platform::YuvPicture &picture, const QRect &area)
{
    const double cell = Pixellation::cellSize(picture.width);
    const std::vector<int> columns = Pixellation::cellEdges(picture.width, cell);
    // Rows count from the bottom edge, as on the still.
    const std::vector<int> rows = Pixellation::cellEdges(picture.height, cell);
    const QRect chromaArea = chromaInside(area);
    for (size_t row = 0; row + 1 < rows.size(); ++row) {
        const int top = picture.height - rows[row + 1];
        const int bottom = picture.height - rows[row];
        if (bottom <= area.top() || top > area.bottom())
            continue;
        for (size_t column = 0; column + 1 < columns.size(); ++column) {
            const int left = columns[column];
            const int right = columns[column + 1];
            if (right <= area.left() || left > area.right())
                continue;
            const QRect lumaCell(QPoint(left, top), QPoint(right - 1, bottom - 1));
            meanInto(picture.planes[0], picture.strides[0], lumaCell, lumaCell & area);
            const QRect chroma = chromaCell(left, top, right, bottom);
            const QRect chromaFill = chroma & chromaArea;
            if (chroma.isEmpty() || chromaFill.isEmpty())
                continue;
            meanInto(picture.planes[1], picture.strides[1], chroma, chromaFill);
            meanInto(picture.planes[2], picture.strides[2], chroma, chromaFill);
        }
    }
}

void FrameComposition::blend(platform::YuvPicture &picture, const Tile &tile)
{
    const QRect luma = tile.luma & QRect(0, 0, picture.width, picture.height);
    for (int y = luma.top(); y <= luma.bottom(); ++y) {
        std::uint8_t *row = picture.planes[0] + std::ptrdiff_t(y) * picture.strides[0];
        for (int x = luma.left(); x <= luma.right(); ++x) {
            const auto i = size_t((y - tile.luma.top()) * tile.luma.width() + x - tile.luma.left());
            row[x] = clampSample(tile.y[i] + tile.yKeep[i] * row[x]);
        }
    }
    const int tileChromaWidth = (tile.luma.width() + 1) / 2;
    const QRect chroma =
        QRect(tile.luma.left() / 2, tile.luma.top() / 2, tileChromaWidth, (tile.luma.height() + 1) / 2) &
        QRect(0, 0, picture.chromaWidth(), picture.chromaHeight());
    for (int y = chroma.top(); y <= chroma.bottom(); ++y) {
        std::uint8_t *u = picture.planes[1] + std::ptrdiff_t(y) * picture.strides[1];
        std::uint8_t *v = picture.planes[2] + std::ptrdiff_t(y) * picture.strides[2];
        for (int x = chroma.left(); x <= chroma.right(); ++x) {
            const auto i = size_t((y - tile.luma.top() / 2) * tileChromaWidth + x - tile.luma.left() / 2);
            u[x] = clampSample(tile.u[i] + tile.chromaKeep[i] * u[x]);
            v[x] = clampSample(tile.v[i] + tile.chromaKeep[i] * v[x]);
        }
    }
}

} // namespace tavrix
