#pragma once

#include <QPointF>
#include <QRect>
#include <QRegion>

#include <QImage>

#include <memory>
#include <vector>

class QWindow;

namespace tavrix::platform {

// Shows frames of one still picture in a window, scaled and faded by the display server
// instead of drawn by the client: the picture is sent once, each frame is a single request.
class StillPresenter {
public:
    // Positions in the window's device pixels.
    struct Frame {
        QRect area;      // replaced whole: transparent where the picture does not reach (in a
                         // window without alpha, its edge pixels held)
        QPointF origin;  // where the picture's top-left corner lies at scale 1
        QPointF centre;  // the point the picture is scaled about
        double scale = 1;
        double opacity = 1;
        QRegion only; // the part of `area` drawn; empty: all of it
    };

    // A picture laid over the still, scaled (bilinear, edges held) onto `target`.
    struct Layer {
        QImage image; // premultiplied ARGB
        QRect target; // in the still's device pixels
    };

    virtual ~StillPresenter() = default;

    // A clear picture of `size` in memory the server can read where it lies: a layer drawn
    // into it is taken without a copy, and a still that is this canvas alone is drawn from it
    // (what is drawn into it later shows in the next frame). Null where there is no such memory.
    virtual QImage canvas(QSize size) = 0;

    // Keeps a still of `size` in the server, in place of the previous one: clear, with the
    // layers laid over it in order. It is put together by the server, so the client never
    // holds it whole. False when the server could not take it.
    virtual bool upload(QSize size, const std::vector<Layer> &layers) = 0;
    // Lays one more layer over the still; false without a still, or when the server could not
    // take it (the still is then gone).
    virtual bool add(const Layer &layer) = 0;
    // Puts `layer`'s pixels in place of the still's under its target, which has the image's
    // size; false without a still, or when the server could not take it (the still is then gone).
    virtual bool replace(const Layer &layer) = 0;
    virtual bool holdsStill() const = 0;
    // Keeps `layer` in the server under `id` (in place of the one it had), laid over the still in
    // every frame from now on with the frame's scale, centre and opacity; the still itself is not
    // touched. Its target has the image's size. False without a still, or when the server could
    // not take it.
    virtual bool setOverlay(int id, const Layer &layer) = 0;
    virtual void clearOverlay(int id) = 0;
    // Bilinear, over the window's own contents; no-op without a still.
    virtual void present(const Frame &frame) = 0;
    // Frees what the server holds, the overlays with the still.
    virtual void release() = 0;

    // A presenter for `window` when its display server can scale pictures into it, else null
    // (the caller then draws frames itself).
    static std::unique_ptr<StillPresenter> forWindow(QWindow &window);
};

} // namespace tavrix::platform
