#include "Platform/Desktop/EwmhConnection.h"

#include <QDeadlineTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <poll.h>

namespace tavrix::platform {

namespace {

// How long a request may take the window manager before we stop waiting for it.
constexpr int kAnswerTimeoutMs = 1000;

int lastErrorCode = 0;

int recordError(Display *, XErrorEvent *event)
{
    lastErrorCode = event->error_code;
    return 0;
}

// Windows of other clients can vanish at any moment: an X error must fail the one call,
// never reach Xlib's default handler (which ends the process). Restores the previous handler.
class ErrorTrap {
public:
    explicit ErrorTrap(Display *display) : m_display(display)
    {
        XSync(m_display, False);
        lastErrorCode = 0;
        m_previous = XSetErrorHandler(recordError);
    }
    ~ErrorTrap()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    ErrorTrap(const ErrorTrap &) = delete;
    ErrorTrap &operator=(const ErrorTrap &) = delete;

    bool failed()
    {
        XSync(m_display, False);
        return lastErrorCode != 0;
    }

private:
    Display *m_display;
    XErrorHandler m_previous = nullptr;
};

// One window property as the server holds it (at most 4096 items); freed with the reply.
struct PropertyReply {
    PropertyReply(Display *display, ::Window window, Atom property, Atom requestedType)
    {
        unsigned long remaining = 0;
        if (XGetWindowProperty(display, window, property, 0, 4096, False, requestedType, &type, &format, &count,
                               &remaining, &data)
            != Success)
            data = nullptr;
    }
    ~PropertyReply()
    {
        if (data)
            XFree(data);
    }
    PropertyReply(const PropertyReply &) = delete;
    PropertyReply &operator=(const PropertyReply &) = delete;

    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned char *data = nullptr;
};

} // namespace

std::unique_ptr<EwmhConnection> EwmhConnection::open()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    return std::unique_ptr<EwmhConnection>(new EwmhConnection(display));
}

EwmhConnection::EwmhConnection(Display *display) : m_display(display), m_root(DefaultRootWindow(display)) {}

EwmhConnection::~EwmhConnection()
{
    XCloseDisplay(m_display);
}

unsigned long EwmhConnection::atom(const char *name)
{
    return XInternAtom(m_display, name, False);
}

std::vector<unsigned long> EwmhConnection::cardinals(Window window, const char *property, unsigned long type)
{
    ErrorTrap trap(m_display);
    const PropertyReply reply(m_display, window, atom(property), type);
    std::vector<unsigned long> values;
    if (reply.data && reply.type == type && reply.format == 32) {
        const auto *items = reinterpret_cast<const unsigned long *>(reply.data);
        values.assign(items, items + reply.count);
    }
    return trap.failed() ? std::vector<unsigned long>() : values;
}

bool EwmhConnection::supports(const char *atomName)
{
    const auto supported = cardinals(m_root, "_NET_SUPPORTED", XA_ATOM);
    return std::find(supported.begin(), supported.end(), atom(atomName)) != supported.end();
}

std::optional<EwmhConnection::Window> EwmhConnection::activeWindow()
{
    const auto values = cardinals(m_root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (values.empty() || values.front() == None)
        return std::nullopt;
    return values.front();
}

std::vector<EwmhConnection::Window> EwmhConnection::clientsInStackingOrder()
{
    return cardinals(m_root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

std::optional<qint64> EwmhConnection::pid(Window window)
{
    const auto values = cardinals(window, "_NET_WM_PID", XA_CARDINAL);
    if (values.empty() || values.front() == 0)
        return std::nullopt;
    return static_cast<qint64>(values.front());
}

std::pair<QString, QString> EwmhConnection::wmClass(Window window)
{
    ErrorTrap trap(m_display);
    XClassHint hint{};
    if (!XGetClassHint(m_display, window, &hint))
        return {};
    std::pair<QString, QString> result{QString::fromLocal8Bit(hint.res_name), QString::fromLocal8Bit(hint.res_class)};
    XFree(hint.res_name);
    XFree(hint.res_class);
    return result;
}

QString EwmhConnection::textProperty(Window window, const char *atomName)
{
    ErrorTrap trap(m_display);
    const PropertyReply reply(m_display, window, atom(atomName), AnyPropertyType);
    QString text;
    if (reply.data && reply.format == 8) {
        const auto *bytes = reinterpret_cast<const char *>(reply.data);
        text = reply.type == atom("UTF8_STRING") ? QString::fromUtf8(bytes, qsizetype(reply.count))
                                                 : QString::fromLatin1(bytes, qsizetype(reply.count));
    }
    return trap.failed() ? QString() : text;
}

bool EwmhConnection::hasState(Window window, const char *stateAtom)
{
    const auto states = cardinals(window, "_NET_WM_STATE", XA_ATOM);
    return std::find(states.begin(), states.end(), atom(stateAtom)) != states.end();
}

QStringList EwmhConnection::atomNames(Window window, const char *property)
{
    QStringList names;
    for (const unsigned long item : cardinals(window, property, XA_ATOM)) {
        ErrorTrap trap(m_display);
        char *name = XGetAtomName(m_display, item);
        if (name) {
            names << QString::fromLatin1(name);
            XFree(name);
        }
    }
    return names;
}

std::optional<unsigned long> EwmhConnection::desktop(Window window)
{
    const auto values = cardinals(window, "_NET_WM_DESKTOP", XA_CARDINAL);
    return values.empty() ? std::nullopt : std::optional(values.front());
}

std::optional<unsigned long> EwmhConnection::currentDesktop()
{
    const auto values = cardinals(m_root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    return values.empty() ? std::nullopt : std::optional(values.front());
}

bool EwmhConnection::isIconified(Window window)
{
    const auto wmState = cardinals(window, "WM_STATE", atom("WM_STATE"));
    return (!wmState.empty() && wmState.front() == IconicState) || hasState(window, "_NET_WM_STATE_HIDDEN");
}

std::optional<QRect> EwmhConnection::frame(Window window)
{
    XWindowAttributes attributes{};
    int x = 0;
    int y = 0;
    {
        ErrorTrap trap(m_display);
        ::Window child = None;
        if (!XGetWindowAttributes(m_display, window, &attributes)
            || !XTranslateCoordinates(m_display, window, m_root, 0, 0, &x, &y, &child) || trap.failed())
            return std::nullopt;
    }
    auto extents = cardinals(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    extents.resize(4, 0); // left, right, top, bottom
    const int left = int(extents[0]) + attributes.border_width;
    const int right = int(extents[1]) + attributes.border_width;
    const int top = int(extents[2]) + attributes.border_width;
    const int bottom = int(extents[3]) + attributes.border_width;
    return QRect(x - left, y - top, attributes.width + left + right, attributes.height + top + bottom);
}

std::vector<EwmhConnection::Monitor> EwmhConnection::monitors()
{
    std::vector<Monitor> result;
    int count = 0;
    XRRMonitorInfo *infos = XRRGetMonitors(m_display, m_root, True, &count);
    for (int i = 0; i < count; ++i) {
        char *name = infos[i].name != None ? XGetAtomName(m_display, infos[i].name) : nullptr;
        const Monitor area{QString::fromUtf8(name ? name : ""), QRect(infos[i].x, infos[i].y, infos[i].width, infos[i].height)};
        if (name)
            XFree(name);
        if (infos[i].primary)
            result.insert(result.begin(), area);
        else
            result.push_back(area);
    }
    if (infos)
        XRRFreeMonitors(infos);
    if (result.empty()) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(m_display, m_root, &attributes);
        result.push_back({QString(), QRect(0, 0, attributes.width, attributes.height)});
    }
    return result;
}

QRect EwmhConnection::workArea()
{
    const auto areas = cardinals(m_root, "_NET_WORKAREA", XA_CARDINAL);
    const auto current = cardinals(m_root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    const size_t desktop = current.empty() ? 0 : current.front();
    if (areas.size() >= (desktop + 1) * 4) {
        const size_t at = desktop * 4;
        return QRect(int(areas[at]), int(areas[at + 1]), int(areas[at + 2]), int(areas[at + 3]));
    }
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, m_root, &attributes);
    return QRect(0, 0, attributes.width, attributes.height);
}

void EwmhConnection::sendToRoot(Window window, const char *messageType, const std::vector<long> &data)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(messageType);
    event.xclient.format = 32;
    for (size_t i = 0; i < data.size() && i < 5; ++i)
        event.xclient.data.l[i] = data[i];
    ErrorTrap trap(m_display);
    XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

bool EwmhConnection::waitUntil(Window window, const std::function<bool()> &done)
{
    {
        ErrorTrap trap(m_display);
        XSelectInput(m_display, window, StructureNotifyMask | PropertyChangeMask);
        if (trap.failed())
            return false;
    }
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    while (!done()) {
        // Events that came in while `done` read the server tell of changes it may have
        // missed: look again before waiting for more.
        if (XEventsQueued(m_display, QueuedAlready) > 0) {
            while (XEventsQueued(m_display, QueuedAlready) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
            }
            continue;
        }
        const auto remaining = deadline.remainingTime();
        pollfd descriptor{ConnectionNumber(m_display), POLLIN, 0};
        if (remaining <= 0 || poll(&descriptor, 1, int(remaining)) <= 0)
            return done();
        XEventsQueued(m_display, QueuedAfterReading);
    }
    return true;
}

void EwmhConnection::activate(Window window)
{
    constexpr long sourceIsPager = 2;
    sendToRoot(window, "_NET_ACTIVE_WINDOW", {sourceIsPager, CurrentTime, 0});
    XFlush(m_display);
}

void EwmhConnection::iconify(Window window)
{
    ErrorTrap trap(m_display);
    XIconifyWindow(m_display, window, DefaultScreen(m_display));
}

bool EwmhConnection::changeState(Window window, bool add, const char *first, const char *second)
{
    constexpr long sourceIsPager = 2;
    sendToRoot(window, "_NET_WM_STATE",
               {add ? 1L : 0L, long(atom(first)), second ? long(atom(second)) : 0L, sourceIsPager});
    return waitUntil(window, [&] {
        const bool firstDone = hasState(window, first) == add;
        return firstDone && (!second || hasState(window, second) == add);
    });
}

bool EwmhConnection::moveResize(Window window, const QRect &target)
{
    // North-west gravity puts the frame's outer corner at (x, y); flags: x, y, width and
    // height given; the request comes from a pager.
    constexpr long flags = NorthWestGravity | (0xF << 8) | (2 << 12);
    const auto extentsNow = [&] {
        auto extents = cardinals(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        extents.resize(4, 0); // left, right, top, bottom
        return extents;
    };
    // The decoration can change while the window manager works (a maximised window loses
    // its borders, a restored one gets them back): ask again with the new extents then.
    constexpr int attempts = 3;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const auto extents = extentsNow();
        const long width = std::max(1L, long(target.width()) - long(extents[0] + extents[1]));
        const long height = std::max(1L, long(target.height()) - long(extents[2] + extents[3]));
        sendToRoot(window, "_NET_MOVERESIZE_WINDOW", {flags, target.x(), target.y(), width, height});
        const bool placed = waitUntil(window, [&] { return frame(window) == target || extentsNow() != extents; });
        if (!placed || frame(window) == target)
            return frame(window) == target;
    }
    return false;
}

std::optional<bool> EwmhConnection::showingDesktop()
{
    const auto values = cardinals(m_root, "_NET_SHOWING_DESKTOP", XA_CARDINAL);
    if (values.empty())
        return std::nullopt;
    return values.front() != 0;
}

bool EwmhConnection::setShowingDesktop(bool showing)
{
    sendToRoot(m_root, "_NET_SHOWING_DESKTOP", {showing ? 1L : 0L});
    return waitUntil(m_root, [&] { return showingDesktop().value_or(false) == showing; });
}

bool EwmhConnection::setClosable(Window window, bool closable)
{
    // flags, functions, decorations, input mode, status; a function list that holds "all"
    // names the functions taken away instead.
    constexpr unsigned long hintsFunctions = 1, functionAll = 1, functionResize = 2, functionMove = 4,
                            functionMaximize = 16, functionClose = 32;
    const Atom hints = atom("_MOTIF_WM_HINTS");
    std::vector<unsigned long> values = cardinals(window, "_MOTIF_WM_HINTS", hints);
    values.resize(5, 0);
    if (!(values[0] & hintsFunctions)) {
        values[0] |= hintsFunctions;
        values[1] = functionResize | functionMove | functionMaximize | functionClose;
    }
    const bool inverted = values[1] & functionAll;
    if (closable != inverted)
        values[1] |= functionClose;
    else
        values[1] &= ~functionClose;
    std::vector<long> data(values.begin(), values.end());
    ErrorTrap trap(m_display);
    XChangeProperty(m_display, window, hints, hints, 32, PropModeReplace, reinterpret_cast<unsigned char *>(data.data()), 5);
    XFlush(m_display);
    return !trap.failed();
}

} // namespace tavrix::platform
