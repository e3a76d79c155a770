#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavrix::platform {

// One object of another application on the accessibility bus: its bus name and object path.
struct AccessibleNode {
    QString service;
    QString path;
    bool operator==(const AccessibleNode &) const = default;
};

// Whether the desktop asked applications to publish their interfaces.
struct AccessibilityStatus {
    bool isEnabled = false;
    bool screenReaderEnabled = false;
    bool operator==(const AccessibilityStatus &) const = default;
};

// The roles a menu walk or a page read tells apart, as at-spi2-core numbers them.
enum class AccessibleRole : std::uint32_t {
    frame = 23,
    menu = 33,
    menuBar = 34,
    menuItem = 35,
    popupMenu = 41,
    documentWeb = 95,
};

// The states a page read asks for, as at-spi2-core numbers them.
enum class AccessibleState : std::uint32_t {
    showing = 25,
};

// The desktop's accessibility tree as other applications publish it. Every call blocks for at
// most `timeoutMs` and answers nothing when the object fails or does not answer in time; an
// absent answer is never an error. The bus's tree takes calls from several workers at once (the
// cheat sheet's and the page reader's); `lastFailure` is then the last of either.
class AccessibleTree {
public:
    virtual ~AccessibleTree() = default;

    // Nothing when the session has no accessibility bus.
    virtual std::optional<AccessibilityStatus> status(int timeoutMs) = 0;
    // Asks the desktop to turn accessibility on; false when it could not be asked.
    virtual bool setEnabled(bool enabled, int timeoutMs) = 0;

    // The applications on the bus, in the registry's order.
    virtual std::optional<QList<AccessibleNode>> applications(int timeoutMs) = 0;
    virtual std::optional<qint64> processId(const AccessibleNode &application, int timeoutMs) = 0;
    // "Qt", "GTK", …
    virtual std::optional<QString> toolkit(const AccessibleNode &application, int timeoutMs) = 0;

    virtual std::optional<QList<AccessibleNode>> children(const AccessibleNode &node, int timeoutMs) = 0;
    virtual std::optional<std::uint32_t> role(const AccessibleNode &node, int timeoutMs) = 0;
    virtual std::optional<QString> name(const AccessibleNode &node, int timeoutMs) = 0;
    // The key binding of the node's first action, as the toolkit words it.
    virtual std::optional<QString> keyBinding(const AccessibleNode &node, int timeoutMs) = 0;

    // The descendants of `node` with `role` and `state`, in the tree's canonical order.
    virtual std::optional<QList<AccessibleNode>> matches(const AccessibleNode &node, AccessibleRole role, AccessibleState state,
                                                         int timeoutMs) = 0;
    // The attributes of a document ("DocURL", "URI", "MimeType" …).
    virtual std::optional<QMap<QString, QString>> documentAttributes(const AccessibleNode &node, int timeoutMs) = 0;
    // The D-Bus error name of the last call that answered nothing ("org.freedesktop.DBus.Error.NoReply" …).
    virtual QString lastFailure() const = 0;
};

} // namespace tavrix::platform
