#include "Platform/Desktop/FloatingWindow.h"

#include "Platform/Desktop/XcbAtom.h"

#include <QApplication>
#include <QBackingStore>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QStyleHints>
#include <QThread>
#include <QWindow>

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace tavrix::platform {

namespace {

xcb_connection_t *x11Connection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The atoms a show uses, in the order FloatingWindow::showAtoms interns them.
enum ShowAtom {
    netWmState,
    netWmStateSticky,
    netWmStateSkipTaskbar,
    netWmStateSkipPager,
    netWmDesktop,
    netActiveWindow,
    wmState,
    comptonShadow
};

// On an unmapped window the client sets these properties itself; the window manager reads
// them when the window is mapped. Qt keeps atoms it does not manage when it adds its own.
void setWorkspaceHints(xcb_connection_t *connection, xcb_window_t window, const std::vector<xcb_atom_t> &atom)
{
    std::vector<xcb_atom_t> atoms;
    const auto cookie = xcb_get_property(connection, 0, window, atom[netWmState], XCB_ATOM_ATOM, 0, 64);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        const auto *existing = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        atoms.assign(existing, existing + xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t)));
        free(reply);
    }
    for (const ShowAtom wanted : {netWmStateSticky, netWmStateSkipTaskbar, netWmStateSkipPager}) {
        if (std::find(atoms.begin(), atoms.end(), atom[wanted]) == atoms.end())
            atoms.push_back(atom[wanted]);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom[netWmState], XCB_ATOM_ATOM, 32, uint32_t(atoms.size()), atoms.data());
    const uint32_t everyDesktop = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom[netWmDesktop], XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    xcb_flush(connection);
}

// A hidden window may be mapped again only once the window manager has withdrawn it (its
// WM_STATE gone or Withdrawn); mapped sooner, the manager's late unmanaging can leave it
// unmapped for good. Only a window shown right after a hide waits here, and never long.
void waitUntilWithdrawn(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t wmStateAtom)
{
    constexpr uint32_t withdrawnState = 0;
    const QDeadlineTimer deadline(500);
    for (;;) {
        const auto cookie = xcb_get_property(connection, 0, window, wmStateAtom, wmStateAtom, 0, 1);
        xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
        const bool withdrawn = !reply || xcb_get_property_value_length(reply) < int(sizeof(uint32_t))
            || *static_cast<const uint32_t *>(xcb_get_property_value(reply)) == withdrawnState;
        free(reply);
        if (withdrawn || deadline.hasExpired())
            return;
        QThread::msleep(5);
    }
}

xcb_window_t rootOf(xcb_connection_t *connection)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

void sendToRoot(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t type, std::array<uint32_t, 5> data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    xcb_send_event(connection, 0, rootOf(connection), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
}

// The same hints as requests for a mapped window. The window manager erases the properties
// when it forgets a hidden window; shown again at once, the window may be mapped before it
// did, and then only these requests, which it reads after the mapping, set them again.
void requestWorkspaceState(xcb_connection_t *connection, xcb_window_t window, const std::vector<xcb_atom_t> &atom)
{
    constexpr uint32_t add = 1;
    constexpr uint32_t fromPager = 2;
    sendToRoot(connection, window, atom[netWmState], {add, atom[netWmStateSticky], atom[netWmStateSkipTaskbar], fromPager, 0});
    sendToRoot(connection, window, atom[netWmState], {add, atom[netWmStateSkipPager], 0, fromPager, 0});
    sendToRoot(connection, window, atom[netWmDesktop], {0xFFFFFFFF, fromPager, 0, 0, 0});
    xcb_flush(connection);
}

// A server time later than every input so far: the time of a property change of our own,
// seen on a connection of our own (Qt's reader thread takes the events of its connection).
xcb_timestamp_t freshServerTime(xcb_window_t window)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    if (!xcb_connection_has_error(connection)) {
        const xcb_atom_t marker = internAtom(connection, "_TAVRIX_TIMESTAMP");
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, marker, XCB_ATOM_INTEGER, 32, 0, nullptr);
        xcb_flush(connection);
        // An error (the window is gone, or on another display) ends the wait without a time.
        while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            const bool ours = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify->atom == marker;
            const bool failed = event->response_type == 0;
            if (ours)
                time = notify->time;
            free(event);
            if (ours || failed)
                break;
        }
    }
    xcb_disconnect(connection);
    return time;
}

// Qt asks for activation with the time of the last input it saw. A window shown again after
// input to other clients carries an old time then, and openbox's focus-stealing prevention
// keeps the keyboard from it; a request sent after the map request, with a fresh time, is
// granted.
void requestActivation(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t activeWindowAtom, xcb_timestamp_t time)
{
    constexpr uint32_t fromApplication = 1;
    if (time == XCB_CURRENT_TIME)
        return;
    sendToRoot(connection, window, activeWindowAtom, {fromApplication, time, XCB_WINDOW_NONE, 0, 0});
    xcb_flush(connection);
}

Qt::WindowFlags flagsFor(const FloatingWindow::Behaviour &behaviour)
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    if (behaviour.level == FloatingWindow::Level::floating)
        flags |= Qt::WindowStaysOnTopHint;
    if (!behaviour.acceptsFocus)
        flags |= Qt::WindowDoesNotAcceptFocus;
    if (behaviour.ignoresMouse)
        flags |= Qt::WindowTransparentForInput;
    return flags;
}

} // namespace

FloatingWindow::FloatingWindow(Behaviour behaviour) : QWidget(nullptr, flagsFor(behaviour)), m_behaviour(behaviour)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, !behaviour.acceptsFocus);
}

void FloatingWindow::paintEvent(QPaintEvent *event)
{
    if (!m_outline.paintGround(event->region()))
        QWidget::paintEvent(event);
}

void FloatingWindow::showEvent(QShowEvent *event)
{
    // Sent before the window is mapped, so the hints are in place when the manager looks. The
    // show's round trips are made here too: once the window is mapped, the manager holds the
    // server while it takes the window in, and each of them would wait for it.
    if (xcb_connection_t *connection = x11Connection()) {
        const auto window = xcb_window_t(winId());
        const std::vector<xcb_atom_t> &atom = showAtoms(connection);
        waitUntilWithdrawn(connection, window, atom[wmState]);
        setWorkspaceHints(connection, window, atom);
        if (m_behaviour.drawsOwnShadow) {
            const uint32_t none = 0;
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom[comptonShadow], XCB_ATOM_CARDINAL, 32, 1, &none);
        }
        if (m_behaviour.acceptsFocus)
            m_activationTime = freshServerTime(window);
    }
    QWidget::showEvent(event);
}

void FloatingWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_shadowReset.stop();
    // The next show paints the whole window anew: its pixels (megabytes for a panel) go back to
    // the system meanwhile. One pixel stays: the X11 store has no empty size.
    if (QBackingStore *store = backingStore(); store && !event->spontaneous())
        store->resize(QSize(1, 1));
}

void FloatingWindow::setVisible(bool visible)
{
    const bool appearing = visible && !isVisible();
    if (appearing)
        chooseSurface();
    QWidget::setVisible(visible);
    if (visible)
        tellWindowManager(appearing);
    // Once the window manager has all it needs: it takes the window in meanwhile.
    if (appearing)
        readyPixels();
}

void FloatingWindow::readyPixels()
{
    QBackingStore *store = backingStore();
    if (!store || store->size() == size())
        return;
    store->resize(size());
    // A page first written costs a fault each (tens of µs apiece in a virtual machine): met one
    // by one in the expose's paint, megabytes of them held the first picture back for tens of ms.
    QPaintDevice *device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return;
    const auto *image = static_cast<const QImage *>(device);
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(image->constBits()) & ~(page - 1);
    const auto end = reinterpret_cast<uintptr_t>(image->constBits()) + uintptr_t(image->sizeInBytes());
    // Older kernels refuse the advice; the paint then faults the pages in as before.
    madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
}

void FloatingWindow::tellWindowManager(bool appearing)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    writeAspectHint();
    const auto window = xcb_window_t(winId());
    const std::vector<xcb_atom_t> &atom = showAtoms(connection);
    requestWorkspaceState(connection, window, atom);
    if (appearing && !m_outline.isActive())
        m_shadowReset.start(window);
    if (!m_behaviour.acceptsFocus)
        return;
    // A window that was visible already had no show event to take the time in.
    const xcb_timestamp_t time = std::exchange(m_activationTime, XCB_CURRENT_TIME);
    requestActivation(connection, window, atom[netActiveWindow], time != XCB_CURRENT_TIME ? time : freshServerTime(window));
    // Qt lets 0.4 s pass after a focus-out before it takes the activation back. Shown again
    // sooner, the window is still Qt's focus window, Qt ignores the focus-in to come, and the
    // widgets would stay inactive.
    if (QGuiApplication::focusWindow() == windowHandle() && !isActiveWindow())
        QApplication::setActiveWindow(this);
}

// A window drawn opaque through its outline needs no alpha: its pixels are not cleared before
// each paint, and the X server does not composite it into its parent on every frame. The
// surface's format is fixed when the native window is made, so it is made anew while hidden.
void FloatingWindow::chooseSurface()
{
    m_outline.decide();
    const bool translucent = !m_outline.isCut();
    if (translucent == testAttribute(Qt::WA_TranslucentBackground))
        return;
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    // Painted by hand where the outline or the content leaves pixels out, not by Qt.
    setAttribute(Qt::WA_NoSystemBackground);
    if (testAttribute(Qt::WA_WState_Created)) {
        m_watchingWindow = false;
        destroy();
    }
}

const std::vector<uint32_t> &FloatingWindow::showAtoms(xcb_connection_t *connection)
{
    if (m_showAtoms.empty())
        m_showAtoms = internAtoms(connection, {"_NET_WM_STATE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                                               "_NET_WM_DESKTOP", "_NET_ACTIVE_WINDOW", "WM_STATE", "_COMPTON_SHADOW"});
    return m_showAtoms;
}

void FloatingWindow::keepAspect(QSize ratio)
{
    m_aspect = ratio;
    writeAspectHint();
}

void FloatingWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    writeAspectHint();
}

void FloatingWindow::writeAspectHint()
{
    xcb_connection_t *connection = x11Connection();
    if (m_aspect.isEmpty() || !connection || !testAttribute(Qt::WA_WState_Created))
        return;
    const auto window = xcb_window_t(winId());
    xcb_size_hints_t hints{};
    if (!xcb_icccm_get_wm_normal_hints_reply(connection, xcb_icccm_get_wm_normal_hints(connection, window), &hints, nullptr))
        hints = {};
    xcb_icccm_size_hints_set_aspect(&hints, m_aspect.width(), m_aspect.height(), m_aspect.width(), m_aspect.height());
    xcb_icccm_set_wm_normal_hints(connection, window, &hints);
    xcb_flush(connection);
}

// The window manager's move starts only once the pointer has travelled with the button down: a
// move asked for at the press of a short click reaches the manager after the release, and it
// would then carry the window with the pointer until the next click.
void FloatingWindow::mousePressEvent(QMouseEvent *event)
{
    if (m_behaviour.movableByBackground && event->button() == Qt::LeftButton && windowHandle()) {
        watchWindow();
        m_pressedAt = event->globalPosition();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void FloatingWindow::watchWindow()
{
    if (m_watchingWindow || !windowHandle())
        return;
    windowHandle()->installEventFilter(this);
    m_watchingWindow = true;
}

// The press comes here only when nothing inside took it; the moves and the release go to
// whichever child did get the press, so they are read from the window as a whole.
bool FloatingWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_pressedAt || watched != windowHandle())
        return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        m_pressedAt.reset();
        return false;
    }
    if (event->type() != QEvent::MouseMove)
        return false;
    const auto *move = static_cast<const QMouseEvent *>(event);
    if (!(move->buttons() & Qt::LeftButton)) {
        m_pressedAt.reset();
        return false;
    }
    if ((move->globalPosition() - *m_pressedAt).manhattanLength() >= QGuiApplication::styleHints()->startDragDistance()) {
        m_pressedAt.reset();
        windowHandle()->startSystemMove();
    }
    return false;
}

} // namespace tavrix::platform
