#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace tavrix::platform {

// What a browser publishes of the page in its topmost window, asked by the browser's process.
struct BrowserPageAnswer {
    enum class Kind {
        page,            // `address` and `title` hold the shown tab's page
        noPage,          // no window, or no page shown
        busUnavailable,  // the session has no accessibility bus; `detail` says why
        notOnBus,        // the browser is not on the bus; `accessibilityOff` when the desktop has it off
        failed,          // a call failed; `detail` is the D-Bus error name
    };
    Kind kind = Kind::noPage;
    QString address;
    QString title;
    QString detail;
    bool accessibilityOff = false;
};

// Reads the front page of a browser. `done` runs once, on the main thread; it may never run
// when the bus does not answer, so callers bound the wait themselves.
class BrowserPages {
public:
    virtual ~BrowserPages() = default;
    virtual void read(qint64 pid, std::function<void(BrowserPageAnswer)> done) = 0;
};

} // namespace tavrix::platform
