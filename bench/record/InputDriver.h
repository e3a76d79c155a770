#pragma once

#include <QRect>

#include <atomic>
#include <thread>

typedef struct _XDisplay Display;

namespace tavrix::bench {

// A user at the recorded screen, through XTest on a connection of its own: once a second a click
// inside `area` (left and right in turn) and a chord (Control+Shift+Tab, F5, Control+S in turn).
// Both session takes get the same input, so only the effects differ between them.
class InputDriver {
public:
    explicit InputDriver(const QRect &area);
    ~InputDriver(); // stops after the second under way
    InputDriver(const InputDriver &) = delete;
    InputDriver &operator=(const InputDriver &) = delete;

private:
    void drive();

    QRect m_area;
    Display *m_display;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace tavrix::bench
