#include "DAVev/Favorites/BrowserURLReader.h"

#include "DAVev/Core/Log.h"
#include "Platform/Runtime/Scheduler.h"

#include <memory>

namespace tavrix {

namespace {

struct SupportedBrowser {
    const char *identifier;
    const char *product;
};

constexpr SupportedBrowser supportedBrowsers[] = {
    {"firefox", "Firefox"},
    {"org.mozilla.firefox", "Firefox"},
    {"firefox-esr", "Firefox"},
    {"chromium", "Chromium"},
    {"Chromium", "Chromium"},
    {"google-chrome", "Google Chrome"},
    {"Google-chrome", "Google Chrome"},
    {"google-chrome-beta", "Google Chrome Beta"},
    {"Google-chrome-beta", "Google Chrome Beta"},
    {"google-chrome-unstable", "Google Chrome Unstable"},
    {"Google-chrome-unstable", "Google Chrome Unstable"},
    {"microsoft-edge", "Microsoft Edge"},
    {"Microsoft-edge", "Microsoft Edge"},
    {"microsoft-edge-beta", "Microsoft Edge Beta"},
    {"Microsoft-edge-beta", "Microsoft Edge Beta"},
    {"microsoft-edge-dev", "Microsoft Edge Dev"},
    {"Microsoft-edge-dev", "Microsoft Edge Dev"},
};

// The one completion of a read, whichever of the answer and the time-out comes first.
struct PendingRead {
    QString label;
    std::function<void(BrowserURLReader::Result)> completion;
    platform::TimerHandle timeout;
    bool finished = false;

    void finish(BrowserURLReader::Result result)
    {
        if (finished)
            return;
        finished = true;
        timeout.cancel();
        completion(std::move(result));
    }
};

BrowserURLReader::Result resultOf(const platform::BrowserPageAnswer &answer, const QString &label)
{
    const QString category = QStringLiteral("bookmark");
    switch (answer.kind) {
    case platform::BrowserPageAnswer::Kind::page: {
        const QString url = answer.address.trimmed();
        if (url.isEmpty())
            return BrowserURLReader::Unavailable::noPage;
        return BrowserURLReader::Page{url, answer.title};
    }
    case platform::BrowserPageAnswer::Kind::busUnavailable:
        Log::error(category, label + QStringLiteral(": accessibility bus unavailable: ") + answer.detail);
        break;
    case platform::BrowserPageAnswer::Kind::notOnBus:
        Log::error(category, label + QStringLiteral(": not on the accessibility bus (desktop accessibility off?)"));
        if (answer.accessibilityOff)
            return BrowserURLReader::Unavailable::accessibilityOff;
        break;
    case platform::BrowserPageAnswer::Kind::failed:
        Log::error(category, label + QStringLiteral(" failed: ") + answer.detail);
        break;
    case platform::BrowserPageAnswer::Kind::noPage:
        break;
    }
    return BrowserURLReader::Unavailable::noPage;
}

} // namespace

std::optional<QString> BrowserURLReader::productName(const QString &identifier)
{
    for (const SupportedBrowser &browser : supportedBrowsers)
        if (identifier == QLatin1String(browser.identifier))
            return QString::fromLatin1(browser.product);
    return std::nullopt;
}

bool BrowserURLReader::isSupported(const std::optional<QString> &identifier)
{
    return identifier && productName(*identifier);
}

void BrowserURLReader::read(const std::optional<QString> &identifier, qint64 pid, std::function<void(Result)> completion)
{
    const std::optional<QString> product = identifier ? productName(*identifier) : std::nullopt;
    if (!product) {
        completion(Unavailable::noPage);
        return;
    }
    const auto pending = std::make_shared<PendingRead>(PendingRead{QStringLiteral("read ") + *product, std::move(completion), {}, false});
    pending->timeout = m_scheduler.after(readTimeout, [pending] {
        Log::error(QStringLiteral("bookmark"),
                   pending->label + QStringLiteral(": timed out after 8s \u2014 no answer on the accessibility bus"));
        pending->finish(Unavailable::noPage);
    });
    m_pages.read(pid, [pending](platform::BrowserPageAnswer answer) {
        if (!pending->finished)
            pending->finish(resultOf(answer, pending->label));
    });
}

} // namespace tavrix
