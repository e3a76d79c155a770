#pragma once

#include "Platform/Accessibility/BrowserPages.h"

#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace tavrix {

namespace platform {
class Scheduler;
}

// Reads the address and title of the page a supported browser shows, for the capture panel.
// Browsers are matched by their application identifier (desktop id or WM_CLASS class),
// exactly and case-sensitively. The whole read has 8 s; its completion runs once, on the main
// thread, at once for an unsupported browser. Failures are logged under "bookmark" as
// "read <browser>…"; a browser showing no page writes nothing.
class BrowserURLReader {
public:
    static constexpr double readTimeout = 8;

    struct Page {
        QString url;
        QString title;
        bool operator==(const Page &) const = default;
    };
    // accessibilityOff: the browser was not on the bus while the desktop had accessibility off.
    enum class Unavailable { noPage, accessibilityOff };
    using Result = std::variant<Page, Unavailable>;

    BrowserURLReader(platform::BrowserPages &pages, platform::Scheduler &scheduler) : m_pages(pages), m_scheduler(scheduler) {}

    // The product name of a supported browser ("Firefox", "Google Chrome Beta" …).
    static std::optional<QString> productName(const QString &identifier);
    static bool isSupported(const std::optional<QString> &identifier);

    void read(const std::optional<QString> &identifier, qint64 pid, std::function<void(Result)> completion);

private:
    platform::BrowserPages &m_pages;
    platform::Scheduler &m_scheduler;
};

} // namespace tavrix
