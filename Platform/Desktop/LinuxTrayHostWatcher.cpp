#include "Platform/Desktop/LinuxTrayHostWatcher.h"

#include "Platform/Desktop/XcbAtom.h"
#include "Platform/Desktop/XcbReply.h"
#include "Platform/Desktop/XcbScreen.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace tavrix::platform {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// A tray manager announces itself to clients listening for structure changes on the root.
void listenForManagers(xcb_connection_t *connection, xcb_window_t root)
{
    const auto attributes
        = adoptReply(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr));
    if (!attributes || (attributes->your_event_mask & XCB_EVENT_MASK_STRUCTURE_NOTIFY))
        return;
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

} // namespace

LinuxTrayHostWatcher::LinuxTrayHostWatcher(QDBusConnection sessionBus)
    : m_sessionBus(std::move(sessionBus))
    , m_notifierWatcher(watcherService, m_sessionBus,
                        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration)
{
    watchXEmbedManager();
    watchStatusNotifier();
}

void LinuxTrayHostWatcher::watchStatusNotifier()
{
    if (!m_sessionBus.isConnected()) {
        settle();
        return;
    }
    connect(&m_notifierWatcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { askForNotifierHost(); });
    connect(&m_notifierWatcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { setNotifierHost(false); });
    m_sessionBus.connect(watcherService, watcherPath, watcherService, QStringLiteral("StatusNotifierHostRegistered"),
                         this, SLOT(notifierHostRegistered()));
    askForNotifierHost();
}

// Qt's D-Bus tray shows an item only where the watcher says a host is registered.
void LinuxTrayHostWatcher::askForNotifierHost()
{
    QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    get.setAutoStartService(false);
    auto *call = new QDBusPendingCallWatcher(m_sessionBus.asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *answered) {
        answered->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *answered;
        setNotifierHost(!reply.isError() && reply.value().variant().toBool());
        settle();
    });
}

void LinuxTrayHostWatcher::notifierHostRegistered()
{
    setNotifierHost(true);
}

void LinuxTrayHostWatcher::setNotifierHost(bool present)
{
    const bool arrived = present && !m_notifierHost;
    m_notifierHost = present;
    if (arrived)
        hostArrived();
}

void LinuxTrayHostWatcher::watchXEmbedManager()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    const int number = defaultScreenNumber();
    const xcb_screen_t *screen = screenOf(x11->connection(), number);
    if (!screen)
        return;
    m_display = x11->connection();
    m_traySelection = internAtom(m_display, QByteArray("_NET_SYSTEM_TRAY_S" + QByteArray::number(number)).constData());
    m_managerAtom = internAtom(m_display, "MANAGER");
    listenForManagers(m_display, screen->root);
    const auto owner = adoptReply(
        xcb_get_selection_owner_reply(m_display, xcb_get_selection_owner(m_display, m_traySelection), nullptr));
    m_xembedManager = owner && owner->owner != XCB_WINDOW_NONE;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool LinuxTrayHostWatcher::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = static_cast<const xcb_client_message_event_t *>(message);
    // Every announcement is a new manager (a tray that restarted included).
    if (client->format == 32 && client->type == m_managerAtom && client->data.data32[1] == m_traySelection) {
        m_xembedManager = true;
        hostArrived();
    }
    return false;
}

void LinuxTrayHostWatcher::settle()
{
    if (m_settled)
        return;
    m_settled = true;
    emit settled();
}

void LinuxTrayHostWatcher::hostArrived()
{
    if (m_settled)
        emit appeared();
}

} // namespace tavrix::platform
