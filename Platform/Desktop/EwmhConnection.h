#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

typedef struct _XDisplay Display;

namespace tavrix::platform {

// Our own X connection for talking to the window manager through EWMH: reading the managed
// windows, their owners and geometry, and asking the window manager to move, restack,
// iconify or change the state of them. Every request that the window manager carries out
// later is followed by a bounded wait for its answer (an event), never by a sleep.
class EwmhConnection {
public:
    using Window = unsigned long;

    // Nothing when there is no X display to connect to (no DISPLAY, or a Wayland session).
    static std::unique_ptr<EwmhConnection> open();
    ~EwmhConnection();
    EwmhConnection(const EwmhConnection &) = delete;
    EwmhConnection &operator=(const EwmhConnection &) = delete;

    Window root() const { return m_root; }
    bool supports(const char *atomName);

    std::optional<Window> activeWindow();
    // The managed windows, bottom of the stack first.
    std::vector<Window> clientsInStackingOrder();
    std::optional<qint64> pid(Window window);
    // WM_CLASS: the instance name and the class name.
    std::pair<QString, QString> wmClass(Window window);
    QString textProperty(Window window, const char *atomName);
    bool hasState(Window window, const char *stateAtom);
    // The names of the atoms of an ATOM list property, such as _NET_WM_STATE.
    QStringList atomNames(Window window, const char *property);
    // _NET_WM_DESKTOP of a window and _NET_CURRENT_DESKTOP, when set.
    std::optional<unsigned long> desktop(Window window);
    std::optional<unsigned long> currentDesktop();
    bool isIconified(Window window);
    // The outer frame (window plus the decoration of _NET_FRAME_EXTENTS) in root coordinates.
    std::optional<QRect> frame(Window window);

    struct Monitor {
        QString name;
        QRect area;
    };
    // The monitors (RandR 1.5, so monitors made with `xrandr --setmonitor` count), the
    // primary one first; the whole root, unnamed, when RandR reports none.
    std::vector<Monitor> monitors();
    // _NET_WORKAREA of the current desktop, or the root when the window manager sets none.
    QRect workArea();

    void activate(Window window);
    void iconify(Window window);
    // Adds or removes one or two _NET_WM_STATE atoms and waits until the window shows it.
    bool changeState(Window window, bool add, const char *first, const char *second = nullptr);
    // Moves the outer frame to `target` and waits until the window manager has done it.
    bool moveResize(Window window, const QRect &target);

    // Adds or removes the close function in the window's _MOTIF_WM_HINTS, keeping the rest.
    bool setClosable(Window window, bool closable);

    std::optional<bool> showingDesktop();
    bool setShowingDesktop(bool showing);

private:
    explicit EwmhConnection(Display *display);

    unsigned long atom(const char *name);
    std::vector<unsigned long> cardinals(Window window, const char *property, unsigned long type);
    void sendToRoot(Window window, const char *messageType, const std::vector<long> &data);
    bool waitUntil(Window window, const std::function<bool()> &done);

    Display *m_display;
    Window m_root;
};

} // namespace tavrix::platform
