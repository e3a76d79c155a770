#pragma once

#include "Platform/Desktop/StillPresenter.h"

#include <QSize>

#include <cstdint>
#include <map>

struct xcb_connection_t;

namespace tavrix::platform {

// The still as a RENDER picture on Qt's own connection, so that frames and Qt's flushes of
// its backing store reach the window in the order they were made.
class X11StillPresenter final : public StillPresenter {
public:
    // Null when the window is not on X or the server lacks RENDER filters and transforms or
    // shared memory with file descriptors. In a window without an alpha channel the still is
    // opaque, its edge pixels held beyond it, and frames are not faded.
    static std::unique_ptr<X11StillPresenter> create(QWindow &window);
    ~X11StillPresenter() override;

    QImage canvas(QSize size) override;
    bool upload(QSize size, const std::vector<Layer> &layers) override;
    bool add(const Layer &layer) override;
    bool replace(const Layer &layer) override;
    bool holdsStill() const override { return m_still != 0; }
    bool setOverlay(int id, const Layer &layer) override;
    void clearOverlay(int id) override;
    void present(const Frame &frame) override;
    void release() override;

private:
    struct SharedMemory;
    struct Overlay {
        uint32_t picture;
        QRect target;
    };

    X11StillPresenter(xcb_connection_t *connection, QWindow &window, uint32_t windowFormat, uint32_t stillFormat, bool sharedPixmaps, bool opaqueWindow);
    // Copies `image` into `pixmap` through shared memory that ends with the copy, with no
    // round trip to the server.
    bool putShared(uint32_t pixmap, const QImage &image);
    // Copies `image` into `pixmap` in requests on the connection.
    bool putThroughSocket(uint32_t pixmap, const QImage &image);
    // A pixmap over the memory of the last canvas when `image` lies in it, else 0.
    uint32_t canvasPixmap(const QImage &image);
    // A picture of `image` in the server, held at its edges when `padded`; 0 when the server could not take it.
    uint32_t pictureOf(const QImage &image, bool padded);
    void setBilinear(uint32_t picture);
    // Lays `layer` over `still`, or in place of what is under it with `op` SRC.
    bool lay(uint32_t still, const Layer &layer, uint8_t op);
    // Lays `layer` with `op` onto the still, which is gone if the server could not take it.
    bool layOnStill(const Layer &layer, uint8_t op);
    // Frames go to `window` from now on.
    void target(uint32_t window);
    // The still through `mask` (or none) onto `area` of the window, with the RENDER operator `op`,
    // and the overlays over it.
    void composite(uint8_t op, uint32_t mask, const QRect &area, const Frame &frame);
    // Frames drawn from now on reach only `only` of the window (everywhere when empty).
    void clip(const QRegion &only);

    xcb_connection_t *m_connection;
    QWindow &m_window;
    uint32_t m_windowFormat;
    uint32_t m_stillFormat;
    bool m_sharedPixmaps;
    bool m_opaqueWindow;
    std::weak_ptr<SharedMemory> m_canvas;
    uint32_t m_still = 0;
    std::map<int, Overlay> m_overlays;
    uint32_t m_target = 0;
    uint32_t m_targetWindow = 0;
    bool m_clipped = false;
};

} // namespace tavrix::platform
