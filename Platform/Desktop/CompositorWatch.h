#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

typedef struct xcb_connection_t xcb_connection_t;

namespace tavrix::platform {

// Whether a compositing manager draws the application's screen, so that translucent pixels
// show as such. The desktop may start or stop one at any time; the owner of the screen's
// _NET_WM_CM_S<n> selection is followed through XFixes. Off X11 the platform composes itself
// and the answer is always yes. Main thread only.
class CompositorWatch : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // The watch of the application's display, begun at the first call.
    static CompositorWatch &shared();

    bool isPresent() const { return m_present; }
    // Where the answer comes from the desktop; tests say it themselves.
    void setPresent(bool present);

signals:
    void presentChanged(bool present);

private:
    CompositorWatch();
    void watch();
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    xcb_connection_t *m_display = nullptr;
    uint32_t m_selection = 0;
    uint8_t m_firstXFixesEvent = 0;
    bool m_present = true;
};

} // namespace tavrix::platform
