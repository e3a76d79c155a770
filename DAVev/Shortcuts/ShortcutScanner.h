#pragma once

#include "DAVev/Shortcuts/ShortcutScan.h"

#include <functional>
#include <optional>

namespace tavrix::platform {
class AccessibleTree;
}

namespace tavrix {

// Reads the keyboard shortcuts of another application from its menu bar on the accessibility
// bus, grouped by top-level menu in menu order. Blocking: run it off the main thread. It never
// turns accessibility on; it only says that it is off.
class ShortcutScanner {
public:
    // Each call to the other application waits at most this long, the whole scan at most
    // `scanLimit` seconds.
    static constexpr int callTimeoutMs = 1000;
    static constexpr double scanLimit = 5;
    // Nested submenus read below a top-level menu.
    static constexpr int submenuLevels = 5;
    // Levels below a window searched for its menu bar.
    static constexpr int menuBarSearchDepth = 4;

    struct Bounds {
        std::function<double()> now; // seconds
        // True once the scan is no longer wanted: it stops before its next call.
        std::function<bool()> cancelled;
    };

    static ShortcutScan scan(platform::AccessibleTree &tree, qint64 pid, const QString &appName, const Bounds &bounds);

    // The label of a key binding as the toolkit words it: GTK's "mnemonic;path;accelerator",
    // Qt's portable text. Nothing for no binding, an unreadable one, or a Qt mnemonic.
    static std::optional<QString> keyLabel(const QString &binding, const QString &toolkit);
};

} // namespace tavrix
