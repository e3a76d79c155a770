#include "Platform/Desktop/X11StillPresenter.h"

#include "Platform/Desktop/XcbReply.h"

#include <QGuiApplication>
#include <QImage>
#include <QWindow>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tavrix::platform {

namespace {

xcb_render_fixed_t fixed(double value)
{
    return xcb_render_fixed_t(std::lround(value * 65536));
}

// The format of pictures on `visual`, or 0.
xcb_render_pictformat_t formatOfVisual(const xcb_render_query_pict_formats_reply_t &formats, xcb_visualid_t visual)
{
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(&formats); screen.rem; xcb_render_pictscreen_next(&screen)) {
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem; xcb_render_pictdepth_next(&depth)) {
            for (auto candidate = xcb_render_pictdepth_visuals_iterator(depth.data); candidate.rem; xcb_render_pictvisual_next(&candidate)) {
                if (candidate.data->visual == visual)
                    return candidate.data->format;
            }
        }
    }
    return 0;
}

const xcb_render_pictforminfo_t *formatInfo(const xcb_render_query_pict_formats_reply_t &formats, xcb_render_pictformat_t id)
{
    for (auto info = xcb_render_query_pict_formats_formats_iterator(&formats); info.rem; xcb_render_pictforminfo_next(&info)) {
        if (info.data->id == id)
            return info.data;
    }
    return nullptr;
}

// The layout of QImage's 32-bit ARGB in memory: alpha in the top byte, blue in the lowest.
xcb_render_pictformat_t argb32Format(const xcb_render_query_pict_formats_reply_t &formats)
{
    for (auto info = xcb_render_query_pict_formats_formats_iterator(&formats); info.rem; xcb_render_pictforminfo_next(&info)) {
        const xcb_render_directformat_t &direct = info.data->direct;
        if (info.data->type == XCB_RENDER_PICT_TYPE_DIRECT && info.data->depth == 32 && direct.alpha_shift == 24 && direct.alpha_mask == 0xff &&
            direct.red_shift == 16 && direct.red_mask == 0xff && direct.green_shift == 8 && direct.green_mask == 0xff && direct.blue_shift == 0 &&
            direct.blue_mask == 0xff)
            return info.data->id;
    }
    return 0;
}

// A picture up to this size crosses the socket: a memory file of its own (made, filled with
// zeros, mapped and dropped on both sides) cost several times the copy.
constexpr size_t socketBytes = 256 * 1024;

} // namespace

// A memory file mapped here with all its pages made at once. Made one by one at their first
// touch, the pages cost a fault each, which together is many times dearer (on virtual machines
// above all).
struct X11StillPresenter::SharedMemory {
    int fd = -1;
    void *memory = MAP_FAILED;
    size_t bytes = 0;

    explicit SharedMemory(size_t size) : bytes(size)
    {
        fd = memfd_create("tavrix-still", MFD_CLOEXEC);
        if (fd >= 0 && ftruncate(fd, off_t(bytes)) == 0)
            memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    }
    SharedMemory(const SharedMemory &) = delete;
    SharedMemory &operator=(const SharedMemory &) = delete;
    ~SharedMemory()
    {
        if (memory != MAP_FAILED)
            munmap(memory, bytes);
        if (fd >= 0)
            close(fd);
    }

    bool valid() const { return memory != MAP_FAILED; }
    // Attached to the server as a new segment; xcb closes the descriptor it sends.
    bool attach(xcb_connection_t *connection, xcb_shm_seg_t segment, bool readOnly) const
    {
        const int sent = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (sent < 0)
            return false;
        xcb_shm_attach_fd(connection, segment, sent, readOnly);
        return true;
    }
};

std::unique_ptr<X11StillPresenter> X11StillPresenter::create(QWindow &window)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    const xcb_query_extension_reply_t *render = xcb_get_extension_data(connection, &xcb_render_id);
    const xcb_query_extension_reply_t *shm = xcb_get_extension_data(connection, &xcb_shm_id);
    // Without shared memory (a remote display) the still would cross the wire at every show.
    if (!render || !render->present || !shm || !shm->present)
        return nullptr;
    // Memory handed over as a file descriptor (1.2) needs no round trip before it is freed.
    const auto shmVersion = adoptReply(xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
    if (!shmVersion || shmVersion->major_version < 1 || (shmVersion->major_version == 1 && shmVersion->minor_version < 2))
        return nullptr;
    // Filters and transforms came with 0.6, solid fills (the opacity) with 0.10.
    const auto version = adoptReply(xcb_render_query_version_reply(connection, xcb_render_query_version(connection, 0, 11), nullptr));
    if (!version || (version->major_version == 0 && version->minor_version < 10))
        return nullptr;
    // Pixels go to the server as they lie in memory.
    const auto byteOrder = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
    if (xcb_get_setup(connection)->image_byte_order != byteOrder)
        return nullptr;
    const auto id = xcb_window_t(window.winId());
    const auto attributes = adoptReply(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr));
    const auto formats = adoptReply(xcb_render_query_pict_formats_reply(connection, xcb_render_query_pict_formats(connection), nullptr));
    if (!attributes || !formats)
        return nullptr;
    const xcb_render_pictformat_t windowFormat = formatOfVisual(*formats, attributes->visual);
    const xcb_render_pictforminfo_t *windowInfo = formatInfo(*formats, windowFormat);
    const xcb_render_pictformat_t stillFormat = argb32Format(*formats);
    if (!windowInfo || !stillFormat)
        return nullptr;
    const bool sharedPixmaps = shmVersion->shared_pixmaps && shmVersion->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
    const bool opaque = windowInfo->direct.alpha_mask == 0;
    return std::unique_ptr<X11StillPresenter>(new X11StillPresenter(connection, window, windowFormat, stillFormat, sharedPixmaps, opaque));
}

X11StillPresenter::X11StillPresenter(xcb_connection_t *connection, QWindow &window, uint32_t windowFormat, uint32_t stillFormat, bool sharedPixmaps,
                                     bool opaqueWindow)
    : m_connection(connection), m_window(window), m_windowFormat(windowFormat), m_stillFormat(stillFormat), m_sharedPixmaps(sharedPixmaps),
      m_opaqueWindow(opaqueWindow)
{
}

QImage X11StillPresenter::canvas(QSize size)
{
    if (!m_sharedPixmaps || size.isEmpty())
        return {};
    const qsizetype stride = qsizetype(size.width()) * 4;
    auto shared = std::make_shared<SharedMemory>(size_t(stride) * size_t(size.height()));
    if (!shared->valid())
        return {};
    m_canvas = shared;
    // The image owns the memory; the presenter knows it again only while the image lives.
    return QImage(static_cast<uchar *>(shared->memory), size.width(), size.height(), stride, QImage::Format_ARGB32_Premultiplied,
                  [](void *owner) { delete static_cast<std::shared_ptr<SharedMemory> *>(owner); }, new std::shared_ptr<SharedMemory>(shared));
}

uint32_t X11StillPresenter::canvasPixmap(const QImage &image)
{
    const std::shared_ptr<SharedMemory> canvas = m_canvas.lock();
    if (!canvas || image.constBits() != canvas->memory || image.format() != QImage::Format_ARGB32_Premultiplied
        || image.bytesPerLine() != qsizetype(image.width()) * 4 || size_t(image.sizeInBytes()) > canvas->bytes)
        return 0;
    const xcb_shm_seg_t segment = xcb_generate_id(m_connection);
    if (!canvas->attach(m_connection, segment, false))
        return 0;
    const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
    xcb_shm_create_pixmap(m_connection, pixmap, xcb_window_t(m_window.winId()), uint16_t(image.width()), uint16_t(image.height()), 32, segment, 0);
    // The pixmap keeps the segment until it is freed.
    xcb_shm_detach(m_connection, segment);
    return pixmap;
}

X11StillPresenter::~X11StillPresenter()
{
    // The connection ends with the application.
    if (QGuiApplication::instance())
        release();
}

bool X11StillPresenter::upload(QSize size, const std::vector<Layer> &layers)
{
    release();
    if (size.isEmpty())
        return false;
    // A canvas that is the whole still is drawn from where it lies: nothing to clear or copy,
    // and no memory of the server's own held for it.
    const bool onlyCanvas = layers.size() == 1 && layers.front().target == QRect(QPoint(0, 0), size) && layers.front().image.size() == size;
    xcb_pixmap_t pixmap = onlyCanvas ? canvasPixmap(layers.front().image) : 0;
    const bool copied = !pixmap;
    if (copied) {
        pixmap = xcb_generate_id(m_connection);
        xcb_create_pixmap(m_connection, 32, pixmap, xcb_window_t(m_window.winId()), uint16_t(size.width()), uint16_t(size.height()));
    }
    m_still = xcb_generate_id(m_connection);
    // A window without alpha shows black wherever a frame leaves it clear: the still's edge is
    // held out to the window's outline instead.
    const uint32_t pad = XCB_RENDER_REPEAT_PAD;
    xcb_render_create_picture(m_connection, m_still, pixmap, m_stillFormat, m_opaqueWindow ? XCB_RENDER_CP_REPEAT : 0, m_opaqueWindow ? &pad : nullptr);
    // The picture keeps the pixels; the pixmap's name is not needed any more.
    xcb_free_pixmap(m_connection, pixmap);
    if (copied) {
        const xcb_rectangle_t everything{0, 0, uint16_t(size.width()), uint16_t(size.height())};
        xcb_render_fill_rectangles(m_connection, XCB_RENDER_PICT_OP_SRC, m_still, xcb_render_color_t{0, 0, 0, 0}, 1, &everything);
        for (const Layer &layer : layers) {
            if (!lay(m_still, layer, XCB_RENDER_PICT_OP_OVER)) {
                release();
                return false;
            }
        }
    }
    setBilinear(m_still);
    xcb_flush(m_connection);
    return true;
}

bool X11StillPresenter::add(const Layer &layer)
{
    return layOnStill(layer, XCB_RENDER_PICT_OP_OVER);
}

bool X11StillPresenter::replace(const Layer &layer)
{
    return layer.target.size() == layer.image.size() && layOnStill(layer, XCB_RENDER_PICT_OP_SRC);
}

bool X11StillPresenter::layOnStill(const Layer &layer, uint8_t op)
{
    if (!m_still)
        return false;
    if (!lay(m_still, layer, op)) {
        release();
        return false;
    }
    xcb_flush(m_connection);
    return true;
}

uint32_t X11StillPresenter::pictureOf(const QImage &source, bool padded)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return 0;
    xcb_pixmap_t pixmap = canvasPixmap(image);
    if (!pixmap) {
        pixmap = xcb_generate_id(m_connection);
        xcb_create_pixmap(m_connection, 32, pixmap, xcb_window_t(m_window.winId()), uint16_t(image.width()), uint16_t(image.height()));
        const bool small = size_t(image.sizeInBytes()) <= socketBytes;
        if (!(small ? putThroughSocket(pixmap, image) : putShared(pixmap, image))) {
            xcb_free_pixmap(m_connection, pixmap);
            return 0;
        }
    }
    const xcb_render_picture_t picture = xcb_generate_id(m_connection);
    const uint32_t pad = XCB_RENDER_REPEAT_PAD;
    xcb_render_create_picture(m_connection, picture, pixmap, m_stillFormat, padded ? XCB_RENDER_CP_REPEAT : 0, padded ? &pad : nullptr);
    xcb_free_pixmap(m_connection, pixmap);
    return picture;
}

bool X11StillPresenter::lay(uint32_t still, const Layer &layer, uint8_t op)
{
    if (layer.image.isNull() || layer.target.isEmpty())
        return true;
    // Held at its edges, as Qt's painter samples a scaled picture.
    const xcb_render_picture_t picture = pictureOf(layer.image, true);
    if (!picture)
        return false;
    const QRect &target = layer.target;
    const QSize size = layer.image.size();
    if (target.size() != size) {
        setBilinear(picture);
        const xcb_render_transform_t transform{fixed(double(size.width()) / target.width()), 0, 0, 0, fixed(double(size.height()) / target.height()), 0,
                                               0, 0, fixed(1)};
        xcb_render_set_picture_transform(m_connection, picture, transform);
    }
    xcb_render_composite(m_connection, op, picture, XCB_NONE, still, 0, 0, 0, 0, int16_t(target.x()), int16_t(target.y()), uint16_t(target.width()),
                         uint16_t(target.height()));
    xcb_render_free_picture(m_connection, picture);
    return true;
}

bool X11StillPresenter::setOverlay(int id, const Layer &layer)
{
    clearOverlay(id);
    if (!m_still || layer.target.size() != layer.image.size())
        return false;
    if (layer.target.isEmpty())
        return true;
    // Clear beyond its edges: a lift's picture ends where the card or the lift's reach does.
    const xcb_render_picture_t picture = pictureOf(layer.image, false);
    if (!picture)
        return false;
    setBilinear(picture);
    m_overlays[id] = {picture, layer.target};
    return true;
}

void X11StillPresenter::clearOverlay(int id)
{
    const auto overlay = m_overlays.find(id);
    if (overlay == m_overlays.end())
        return;
    xcb_render_free_picture(m_connection, overlay->second.picture);
    m_overlays.erase(overlay);
}

void X11StillPresenter::setBilinear(uint32_t picture)
{
    static constexpr char bilinear[] = "bilinear";
    xcb_render_set_picture_filter(m_connection, picture, uint16_t(sizeof bilinear - 1), bilinear, 0, nullptr);
}

void X11StillPresenter::target(uint32_t window)
{
    if (m_target)
        xcb_render_free_picture(m_connection, m_target);
    m_target = xcb_generate_id(m_connection);
    m_targetWindow = window;
    m_clipped = false;
    xcb_render_create_picture(m_connection, m_target, window, m_windowFormat, 0, nullptr);
}

void X11StillPresenter::clip(const QRegion &only)
{
    if (only.isEmpty()) {
        if (m_clipped) {
            const uint32_t none = XCB_NONE;
            xcb_render_change_picture(m_connection, m_target, XCB_RENDER_CP_CLIP_MASK, &none);
        }
        m_clipped = false;
        return;
    }
    std::vector<xcb_rectangle_t> rectangles;
    rectangles.reserve(size_t(only.rectCount()));
    for (const QRect &rect : only)
        rectangles.push_back({int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height())});
    xcb_render_set_picture_clip_rectangles(m_connection, m_target, 0, 0, uint32_t(rectangles.size()), rectangles.data());
    m_clipped = true;
}

bool X11StillPresenter::putThroughSocket(uint32_t pixmap, const QImage &image)
{
    const size_t stride = size_t(image.bytesPerLine());
    // In bands of rows that each fit one request.
    constexpr size_t header = sizeof(xcb_put_image_request_t);
    const size_t limit = size_t(xcb_get_maximum_request_length(m_connection)) * 4;
    if (limit < header + stride)
        return false;
    const int rows = int(std::min<size_t>((limit - header) / stride, size_t(image.height())));
    const xcb_gcontext_t gc = xcb_generate_id(m_connection);
    xcb_create_gc(m_connection, gc, pixmap, 0, nullptr);
    for (int top = 0; top < image.height(); top += rows) {
        const int band = std::min(rows, image.height() - top);
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(image.width()), uint16_t(band), 0, int16_t(top), 0, 32,
                      uint32_t(stride * size_t(band)), image.constScanLine(top));
    }
    xcb_free_gc(m_connection, gc);
    return true;
}

bool X11StillPresenter::putShared(uint32_t pixmap, const QImage &image)
{
    const SharedMemory shared(size_t(image.sizeInBytes()));
    if (!shared.valid())
        return false;
    std::memcpy(shared.memory, image.constBits(), shared.bytes);
    // The server maps the memory when it reads the request, and the memory goes when the
    // server detaches it after the copy.
    const xcb_shm_seg_t segment = xcb_generate_id(m_connection);
    if (!shared.attach(m_connection, segment, true))
        return false;
    const xcb_gcontext_t gc = xcb_generate_id(m_connection);
    xcb_create_gc(m_connection, gc, pixmap, 0, nullptr);
    const auto width = uint16_t(image.width());
    const auto height = uint16_t(image.height());
    xcb_shm_put_image(m_connection, pixmap, gc, width, height, 0, 0, width, height, 0, 0, 32, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
    xcb_free_gc(m_connection, gc);
    xcb_shm_detach(m_connection, segment);
    return true;
}

void X11StillPresenter::present(const Frame &frame)
{
    const QRect area = frame.only.isEmpty() ? frame.area : frame.only.boundingRect().intersected(frame.area);
    if (!m_still || frame.scale <= 0 || area.isEmpty())
        return;
    // Qt may have made the native window anew since the last frame.
    if (const auto window = xcb_window_t(m_window.winId()); window != m_targetWindow)
        target(window);
    clip(frame.only);
    // Without alpha a faded frame would blend with black.
    const double opacity = m_opaqueWindow ? 1.0 : std::clamp(frame.opacity, 0.0, 1.0);
    // The server has fast bilinear paths for a plain copy and for laying a picture over with a
    // solid mask, but not for copying through one: a faded frame clears its area first. An
    // opacity that rounds to full alpha draws as it would through the mask.
    if (std::lround(opacity * 255) >= 255) {
        composite(XCB_RENDER_PICT_OP_SRC, XCB_NONE, area, frame);
    } else {
        const xcb_rectangle_t rectangle{int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height())};
        xcb_render_fill_rectangles(m_connection, XCB_RENDER_PICT_OP_SRC, m_target, xcb_render_color_t{0, 0, 0, 0}, 1, &rectangle);
        const xcb_render_picture_t mask = xcb_generate_id(m_connection);
        xcb_render_create_solid_fill(m_connection, mask, xcb_render_color_t{0, 0, 0, uint16_t(std::lround(opacity * 0xffff))});
        composite(XCB_RENDER_PICT_OP_OVER, mask, area, frame);
        xcb_render_free_picture(m_connection, mask);
    }
    xcb_flush(m_connection);
}

void X11StillPresenter::composite(uint8_t op, uint32_t mask, const QRect &area, const Frame &frame)
{
    // Maps the window's pixels onto the still's: the inverse of scaling about the centre; an
    // overlay's pixels lie at its target's corner in the still.
    const double inverse = 1 / frame.scale;
    const QPointF shift = frame.centre * (1 - inverse) - frame.origin;
    const auto transform = [&](QPoint corner) {
        return xcb_render_transform_t{fixed(inverse), 0, fixed(shift.x() - corner.x()), 0, fixed(inverse), fixed(shift.y() - corner.y()), 0, 0, fixed(1)};
    };
    xcb_render_set_picture_transform(m_connection, m_still, transform({}));
    xcb_render_composite(m_connection, op, m_still, mask, m_target, int16_t(area.x()), int16_t(area.y()), 0, 0, int16_t(area.x()),
                         int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()));
    for (const auto &[id, overlay] : m_overlays) {
        // Where the overlay lands in this frame, with a pixel more for the filter's reach.
        const QRectF landing(QPointF(overlay.target.topLeft()) - shift, QSizeF(overlay.target.size()));
        const QRect reach = QRectF(landing.topLeft() * frame.scale, landing.size() * frame.scale).toAlignedRect().adjusted(-1, -1, 1, 1) & area;
        if (reach.isEmpty())
            continue;
        xcb_render_set_picture_transform(m_connection, overlay.picture, transform(overlay.target.topLeft()));
        const auto lay = [&](uint8_t how, uint32_t through) {
            xcb_render_composite(m_connection, how, overlay.picture, through, m_target, int16_t(reach.x()), int16_t(reach.y()), 0, 0,
                                 int16_t(reach.x()), int16_t(reach.y()), uint16_t(reach.width()), uint16_t(reach.height()));
        };
        if (mask == XCB_NONE) {
            lay(XCB_RENDER_PICT_OP_OVER, XCB_NONE);
            continue;
        }
        // Faded, the overlay over the still is faded as one picture: the faded still is let
        // through only where the overlay lets it, then the faded overlay added. Laid over with the
        // mask, the still would show through an opaque overlay.
        lay(XCB_RENDER_PICT_OP_OUT_REVERSE, XCB_NONE);
        lay(XCB_RENDER_PICT_OP_ADD, mask);
    }
}

void X11StillPresenter::release()
{
    if (!m_still)
        return;
    for (const auto &[id, overlay] : m_overlays)
        xcb_render_free_picture(m_connection, overlay.picture);
    m_overlays.clear();
    xcb_render_free_picture(m_connection, m_still);
    if (m_target)
        xcb_render_free_picture(m_connection, m_target);
    m_still = m_target = m_targetWindow = 0;
    xcb_flush(m_connection);
}

} // namespace tavrix::platform
