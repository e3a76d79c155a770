#include "Platform/Application/X11ActiveApplicationWatcher.h"

#include "Platform/Desktop/XcbAtom.h"
#include "Platform/Permissions/LinuxSystemPermissions.h"

#include <QFileInfo>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>

namespace tavrix::platform {

namespace {

QString desktopIdFromFile(const QString &file)
{
    QString name = QFileInfo(file).fileName();
    if (name.endsWith(QLatin1String(".desktop")))
        name.chop(8);
    return name;
}

} // namespace

X11ActiveApplicationWatcher::X11ActiveApplicationWatcher(QObject *parent) : ActiveApplicationWatcher(parent)
{
    if (LinuxSystemPermissions::isWaylandSession() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    m_connection = connection;
    m_root = screens.data->root;
    m_activeAtom = atom("_NET_ACTIVE_WINDOW");
}

X11ActiveApplicationWatcher::~X11ActiveApplicationWatcher()
{
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
}

unsigned int X11ActiveApplicationWatcher::atom(const char *name)
{
    return internAtom(m_connection, name);
}

QByteArray X11ActiveApplicationWatcher::property(unsigned int window, unsigned int name, unsigned int type)
{
    // Errors (a window that vanished) come back in the reply; no global error handler is touched.
    xcb_get_property_reply_t *reply
        = xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 4096), nullptr);
    QByteArray value;
    if (reply && reply->type != XCB_ATOM_NONE)
        value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

std::optional<ActiveApplication> X11ActiveApplicationWatcher::applicationOf(unsigned int window)
{
    ActiveApplication application;
    const QByteArray pid = property(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (pid.size() >= 4)
        application.pid = *reinterpret_cast<const quint32 *>(pid.constData());
    const QList<QByteArray> wmClass = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    if (wmClass.size() >= 2)
        application.wmClass = QString::fromLocal8Bit(wmClass[1]);
    const unsigned int utf8 = atom("UTF8_STRING");
    application.desktopId = QString::fromUtf8(property(window, atom("_GTK_APPLICATION_ID"), utf8));
    if (application.desktopId.isEmpty())
        application.desktopId = desktopIdFromFile(QString::fromUtf8(property(window, atom("_KDE_NET_WM_DESKTOP_FILE"), utf8)));
    if (application.pid == 0 && application.identifier().isEmpty())
        return std::nullopt;
    return application;
}

std::optional<ActiveApplication> X11ActiveApplicationWatcher::frontmost()
{
    if (!m_connection)
        return std::nullopt;
    const QByteArray active = property(m_root, m_activeAtom, XCB_ATOM_WINDOW);
    if (active.size() < 4)
        return std::nullopt;
    const quint32 window = *reinterpret_cast<const quint32 *>(active.constData());
    return window == XCB_WINDOW_NONE ? std::nullopt : applicationOf(window);
}

void X11ActiveApplicationWatcher::startWatching()
{
    if (!m_connection || m_notifier)
        return;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11ActiveApplicationWatcher::processPendingEvents);
}

void X11ActiveApplicationWatcher::processPendingEvents()
{
    if (!m_connection)
        return;
    // A round trip makes sure every event sent before now has arrived.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    bool activeChanged = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            activeChanged = activeChanged || (change->window == m_root && change->atom == m_activeAtom);
        }
        std::free(event);
    }
    if (!activeChanged)
        return;
    if (const auto application = frontmost())
        emit activated(*application);
}

} // namespace tavrix::platform
