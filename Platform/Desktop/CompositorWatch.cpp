#include "Platform/Desktop/CompositorWatch.h"

#include "Platform/Desktop/XcbAtom.h"
#include "Platform/Desktop/XcbReply.h"
#include "Platform/Desktop/XcbScreen.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace tavrix::platform {

CompositorWatch &CompositorWatch::shared()
{
    static CompositorWatch *watch = new CompositorWatch;
    return *watch;
}

CompositorWatch::CompositorWatch()
{
    watch();
}

void CompositorWatch::setPresent(bool present)
{
    if (present == m_present)
        return;
    m_present = present;
    emit presentChanged(present);
}

void CompositorWatch::watch()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    const xcb_screen_t *screen = screenOf(connection, defaultScreenNumber());
    if (!xfixes || !xfixes->present || !screen)
        return;
    // XFixes answers its later requests only once a client has said which version it speaks.
    free(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr));
    m_display = connection;
    m_firstXFixesEvent = xfixes->first_event;
    m_selection = internAtom(connection, QByteArray("_NET_WM_CM_S" + QByteArray::number(defaultScreenNumber())).constData());
    const uint32_t events = XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                            | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE;
    xcb_xfixes_select_selection_input(connection, screen->root, m_selection, events);
    const auto owner = adoptReply(xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, m_selection), nullptr));
    m_present = owner && owner->owner != XCB_WINDOW_NONE;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool CompositorWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != m_firstXFixesEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    const auto *notify = static_cast<const xcb_xfixes_selection_notify_event_t *>(message);
    if (notify->selection == m_selection)
        setPresent(notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_WINDOW_NONE);
    // Qt's clipboard watches selections too.
    return false;
}

} // namespace tavrix::platform
