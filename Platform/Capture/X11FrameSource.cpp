#include "Platform/Capture/X11FrameSource.h"

#include <QImage>
#include <QPainter>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcbext.h>

namespace tavrix::platform {

namespace {

// Errors of this connection (a window that vanished between two requests) must not end the
// process, which is what Xlib's default handler does.
int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}

QPoint monitorOrigin(Display *display, const Screens::Screen &screen)
{
    int count = 0;
    XRRMonitorInfo *monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    QPoint origin = screen.frame.topLeft();
    for (int i = 0; i < count; ++i) {
        char *name = XGetAtomName(display, monitors[i].name);
        if (name && !screen.name.isEmpty() && screen.name == QString::fromUtf8(name))
            origin = QPoint(monitors[i].x, monitors[i].y);
        XFree(name);
    }
    XRRFreeMonitors(monitors);
    return origin;
}

// A reply taken from the connection if the server has sent it, freed with the object.
struct Reply {
    void *data = nullptr;
    xcb_generic_error_t *error = nullptr;
    bool arrived = false;

    Reply(xcb_connection_t *connection, unsigned request) { arrived = xcb_poll_for_reply(connection, request, &data, &error); }
    ~Reply()
    {
        std::free(data);
        std::free(error);
    }
    Reply(const Reply &) = delete;
    Reply &operator=(const Reply &) = delete;
};

SampleBufferRef idleFrame(MediaTime time, MediaTime interval)
{
    auto idle = std::make_shared<SampleBuffer>();
    idle->presentationTime = time;
    idle->duration = interval;
    idle->frameStatus = FrameStatus::idle;
    return idle;
}

// The window manager's frame around `window` (the root's child holding it), so that a window
// take shows the window with its title bar edge to edge, as the size it was given includes
// them; the window itself when nothing frames it.
unsigned long outerFrame(Display *display, unsigned long window)
{
    const Window root = DefaultRootWindow(display);
    for (Window current = window;;) {
        Window rootReturn = 0, parent = 0;
        Window *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, current, &rootReturn, &parent, &children, &count))
            return window;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return current;
        current = parent;
    }
}

} // namespace

// One frame's memory: a shared-memory XImage, or plain memory where the server has no MIT-SHM.
struct X11FrameSource::Segment {
    QSize size;
    int bytesPerLine = 0;
    XImage *image = nullptr;
    XShmSegmentInfo shm{};
    std::vector<uint8_t> plain;

    uint8_t *data() { return image ? reinterpret_cast<uint8_t *>(image->data) : plain.data(); }

    // Once the server has attached the memory: it goes when both sides let it go.
    void attached() { shmctl(shm.shmid, IPC_RMID, nullptr); }

    ~Segment()
    {
        if (!image)
            return;
        shmdt(shm.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
    }
};

// `queueDepth` segments; the writer hands each back once it has converted the frame.
struct X11FrameSource::Pool {
    std::mutex mutex;
    std::vector<std::shared_ptr<Segment>> free;
    int made = 0;
};

X11FrameSource::Opened X11FrameSource::open(const CaptureFilter &filter, const CaptureConfiguration &configuration,
                                            bool sharedMemory, const Notice &notice)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return MediaError{QStringLiteral("Could not connect to the X display; screen recording needs an X11 session.")};
    std::unique_ptr<X11FrameSource> source(new X11FrameSource(display, filter, configuration, notice));
    if (auto error = source->setUp(sharedMemory))
        return *error;
    source->fillPool();
    return source;
}

X11FrameSource::X11FrameSource(Display *display, const CaptureFilter &filter, const CaptureConfiguration &configuration,
                               Notice notice)
    : m_display(display), m_filter(filter), m_configuration(configuration), m_notice(std::move(notice)),
      m_pool(std::make_shared<Pool>())
{
    XSetErrorHandler(ignoreError);
}

X11FrameSource::~X11FrameSource()
{
    // Replies still to come are not wanted any more, and their frames go back to the pool.
    xcb_connection_t *connection = XGetXCBConnection(m_display);
    for (Pending &pending : m_pending) {
        for (const auto &request : {pending.pointerRequest, pending.pictureRequest}) {
            if (request)
                xcb_discard_reply(connection, *request);
        }
        if (pending.segment)
            giveBack(std::move(pending.segment));
    }
    m_pending.clear();
    {
        std::lock_guard lock(m_pool->mutex);
        for (const auto &segment : m_pool->free) {
            if (segment->image)
                XShmDetach(m_display, &segment->shm);
        }
        m_pool->free.clear();
    }
    if (m_damage)
        XDamageDestroy(m_display, m_damage);
    if (m_filter.kind == CaptureFilter::Kind::window) {
        if (m_drawable)
            XFreePixmap(m_display, m_drawable);
        XCompositeUnredirectWindow(m_display, m_filter.windowId, CompositeRedirectAutomatic);
    }
    XCloseDisplay(m_display);
}

std::optional<MediaError> X11FrameSource::setUp(bool sharedMemory)
{
    const Window root = DefaultRootWindow(m_display);
    int error = 0, major = 0, minor = 0;
    Bool pixmaps = False;
    m_hasShm = sharedMemory && XShmQueryVersion(m_display, &major, &minor, &pixmaps);
    if (!m_hasShm && m_notice)
        m_notice(QStringLiteral("no MIT-SHM: frames are read with XGetImage"));
    if (XFixesQueryExtension(m_display, &m_fixesEvent, &error))
        XFixesSelectCursorInput(m_display, root, XFixesDisplayCursorNotifyMask);
    else
        m_fixesEvent = -1;
    const bool hasDamage = XDamageQueryExtension(m_display, &m_damageEvent, &error);
    if (m_filter.kind == CaptureFilter::Kind::display) {
        const double ratio = m_filter.screen.devicePixelRatio;
        const QRectF points = m_configuration.sourceRect.value_or(QRectF(QPointF(), QSizeF(m_filter.screen.frame.size())));
        const QPoint origin = monitorOrigin(m_display, m_filter.screen);
        const QRect wanted(origin + QPoint(qRound(points.x() * ratio), qRound(points.y() * ratio)),
                           QSize(m_configuration.width, m_configuration.height));
        m_source = wanted & QRect(0, 0, DisplayWidth(m_display, DefaultScreen(m_display)), DisplayHeight(m_display, DefaultScreen(m_display)));
        if (m_source.isEmpty())
            return MediaError{QStringLiteral("The region to record is not on the screen.")};
        m_sourceOnRoot = m_source.topLeft();
        m_drawable = root;
        if (hasDamage)
            m_damage = XDamageCreate(m_display, root, XDamageReportRawRectangles);
        return std::nullopt;
    }
    int event = 0;
    if (!XCompositeQueryExtension(m_display, &event, &error))
        return MediaError{QStringLiteral("Recording a window needs the X Composite extension, which this display lacks.")};
    m_filter.windowId = outerFrame(m_display, m_filter.windowId);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, m_filter.windowId, &attributes))
        return MediaError{QStringLiteral("the window was closed")};
    XSelectInput(m_display, m_filter.windowId, StructureNotifyMask);
    XCompositeRedirectWindow(m_display, m_filter.windowId, CompositeRedirectAutomatic);
    if (hasDamage)
        m_damage = XDamageCreate(m_display, m_filter.windowId, XDamageReportRawRectangles);
    nameWindowPixmap();
    XSync(m_display, False);
    return std::nullopt;
}

void X11FrameSource::nameWindowPixmap()
{
    if (m_drawable)
        XFreePixmap(m_display, m_drawable);
    m_drawable = XCompositeNameWindowPixmap(m_display, m_filter.windowId);
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, m_filter.windowId, &attributes);
    m_source = QRect(0, 0, std::max(1, attributes.width), std::max(1, attributes.height));
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(m_display, m_filter.windowId, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    m_sourceOnRoot = QPoint(x, y);
    m_dirty = true;
}

int X11FrameSource::connectionFd() const
{
    return ConnectionNumber(m_display);
}

std::optional<MediaError> X11FrameSource::processEvents()
{
    while (XPending(m_display)) {
        XEvent event{};
        XNextEvent(m_display, &event);
        if (m_damage && event.type == m_damageEvent + XDamageNotify) {
            const XRectangle &area = reinterpret_cast<const XDamageNotifyEvent &>(event).area;
            noteDamage(QRect(area.x, area.y, area.width, area.height));
        } else if (m_fixesEvent >= 0 && event.type == m_fixesEvent + XFixesCursorNotify)
            m_cursorChanged = true;
        else if (event.type == DestroyNotify && event.xdestroywindow.window == m_filter.windowId)
            return MediaError{QStringLiteral("the window was closed")};
        else if (event.type == ConfigureNotify && event.xconfigure.window == m_filter.windowId)
            nameWindowPixmap();
    }
    return std::nullopt;
}

// Each event carries one drawn rectangle (in the drawable's coordinates, as m_source is), so
// whether the source changed is known without asking the server for its region.
void X11FrameSource::noteDamage(const QRect &area)
{
    m_damageToClear = true;
    m_damaged = m_damaged || area.intersects(m_source);
}

// A new cursor image (rare: the pointer changed its shape) is read at once, with a round trip of
// its own; true when it differs from the one drawn so far.
bool X11FrameSource::readCursorImage()
{
    m_cursorChanged = false;
    ++m_roundTrips;
    XFixesCursorImage *cursor = XFixesGetCursorImage(m_display);
    if (!cursor)
        return false;
    const bool changed = cursor->cursor_serial != m_cursorSerial;
    if (changed) {
        m_cursorSerial = cursor->cursor_serial;
        m_cursor = QRect(cursor->xhot, cursor->yhot, cursor->width, cursor->height);
        m_cursorPixels.assign(cursor->pixels, cursor->pixels + size_t(cursor->width) * cursor->height);
    }
    XFree(cursor);
    return changed;
}

// Takes the pointer's new position; true when the cursor moved, or shows a new image, over the
// source.
bool X11FrameSource::pointerChanged(QPoint pointer, bool newImage)
{
    const QRect onRoot(m_sourceOnRoot, m_source.size());
    const bool moved = pointer != m_pointer && (onRoot.contains(pointer) || onRoot.contains(m_pointer));
    m_pointer = pointer;
    return moved || (newImage && onRoot.contains(pointer));
}

std::shared_ptr<X11FrameSource::Segment> X11FrameSource::takeSegment()
{
    const QSize size = m_source.size();
    {
        std::lock_guard lock(m_pool->mutex);
        for (auto it = m_pool->free.begin(); it != m_pool->free.end(); ++it) {
            if ((*it)->size == size) {
                auto segment = *it;
                m_pool->free.erase(it);
                return segment;
            }
        }
        if (m_pool->made >= m_configuration.queueDepth) {
            if (m_pool->free.empty())
                return nullptr;
            // A window changed size: make room for a segment of the new size.
            if (m_pool->free.back()->image)
                XShmDetach(m_display, &m_pool->free.back()->shm);
            m_pool->free.pop_back();
            --m_pool->made;
        }
        ++m_pool->made;
    }
    auto segment = makeSegment(size);
    if (segment->image) {
        XSync(m_display, False);
        segment->attached();
    }
    return segment;
}

// A frame's memory, asked to be attached by the server; `Segment::attached` once it has.
std::shared_ptr<X11FrameSource::Segment> X11FrameSource::makeSegment(QSize size) const
{
    auto segment = std::make_shared<Segment>();
    segment->size = size;
    if (!m_hasShm) {
        segment->bytesPerLine = size.width() * 4;
        segment->plain.resize(size_t(segment->bytesPerLine) * size.height());
        return segment;
    }
    const int screen = DefaultScreen(m_display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, m_filter.kind == CaptureFilter::Kind::window ? m_filter.windowId : DefaultRootWindow(m_display), &attributes);
    Visual *visual = attributes.visual ? attributes.visual : DefaultVisual(m_display, screen);
    const int depth = attributes.depth ? attributes.depth : DefaultDepth(m_display, screen);
    segment->image = XShmCreateImage(m_display, visual, unsigned(depth), ZPixmap, nullptr, &segment->shm, unsigned(size.width()),
                                     unsigned(size.height()));
    segment->shm.shmid = shmget(IPC_PRIVATE, size_t(segment->image->bytes_per_line) * size.height(), IPC_CREAT | 0600);
    segment->shm.shmaddr = segment->image->data = static_cast<char *>(shmat(segment->shm.shmid, nullptr, 0));
    segment->shm.readOnly = False;
    XShmAttach(m_display, &segment->shm);
    segment->bytesPerLine = segment->image->bytes_per_line;
    return segment;
}

void X11FrameSource::giveBack(std::shared_ptr<Segment> segment)
{
    std::lock_guard lock(m_pool->mutex);
    m_pool->free.push_back(std::move(segment));
}

// Every frame of the pool is made, and grabbed into once, before the take starts. The first use
// of a frame's memory faults in every page, on our side and the server's: tens of milliseconds,
// which would cost the first ticks of every take. The server attaches all frames in one round
// trip, and grabs into each while the next is cleared here; the replies are awaited at the end.
// One frame after the other, each waiting for the server, this held the take's start up by a
// good part of a second on a busy display.
void X11FrameSource::fillPool()
{
    std::vector<std::shared_ptr<Segment>> made;
    for (int i = 0; i < m_configuration.queueDepth; ++i)
        made.push_back(makeSegment(m_source.size()));
    if (m_hasShm) {
        XSync(m_display, False);
        for (const auto &segment : made)
            segment->attached();
    }
    xcb_connection_t *connection = XGetXCBConnection(m_display);
    std::vector<unsigned> grabs;
    for (const auto &segment : made) {
        std::memset(segment->data(), 0, size_t(segment->bytesPerLine) * size_t(segment->size.height()));
        grabs.push_back(requestPicture(*segment));
        xcb_flush(connection);
    }
    for (size_t i = 0; i < made.size(); ++i) {
        xcb_generic_error_t *error = nullptr;
        void *reply = xcb_wait_for_reply(connection, grabs[i], &error);
        receivePicture(*made[i], reply);
        std::free(reply);
        std::free(error);
    }
    std::lock_guard lock(m_pool->mutex);
    m_pool->made = int(made.size());
    m_pool->free.insert(m_pool->free.end(), made.begin(), made.end());
}

// Sends the grab into a free frame of the pool, with `readsPointer` together with the pointer's
// position, whose reply then comes in the same round trip: it is where the pointer was when the
// picture was taken. False when the pool has no free frame.
bool X11FrameSource::startGrab(Pending &pending, bool readsPointer)
{
    pending.segment = takeSegment();
    if (!pending.segment)
        return false;
    xcb_connection_t *connection = XGetXCBConnection(m_display);
    if (readsPointer)
        pending.pointerRequest = xcb_query_pointer(connection, DefaultRootWindow(m_display)).sequence;
    pending.pictureRequest = requestPicture(*pending.segment);
    xcb_flush(connection);
    m_dirty = false;
    return true;
}

// Shared memory is written by the server itself; without it the picture comes in the reply.
unsigned X11FrameSource::requestPicture(const Segment &segment)
{
    const auto x = int16_t(m_filter.kind == CaptureFilter::Kind::window ? 0 : m_source.x());
    const auto y = int16_t(m_filter.kind == CaptureFilter::Kind::window ? 0 : m_source.y());
    const auto width = uint16_t(segment.size.width());
    const auto height = uint16_t(segment.size.height());
    xcb_connection_t *connection = XGetXCBConnection(m_display);
    if (segment.image)
        return xcb_shm_get_image(connection, xcb_drawable_t(m_drawable), x, y, width, height, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                 xcb_shm_seg_t(segment.shm.shmseg), 0)
            .sequence;
    return xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_drawable_t(m_drawable), x, y, width, height, ~0u).sequence;
}

bool X11FrameSource::receivePicture(Segment &segment, void *reply)
{
    if (!reply || segment.image)
        return reply != nullptr;
    auto *picture = static_cast<xcb_get_image_reply_t *>(reply);
    const int stride = xcb_get_image_data_length(picture) / segment.size.height();
    if (stride < segment.bytesPerLine)
        return false;
    for (int row = 0; row < segment.size.height(); ++row)
        std::memcpy(segment.plain.data() + size_t(row) * segment.bytesPerLine, xcb_get_image_data(picture) + size_t(row) * stride,
                    size_t(segment.bytesPerLine));
    return true;
}

void X11FrameSource::blendCursor(Segment &segment, QPoint sourceOnRoot)
{
    const QPoint topLeft = m_pointer - m_cursor.topLeft() - sourceOnRoot;
    for (int cy = 0; cy < m_cursor.height(); ++cy) {
        const int y = topLeft.y() + cy;
        if (y < 0 || y >= segment.size.height())
            continue;
        auto *row = reinterpret_cast<quint32 *>(segment.data() + size_t(y) * segment.bytesPerLine);
        for (int cx = 0; cx < m_cursor.width(); ++cx) {
            const int x = topLeft.x() + cx;
            const quint32 pixel = m_cursorPixels[size_t(cy) * m_cursor.width() + cx];
            const quint32 alpha = pixel >> 24;
            if (x < 0 || x >= segment.size.width() || alpha == 0)
                continue;
            // Premultiplied: source + destination × (1 − alpha), per channel.
            const quint32 under = row[x];
            quint32 out = 0xff000000;
            for (int shift = 0; shift < 24; shift += 8) {
                const quint32 channel = ((pixel >> shift) & 0xff) + ((under >> shift) & 0xff) * (255 - alpha) / 255;
                out |= std::min<quint32>(channel, 255) << shift;
            }
            row[x] = out;
        }
    }
}

SampleBufferRef X11FrameSource::frameOf(std::shared_ptr<Segment> segment, MediaTime time, MediaTime interval)
{
    auto buffer = std::make_shared<SampleBuffer>();
    buffer->presentationTime = time;
    buffer->duration = interval;
    buffer->frameStatus = FrameStatus::complete;
    const QSize out(m_configuration.width, m_configuration.height);
    const bool window = m_filter.kind == CaptureFilter::Kind::window;
    // An odd window side loses its last pixel to the even size recorded.
    const QSize extra = segment->size - out;
    const bool asRecorded = extra.width() >= 0 && extra.width() <= 1 && extra.height() >= 0 && extra.height() <= 1;
    if (window && !asRecorded) {
        // The window changed size: fit it into the recorded size, keeping its aspect.
        const QImage picture(segment->data(), segment->size.width(), segment->size.height(), segment->bytesPerLine, QImage::Format_RGB32);
        auto fitted = std::make_shared<QImage>(out, QImage::Format_RGB32);
        fitted->fill(Qt::black);
        const QImage scaled = picture.scaled(out, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter(fitted.get()).drawImage(QPoint((out.width() - scaled.width()) / 2, (out.height() - scaled.height()) / 2), scaled);
        giveBack(std::move(segment));
        buffer->video = VideoFrame{out.width(), out.height(), int(fitted->bytesPerLine()),
                                   std::shared_ptr<const uint8_t>(fitted, fitted->constBits())};
        return buffer;
    }
    const uint8_t *pixels = segment->data();
    const QSize size = window ? out : segment->size;
    const VideoFrame frame{size.width(), size.height(), segment->bytesPerLine, nullptr};
    buffer->video = frame;
    buffer->video->pixels = std::shared_ptr<const uint8_t>(pixels, [pool = std::weak_ptr(m_pool), segment](const uint8_t *) mutable {
        if (auto held = pool.lock()) {
            std::lock_guard lock(held->mutex);
            held->free.push_back(std::move(segment));
        }
    });
    return buffer;
}

// A tick with damage in the source sends the grab and the pointer's query together. Without
// damage only the pointer is asked for, and a grab follows its reply when it moved.
void X11FrameSource::tick(MediaTime time, MediaTime interval)
{
    if (m_damageToClear) {
        // Keeps the server's copy of the region small; no reply.
        XDamageSubtract(m_display, m_damage, None, None);
        m_damageToClear = false;
    }
    m_dirty = m_dirty || m_damaged || !m_damage;
    m_damaged = false;
    const bool showsCursor = m_configuration.showsCursor;
    Pending pending{time, interval, m_sourceOnRoot};
    if (showsCursor && m_cursorChanged && m_fixesEvent >= 0)
        pending.newCursorImage = readCursorImage();
    if (m_dirty) {
        if (!startGrab(pending, showsCursor)) {
            ++m_skipped;
            return;
        }
    } else if (showsCursor) {
        xcb_connection_t *connection = XGetXCBConnection(m_display);
        pending.pointerRequest = xcb_query_pointer(connection, DefaultRootWindow(m_display)).sequence;
        xcb_flush(connection);
    }
    m_pending.push_back(std::move(pending));
}

// Takes the replies that have come for `pending`, in the order they were asked for; true once it
// awaits none.
bool X11FrameSource::received(Pending &pending)
{
    xcb_connection_t *connection = XGetXCBConnection(m_display);
    if (pending.pointerRequest) {
        const Reply reply(connection, *pending.pointerRequest);
        if (!reply.arrived)
            return false;
        pending.pointerRequest.reset();
        const auto *position = static_cast<const xcb_query_pointer_reply_t *>(reply.data);
        const bool changed = pointerChanged(position ? QPoint(position->root_x, position->root_y) : m_pointer, pending.newCursorImage);
        if (!pending.pictureRequest)
            return decidedByPointer(pending, changed);
    }
    if (!pending.pictureRequest)
        return true;
    const Reply reply(connection, *pending.pictureRequest);
    if (!reply.arrived)
        return false;
    pending.pictureRequest.reset();
    ++m_roundTrips;
    if (!reply.error && receivePicture(*pending.segment, reply.data))
        return true;
    m_dirty = true;
    giveBack(std::move(pending.segment));
    pending.dropped = true;
    return true;
}

// A still source's tick, once the pointer's position has come: idle, unless the cursor moved
// over the source. Then the grab starts now, unless a later deadline's grab, already on its way,
// shows the move. True once decided.
bool X11FrameSource::decidedByPointer(Pending &pending, bool changed)
{
    ++m_roundTrips;
    const bool shownLater =
        std::any_of(m_pending.begin(), m_pending.end(), [](const Pending &other) { return other.segment != nullptr; });
    if (!changed || shownLater)
        return true;
    m_dirty = true;
    if (startGrab(pending, false))
        return false;
    ++m_skipped;
    pending.dropped = true;
    return true;
}

std::vector<SampleBufferRef> X11FrameSource::takeReady()
{
    std::vector<SampleBufferRef> ready;
    while (!m_pending.empty() && received(m_pending.front())) {
        Pending pending = std::move(m_pending.front());
        m_pending.pop_front();
        if (pending.dropped)
            continue;
        if (!pending.segment) {
            ready.push_back(idleFrame(pending.time, pending.duration));
            continue;
        }
        if (m_configuration.showsCursor && !m_cursorPixels.empty())
            blendCursor(*pending.segment, pending.sourceOnRoot);
        ready.push_back(frameOf(std::move(pending.segment), pending.time, pending.duration));
    }
    return ready;
}

} // namespace tavrix::platform
