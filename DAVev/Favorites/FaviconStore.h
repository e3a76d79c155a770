#pragma once

#include "Platform/Runtime/SerialQueue.h"

#include <QCache>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QUrl>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>

namespace tavrix {

namespace platform {
class HttpTransport;
}

// Site icons for the favourites: from memory (256 hosts), from one PNG per host in the
// favicons folder, or from the site over HTTPS ("/apple-touch-icon.png", then
// "/favicon.ico"). A host with no icon is not asked again in this run; one that failed on the
// network or with a server error is. Callers asking for the same host share one fetch; at most
// eight fetches run at once. Hosts other than DNS names of [a-z0-9.-] (253 characters at most
// after IDNA) or IP literals are never asked. Redirects are followed three times at most, each
// only to https and an acceptable host. Disk work and decoding run on a queue. Main thread only.
class FaviconStore {
public:
    static constexpr int memoryLimit = 256;
    static constexpr int maxFetches = 8;
    static constexpr int maxRedirects = 3;
    static constexpr double requestTimeout = 8;
    static constexpr qint64 maxBodyBytes = 1024 * 1024;

    FaviconStore(platform::HttpTransport &http, platform::Scheduler &scheduler,
                 platform::SerialQueue::Mode queueMode = platform::SerialQueue::Mode::threaded);
    ~FaviconStore();

    QCoro::Task<std::optional<QImage>> icon(QString host);

    // The host in its ASCII form when it may be asked; nothing otherwise.
    static std::optional<QString> acceptableHost(const QString &host);

private:
    enum class Outcome { image, none, transient };
    struct Result {
        Outcome outcome = Outcome::none;
        std::optional<QImage> image;
    };
    struct Fetch;
    class Joining;
    class Slot;

    QCoro::Task<std::optional<QImage>> fetch(QString key);
    QCoro::Task<Result> fromNetwork(QString host, QString file);
    QCoro::Task<Result> fromPath(QUrl url, QString file);
    void release();

    platform::HttpTransport &m_http;
    QCache<QString, QImage> m_memory;
    QSet<QString> m_misses;
    QHash<QString, std::shared_ptr<Fetch>> m_inFlight;
    int m_running = 0;
    std::deque<std::coroutine_handle<>> m_waitingForSlot;
    // Last: destroyed first, so that queued disk work ends while the rest exists.
    std::unique_ptr<platform::SerialQueue> m_disk;
};

} // namespace tavrix
