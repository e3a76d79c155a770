#include "Platform/Capture/X11ScreenGrabber.h"

#include "Platform/Desktop/XcbReply.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace tavrix::platform {

namespace {

QString errorText(const xcb_generic_error_t &error, const char *request)
{
    static const char *const names[] = {
        "Success",    "BadRequest", "BadValue", "BadWindow",         "BadPixmap", "BadAtom",
        "BadCursor",  "BadFont",    "BadMatch", "BadDrawable",       "BadAccess", "BadAlloc",
        "BadColor",   "BadGC",      "BadIDChoice", "BadName",        "BadLength", "BadImplementation",
    };
    const int code = error.error_code;
    const QString name = code < int(std::size(names)) ? QString::fromLatin1(names[code]) : QStringLiteral("error");
    return QStringLiteral("%1 (X error %2) on %3").arg(name).arg(code).arg(QString::fromLatin1(request));
}

// How the server lays out the pixels of the root's visual.
struct PixelLayout {
    int bitsPerPixel = 32;
    int scanlinePad = 32;
    bool mostSignificantFirst = false;
    quint32 redMask = 0xff0000;
    quint32 greenMask = 0xff00;
    quint32 blueMask = 0xff;

    int bytesPerLine(int width) const
    {
        const int bits = width * bitsPerPixel;
        return ((bits + scanlinePad - 1) / scanlinePad) * scanlinePad / 8;
    }
    bool isPlainRgb32() const
    {
        return bitsPerPixel == 32 && !mostSignificantFirst && redMask == 0xff0000 && greenMask == 0xff00 && blueMask == 0xff;
    }
};

quint32 channel(quint32 value, quint32 mask)
{
    if (!mask)
        return 0;
    const int shift = __builtin_ctz(mask);
    const quint32 max = mask >> shift;
    return ((value & mask) >> shift) * 255 / max;
}

quint32 readPixel(const uchar *at, const PixelLayout &layout)
{
    const int bytes = layout.bitsPerPixel / 8;
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i) {
        const int index = layout.mostSignificantFirst ? i : bytes - 1 - i;
        value = (value << 8) | at[index];
    }
    return value;
}

// The one copy of the pixels: into RGB32, through the colour masks where the visual differs.
QImage toImage(const uchar *data, QSize size, const PixelLayout &layout)
{
    QImage image(size, QImage::Format_RGB32);
    const int stride = layout.bytesPerLine(size.width());
    const int bytes = layout.bitsPerPixel / 8;
    for (int y = 0; y < size.height(); ++y) {
        const uchar *row = data + qsizetype(y) * stride;
        auto *out = reinterpret_cast<quint32 *>(image.scanLine(y));
        if (layout.isPlainRgb32()) {
            const auto *in = reinterpret_cast<const quint32 *>(row);
            for (int x = 0; x < size.width(); ++x)
                out[x] = in[x] | 0xff000000u;
            continue;
        }
        for (int x = 0; x < size.width(); ++x) {
            const quint32 value = readPixel(row + x * bytes, layout);
            out[x] = qRgb(int(channel(value, layout.redMask)), int(channel(value, layout.greenMask)),
                          int(channel(value, layout.blueMask)));
        }
    }
    return image;
}

} // namespace

// Everything here runs on the grabber's queue.
class X11ScreenGrabber::Worker {
public:
    explicit Worker(Transport transport) : m_transport(transport) {}
    ~Worker()
    {
        dropSegment();
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    ScreenGrab grab(const QRect &area)
    {
        if (const auto failure = connect())
            return *failure;
        if (area.isEmpty())
            return ScreenGrabError{QStringLiteral("empty capture rectangle")};
        if (m_hasShm && m_transport == Transport::sharedMemory)
            return grabShared(area);
        return grabPlain(area);
    }

private:
    std::optional<ScreenGrabError> connect()
    {
        if (m_connection)
            return std::nullopt;
        int screenNumber = 0;
        xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return ScreenGrabError{QStringLiteral("cannot connect to the X display")};
        }
        m_connection = connection;
        const xcb_setup_t *setup = xcb_get_setup(connection);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        m_root = screens.data->root;
        readLayout(setup, *screens.data);
        const xcb_query_extension_reply_t *shm = xcb_get_extension_data(connection, &xcb_shm_id);
        m_hasShm = shm && shm->present;
        return std::nullopt;
    }

    void readLayout(const xcb_setup_t *setup, const xcb_screen_t &screen)
    {
        m_layout.mostSignificantFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
        for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
            if (formats.data->depth == screen.root_depth) {
                m_layout.bitsPerPixel = formats.data->bits_per_pixel;
                m_layout.scanlinePad = formats.data->scanline_pad;
            }
        }
        for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem; xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == screen.root_visual) {
                    m_layout.redMask = visuals.data->red_mask;
                    m_layout.greenMask = visuals.data->green_mask;
                    m_layout.blueMask = visuals.data->blue_mask;
                }
            }
        }
    }

    std::optional<ScreenGrabError> makeSegment(QSize size)
    {
        if (m_segmentSize == size && m_segmentData)
            return std::nullopt;
        dropSegment();
        const size_t bytes = size_t(m_layout.bytesPerLine(size.width())) * size_t(size.height());
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return ScreenGrabError{QStringLiteral("cannot make a shared memory segment: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))};
        void *data = shmat(id, nullptr, 0);
        if (data == reinterpret_cast<void *>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return ScreenGrabError{QStringLiteral("cannot attach the shared memory segment")};
        }
        const xcb_shm_seg_t segment = xcb_generate_id(m_connection);
        const auto error = adoptReply(xcb_request_check(m_connection, xcb_shm_attach_checked(m_connection, segment, id, 0)));
        // Both sides are attached (or the server refused): the segment goes when the last detaches.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            shmdt(data);
            return ScreenGrabError{errorText(*error, "ShmAttach")};
        }
        m_segment = segment;
        m_segmentData = static_cast<uchar *>(data);
        m_segmentSize = size;
        return std::nullopt;
    }

    void dropSegment()
    {
        if (!m_segmentData)
            return;
        xcb_shm_detach(m_connection, m_segment);
        xcb_flush(m_connection);
        shmdt(m_segmentData);
        m_segmentData = nullptr;
        m_segmentSize = {};
    }

    ScreenGrab grabShared(const QRect &area)
    {
        if (const auto failure = makeSegment(area.size()))
            return *failure;
        xcb_generic_error_t *error = nullptr;
        const auto reply = adoptReply(xcb_shm_get_image_reply(
            m_connection,
            xcb_shm_get_image(m_connection, m_root, qint16(area.x()), qint16(area.y()), quint16(area.width()),
                              quint16(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment, 0),
            &error));
        if (error) {
            const QString text = errorText(*error, "ShmGetImage");
            std::free(error);
            return ScreenGrabError{text};
        }
        return toImage(m_segmentData, area.size(), m_layout);
    }

    ScreenGrab grabPlain(const QRect &area)
    {
        xcb_generic_error_t *error = nullptr;
        const auto reply = adoptReply(xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, qint16(area.x()), qint16(area.y()),
                          quint16(area.width()), quint16(area.height()), ~0u),
            &error));
        if (error) {
            const QString text = errorText(*error, "GetImage");
            std::free(error);
            return ScreenGrabError{text};
        }
        return toImage(xcb_get_image_data(reply.get()), area.size(), m_layout);
    }

    Transport m_transport;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    bool m_hasShm = false;
    PixelLayout m_layout;
    xcb_shm_seg_t m_segment = 0;
    uchar *m_segmentData = nullptr;
    QSize m_segmentSize;
};

X11ScreenGrabber::X11ScreenGrabber(Scheduler &scheduler, Transport transport)
    : m_worker(std::make_shared<Worker>(transport)), m_queue(QStringLiteral("me.melnor.tavrix.capture"), scheduler)
{
}

X11ScreenGrabber::~X11ScreenGrabber()
{
    // The worker (and its connection) goes on the queue's thread, after the grabs queued before.
    m_queue.async([worker = std::move(m_worker)]() mutable { worker.reset(); });
}

QCoro::Task<ScreenGrab> X11ScreenGrabber::grab(QRect rootPixels)
{
    // A named job: GCC 12 mishandles the lifetime of temporaries inside a co_await expression.
    std::function<ScreenGrab()> job = [worker = m_worker, rootPixels] { return worker->grab(rootPixels); };
    auto result = m_queue.result<ScreenGrab>(std::move(job));
    co_return co_await result;
}

} // namespace tavrix::platform
