#pragma once

#include "Platform/Desktop/TrayHostWatcher.h"

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QDBusServiceWatcher>

#include <cstdint>

typedef struct xcb_connection_t xcb_connection_t;

namespace tavrix::platform {

// Looks for a StatusNotifierWatcher that has a host (what Qt's D-Bus tray needs) on the session
// bus, and for the owner of the XEmbed tray selection on the application's display. It never
// asks Qt itself: Qt settles on a kind of tray once per process, at its first question, so it
// must not be asked before a host is there.
class LinuxTrayHostWatcher final : public TrayHostWatcher, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit LinuxTrayHostWatcher(QDBusConnection sessionBus);

    bool isSettled() const override { return m_settled; }
    bool isPresent() const override { return m_notifierHost || m_xembedManager; }

private slots:
    void notifierHostRegistered();

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    void watchStatusNotifier();
    void askForNotifierHost();
    void setNotifierHost(bool present);
    void watchXEmbedManager();
    void settle();
    // A host arrived: said as `appeared` once the first look is done.
    void hostArrived();

    QDBusConnection m_sessionBus;
    QDBusServiceWatcher m_notifierWatcher;
    xcb_connection_t *m_display = nullptr;
    uint32_t m_traySelection = 0;
    uint32_t m_managerAtom = 0;
    bool m_notifierHost = false;
    bool m_xembedManager = false;
    bool m_settled = false;
};

} // namespace tavrix::platform
