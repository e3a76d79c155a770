#pragma once

#include <QObject>

namespace tavrix::platform {

// Whether the desktop has a tray host for status items: a StatusNotifierWatcher with a host on
// the session bus, or an XEmbed tray manager on the display. Panels and autostart entries
// start in any order, so a host may come (and come back) at any time.
class TrayHostWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False until the first look at the desktop has its answer.
    virtual bool isSettled() const = 0;
    // Whether a host was there at the last look.
    virtual bool isPresent() const = 0;

signals:
    // The first look has its answer; isPresent() tells what it found.
    void settled();
    // A host came after the first look, or came back after it went away.
    void appeared();
};

} // namespace tavrix::platform
