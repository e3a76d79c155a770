#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

namespace tavrix::platform {

// Scales a premultiplied picture with a bilinear filter as the display server's RENDER does
// (7-bit weights, sampled at pixel centres), on this processor's vector unit: a pass down the
// two source rows a destination row falls between, then one along the blended row.
class BilinearScaler {
public:
    // What lies beyond the source's edge: its edge pixels, or clear pixels.
    enum class Edge { held, clear };

    struct Mapping {
        // A destination pixel's centre (x + 0.5, y + 0.5) falls on the source at
        // (x + 0.5) * inverse + shift.x, (y + 0.5) * inverse + shift.y.
        double inverse = 1;
        QPointF shift;
        Edge edge = Edge::clear;
        // Multiplies every pixel, as a solid mask would.
        double opacity = 1;
    };

    // True where the processor has the vector instructions the scaler is written for, and
    // `inverse` is one it handles (a destination column needs at most two source columns more
    // than its neighbour: halving at most).
    static bool handles(double inverse);

    // For the `width` destination columns from `left` on, drawn from `source` (premultiplied
    // ARGB, at least 2 by 2, read at each draw while the scaler lives); not valid when the scaler
    // does not handle them.
    BilinearScaler(const QImage &source, const Mapping &mapping, int left, int width);
    ~BilinearScaler();
    BilinearScaler(const BilinearScaler &) = delete;
    BilinearScaler &operator=(const BilinearScaler &) = delete;

    bool isValid() const { return m_columns != nullptr; }
    // Draws `rows` destination rows from `top` on into `target` (premultiplied ARGB, its top-left
    // pixel being the first row's first column); false, drawing nothing, when it is too small.
    bool draw(QImage &target, int top, int rows);
    // The destination pixels of `area` in one go.
    static bool scale(const QImage &source, const Mapping &mapping, QImage &target, const QRect &area);

    // Where each destination column reads the blended row.
    struct Columns;

private:
    const QImage &m_source;
    Mapping m_mapping;
    int m_width = 0;
    std::unique_ptr<Columns> m_columns;
    // The source rows a destination row falls between, blended, with a pixel beyond each side.
    std::vector<uint32_t> m_blended;
    // What lies beyond a clear edge.
    std::vector<uint32_t> m_clearRow;
};

} // namespace tavrix::platform
