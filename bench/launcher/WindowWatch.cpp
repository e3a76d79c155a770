#include "WindowWatch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

namespace {

// Windows vanish between an event and the next request about them; such errors mean nothing here.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

void eachWindow(Display *display, Window parent, const std::function<void(Window)> &visit)
{
    Window root = 0, up = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i) {
        visit(children[i]);
        eachWindow(display, children[i], visit);
    }
    if (children)
        XFree(children);
}

long long cardinal(Display *display, Window window, const char *name)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    long long value = -1;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success && data) {
        if (items == 1 && format == 32)
            value = static_cast<long long>(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    return value;
}

} // namespace

// A window's pixels in shared memory: reading them costs the server a copy, not a transfer.
class WindowWatch::SharedImage {
public:
    SharedImage(Display *display, const XWindowAttributes &attributes) : m_display(display)
    {
        m_image = XShmCreateImage(display, attributes.visual, unsigned(attributes.depth), ZPixmap, nullptr, &m_segment, unsigned(attributes.width),
                                  unsigned(attributes.height));
        if (!m_image)
            return;
        m_segment.shmid = shmget(IPC_PRIVATE, size_t(m_image->bytes_per_line) * size_t(m_image->height), IPC_CREAT | 0600);
        if (m_segment.shmid < 0)
            return;
        void *memory = shmat(m_segment.shmid, nullptr, 0);
        // Gone with the last detach, also if the bench ends abruptly.
        shmctl(m_segment.shmid, IPC_RMID, nullptr);
        if (memory == reinterpret_cast<void *>(-1))
            return;
        m_segment.shmaddr = m_image->data = static_cast<char *>(memory);
        m_segment.readOnly = False;
        m_attached = XShmAttach(display, &m_segment);
        XSync(display, False);
    }
    ~SharedImage()
    {
        if (m_attached) {
            XShmDetach(m_display, &m_segment);
            XSync(m_display, False);
        }
        if (m_segment.shmaddr)
            shmdt(m_segment.shmaddr);
        if (m_image) {
            m_image->data = nullptr;
            XDestroyImage(m_image);
        }
    }
    SharedImage(const SharedImage &) = delete;
    SharedImage &operator=(const SharedImage &) = delete;

    bool fits(const XWindowAttributes &attributes) const
    {
        return m_image && m_image->width == attributes.width && m_image->height == attributes.height && m_image->depth == attributes.depth;
    }
    // The window's pixels, or null.
    XImage *read(Window window) { return m_attached && XShmGetImage(m_display, window, m_image, 0, 0, AllPlanes) ? m_image : nullptr; }

private:
    Display *m_display;
    XImage *m_image = nullptr;
    XShmSegmentInfo m_segment{0, -1, nullptr, False};
    bool m_attached = false;
};

WindowWatch::WindowWatch()
{
    XSetErrorHandler(ignoreErrors);
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        m_problem = QStringLiteral("cannot open the display; run under tests/Support/launchers/with-xvfb");
        return;
    }
    int damageError = 0, xtestEvent = 0, xtestError = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(m_display, &m_damageEvent, &damageError))
        m_problem = QStringLiteral("the X server has no DAMAGE extension");
    else if (!XTestQueryExtension(m_display, &xtestEvent, &xtestError, &major, &minor))
        m_problem = QStringLiteral("the X server has no XTEST extension");
    else if (!XShmQueryExtension(m_display))
        m_problem = QStringLiteral("the X server has no MIT-SHM extension");
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
}

WindowWatch::~WindowWatch()
{
    m_image.reset();
    if (m_display)
        XCloseDisplay(m_display);
}

long long WindowWatch::serverPid() const
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (!m_display || getsockopt(ConnectionNumber(m_display), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return 0;
    return peer.pid;
}

double WindowWatch::now()
{
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
}

bool WindowWatch::waitForWindowManager(int timeoutMs)
{
    const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
    const double deadline = now() + timeoutMs;
    while (now() < deadline) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after, &data) == Success
            && data) {
            XFree(data);
            if (items == 1)
                return true;
        }
        drain(50);
    }
    return false;
}

void WindowWatch::postKey(const char *keysym, bool press)
{
    XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, XStringToKeysym(keysym)), press ? True : False, CurrentTime);
    XSync(m_display, False);
}

void WindowWatch::parkPointer()
{
    XTestFakeMotionEvent(m_display, -1, 0, 0, CurrentTime);
    XSync(m_display, False);
}

void WindowWatch::movePointer(Window relativeTo, int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    if (!XTranslateCoordinates(m_display, relativeTo, DefaultRootWindow(m_display), x, y, &rootX, &rootY, &child))
        return;
    XTestFakeMotionEvent(m_display, -1, rootX, rootY, CurrentTime);
    XSync(m_display, False);
}

QSize WindowWatch::sizeOf(Window window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return {};
    return {attributes.width, attributes.height};
}

WindowWatch::Window WindowWatch::largestWindowOf(long long pid)
{
    Window best = 0;
    long long bestArea = 0;
    eachWindow(m_display, DefaultRootWindow(m_display), [&](Window window) {
        if (cardinal(m_display, window, "_NET_WM_PID") != pid)
            return;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable)
            return;
        const long long area = static_cast<long long>(attributes.width) * attributes.height;
        if (area > bestArea) {
            bestArea = area;
            best = window;
        }
    });
    return best;
}

void WindowWatch::watch(Window window)
{
    if (m_damages.count(window))
        return;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.c_class != InputOutput)
        return;
    XSelectInput(m_display, window, StructureNotifyMask);
    // An event for every drawing request, each with the server's time: neither the events nor
    // their times depend on how soon the bench reads them.
    m_damages[window] = XDamageCreate(m_display, window, XDamageReportRawRectangles);
    XSync(m_display, False);
}

void WindowWatch::watchNewWindows(bool on)
{
    m_watchNew = on;
}

bool WindowWatch::nextEvent(double deadline, XEvent &event)
{
    while (!XPending(m_display)) {
        const double left = deadline - now();
        if (left <= 0)
            return false;
        pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
        poll(&connection, 1, int(left) + 1);
    }
    XNextEvent(m_display, &event);
    if (event.type == CreateNotify && m_watchNew)
        watch(event.xcreatewindow.window);
    if (event.type == DestroyNotify) {
        if (const auto found = m_damages.find(event.xdestroywindow.window); found != m_damages.end())
            m_damages.erase(found); // the server freed the damage object with its window
    }
    return true;
}

bool WindowWatch::isClientWindow(Window window) const
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return false;
    XClassHint hint{};
    const bool named = XGetClassHint(m_display, window, &hint);
    if (named) {
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return named || attributes.override_redirect;
}

double WindowWatch::sinceMs(unsigned long serverTime, double since)
{
    // Server times are the monotonic clock's milliseconds in 32 bits.
    const double whole = std::floor(since);
    const auto delta = int32_t(uint32_t(serverTime) - uint32_t(int64_t(whole)));
    return double(delta) - (since - whole);
}

double WindowWatch::drawnShare(Window window, unsigned long &request)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.width <= 0 || attributes.height <= 0)
        return 0;
    if (!m_image || !m_image->fits(attributes))
        m_image = std::make_unique<SharedImage>(m_display, attributes);
    request = NextRequest(m_display);
    // Through shared memory: a copy through the socket keeps the server from the measured
    // program's requests for tens of ms.
    XImage *image = m_image->read(window);
    if (!image)
        return 0;
    const uint32_t mask = attributes.depth == 32 ? 0xff000000u : 0x00ffffffu;
    const bool hostOrder = image->byte_order == (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? LSBFirst : MSBFirst);
    long long drawn = 0;
    for (int y = 0; y < image->height; ++y) {
        const char *row = image->data + std::ptrdiff_t(y) * image->bytes_per_line;
        for (int x = 0; x < image->width; ++x) {
            uint32_t pixel = 0;
            if (image->bits_per_pixel == 32 && hostOrder)
                std::memcpy(&pixel, row + std::ptrdiff_t(x) * 4, 4);
            else
                pixel = uint32_t(XGetPixel(image, x, y));
            drawn += (pixel & mask) != 0;
        }
    }
    return double(drawn) / (double(attributes.width) * attributes.height);
}

WindowWatch::Timeline WindowWatch::awaitPicture(double since, Window only, int quietMs, int timeoutMs, const std::vector<PointerStep> &path)
{
    Timeline timeline;
    timeline.window = only;
    const double deadline = now() + timeoutMs;
    double lastDrawn = -1;        // when the bench last heard of drawing, for the quiet period
    bool unchecked = false;       // drawing since the last look at the pixels
    double mappedAt = -1;         // on the monotonic clock, for the pointer's path
    size_t nextStep = 0;
    double lastStep = -1;         // after `since`, like `lastDrawn`
    // Handles one event; true when it is drawing on the followed window.
    const auto handle = [&](XEvent &event) {
        if (event.type == MapNotify) {
            const Window window = event.xmap.window;
            if (timeline.mapped < 0 && (only ? window == only : isClientWindow(window))) {
                timeline.window = window;
                mappedAt = now();
                timeline.mapped = mappedAt - since;
            }
            return false;
        }
        if (event.type != m_damageEvent + XDamageNotify)
            return false;
        const auto &damage = reinterpret_cast<XDamageNotifyEvent &>(event);
        if (timeline.mapped < 0 || damage.drawable != timeline.window)
            return false;
        const double at = sinceMs(damage.timestamp, since);
        // The requests of one frame fall within a few ms; frames at 60 Hz lie 16.7 ms apart.
        if (timeline.finalPicture < 0 || at - timeline.finalPicture > 8)
            ++timeline.frames;
        timeline.finalPicture = at;
        lastDrawn = now() - since;
        return true;
    };
    XEvent event;
    while (true) {
        for (; mappedAt >= 0 && nextStep < path.size() && now() >= mappedAt + path[nextStep].atMs; ++nextStep) {
            movePointer(timeline.window, path[nextStep].x, path[nextStep].y);
            lastStep = now() - since;
        }
        const bool walking = nextStep < path.size();
        const double quietUntil = !walking && lastDrawn >= 0 && timeline.firstPicture >= 0 ? since + std::max(lastDrawn, lastStep) + quietMs : deadline;
        const double stepAt = walking && mappedAt >= 0 ? mappedAt + path[nextStep].atMs : deadline;
        if (!nextEvent(std::min({deadline, quietUntil, stepAt}), event)) {
            if (stepAt < std::min(deadline, quietUntil))
                continue;
            break;
        }
        unchecked = handle(event) || unchecked;
        // The pixels are read once the events that arrived are handled, not once per event,
        // so that a window drawing many frames builds no backlog a one-frame window never has.
        if (timeline.firstPicture >= 0 || !unchecked || XEventsQueued(m_display, QueuedAfterReading) > 0)
            continue;
        unchecked = false;
        unsigned long request = 0;
        const double share = drawnShare(timeline.window, request);
        // The picture read holds the drawing of every event the server sent before it read it;
        // those arrived before its reply. It was complete at the time of the latest of them.
        while (XEventsQueued(m_display, QueuedAfterReading) > 0) {
            XPeekEvent(m_display, &event);
            if (event.xany.serial >= request)
                break;
            nextEvent(deadline, event);
            handle(event);
        }
        if (share >= 0.05)
            timeline.firstPicture = timeline.finalPicture;
    }
    return timeline;
}

bool WindowWatch::awaitUnmap(Window window, int timeoutMs)
{
    const double deadline = now() + timeoutMs;
    XEvent event;
    while (nextEvent(deadline, event))
        if (event.type == UnmapNotify && event.xunmap.window == window)
            return true;
    return false;
}

void WindowWatch::drain(int ms)
{
    const double deadline = now() + ms;
    XEvent event;
    while (nextEvent(deadline, event)) {
    }
}
