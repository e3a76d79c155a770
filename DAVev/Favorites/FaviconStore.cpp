#include "DAVev/Favorites/FaviconStore.h"

#include "DAVev/Core/AppPaths.h"
#include "DAVev/Favorites/FaviconImage.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Net/HttpTransport.h"

#include <QFile>
#include <QHostAddress>

#include <functional>
#include <vector>

namespace tavrix {

// One fetch that later callers for the same host join.
struct FaviconStore::Fetch {
    bool done = false;
    std::optional<QImage> image;
    std::vector<std::coroutine_handle<>> waiters;
};

class FaviconStore::Joining {
public:
    explicit Joining(std::shared_ptr<Fetch> fetch) : m_fetch(std::move(fetch)) {}
    bool await_ready() const noexcept { return m_fetch->done; }
    void await_suspend(std::coroutine_handle<> handle) { m_fetch->waiters.push_back(handle); }
    std::optional<QImage> await_resume() const { return m_fetch->image; }

private:
    std::shared_ptr<Fetch> m_fetch;
};

// One of the fetches allowed at once; a released slot passes straight to the next waiting fetch.
class FaviconStore::Slot {
public:
    explicit Slot(FaviconStore &store) : m_store(store) {}
    bool await_ready() const noexcept
    {
        if (m_store.m_running >= maxFetches)
            return false;
        ++m_store.m_running;
        return true;
    }
    void await_suspend(std::coroutine_handle<> handle) { m_store.m_waitingForSlot.push_back(handle); }
    void await_resume() const noexcept {}

private:
    FaviconStore &m_store;
};

namespace {

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isDnsName(const QByteArray &ace)
{
    if (ace.isEmpty() || ace.size() > 253)
        return false;
    for (const char c : ace)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    for (const QByteArray &label : ace.split('.'))
        if (label.isEmpty())
            return false;
    return true;
}

std::optional<QImage> readIconFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return FaviconImage::decode(file.read(FaviconStore::maxBodyBytes));
}

// Decodes a site's answer and keeps our own PNG of it; only that PNG is ever written.
std::optional<QImage> keepIcon(const QByteArray &body, const QString &path)
{
    std::optional<QImage> image = FaviconImage::decode(body);
    if (image)
        if (const std::optional<QByteArray> png = FaviconImage::png(*image))
            platform::AtomicFile::write(path, *png, 0600);
    return image;
}

} // namespace

FaviconStore::FaviconStore(platform::HttpTransport &http, platform::Scheduler &scheduler, platform::SerialQueue::Mode queueMode)
    : m_http(http)
    , m_memory(memoryLimit)
    , m_disk(std::make_unique<platform::SerialQueue>(QStringLiteral("me.melnor.tavrix.favicons"), scheduler, queueMode))
{
}

FaviconStore::~FaviconStore() = default;

std::optional<QString> FaviconStore::acceptableHost(const QString &host)
{
    const QString lower = host.toLower();
    QString literal = lower;
    if (literal.startsWith(u'[') && literal.endsWith(u']'))
        literal = literal.mid(1, literal.size() - 2);
    if (QHostAddress address; address.setAddress(literal))
        return address.toString();
    const QByteArray ace = QUrl::toAce(lower);
    return isDnsName(ace) ? std::optional(QString::fromLatin1(ace)) : std::nullopt;
}

QCoro::Task<std::optional<QImage>> FaviconStore::icon(QString host)
{
    const QString key = host.toLower();
    if (key.isEmpty())
        co_return std::nullopt;
    if (const QImage *cached = m_memory.object(key))
        co_return *cached;
    if (m_misses.contains(key))
        co_return std::nullopt;
    if (const std::shared_ptr<Fetch> running = m_inFlight.value(key))
        co_return co_await Joining(running);
    co_return co_await fetch(key);
}

QCoro::Task<std::optional<QImage>> FaviconStore::fetch(QString key)
{
    const auto state = std::make_shared<Fetch>();
    m_inFlight.insert(key, state);
    Result result;
    // Declared outside any condition: values of a condition do not survive a suspension in g++ 12.
    const std::optional<QString> ace = acceptableHost(key);
    const QString file = ace ? AppPaths::faviconsDirectory() + u'/' + *ace + QStringLiteral(".png") : QString();
    if (ace) {
        // A named job: g++ 12 destroys a lambda made inside a co_await expression twice.
        std::function<std::optional<QImage>()> read = [file] { return readIconFile(file); };
        result.image = co_await m_disk->result<std::optional<QImage>>(std::move(read));
        result.outcome = result.image ? Outcome::image : Outcome::none;
    }
    if (ace && !result.image)
        result = co_await fromNetwork(*ace, file);
    m_inFlight.remove(key);
    if (result.outcome == Outcome::image)
        m_memory.insert(key, new QImage(*result.image));
    else if (result.outcome == Outcome::none)
        m_misses.insert(key);
    state->done = true;
    state->image = result.image;
    for (const std::coroutine_handle<> waiter : std::exchange(state->waiters, {}))
        waiter.resume();
    co_return result.image;
}

QCoro::Task<FaviconStore::Result> FaviconStore::fromNetwork(QString host, QString file)
{
    co_await Slot(*this);
    bool transient = false;
    Result found;
    for (const char *path : {"/apple-touch-icon.png", "/favicon.ico"}) {
        QUrl url;
        url.setScheme(QStringLiteral("https"));
        url.setHost(host);
        url.setPath(QString::fromLatin1(path));
        const Result tried = co_await fromPath(url, file);
        if (tried.outcome == Outcome::image) {
            found = tried;
            break;
        }
        transient = transient || tried.outcome == Outcome::transient;
    }
    release();
    if (found.outcome != Outcome::image && transient)
        found.outcome = Outcome::transient;
    co_return found;
}

QCoro::Task<FaviconStore::Result> FaviconStore::fromPath(QUrl url, QString file)
{
    for (int hop = 0; hop <= maxRedirects; ++hop) {
        platform::HttpRequest request;
        request.url = url;
        request.timeoutSeconds = requestTimeout;
        request.maxBodyBytes = maxBodyBytes;
        const platform::HttpResult answer = co_await m_http.send(request);
        if (std::holds_alternative<platform::HttpError>(answer))
            co_return Result{std::get<platform::HttpError>(answer).kind == platform::HttpError::Kind::tooLarge ? Outcome::none
                                                                                                               : Outcome::transient,
                             {}};
        const auto &response = std::get<platform::HttpResponse>(answer);
        if (isRedirect(response.status)) {
            const QUrl next = url.resolved(QUrl(QString::fromUtf8(response.header("Location"))));
            if (next.scheme() != QStringLiteral("https") || !acceptableHost(next.host()))
                co_return Result{};
            url = next;
            continue;
        }
        if (response.status != 200)
            co_return Result{response.status >= 500 ? Outcome::transient : Outcome::none, {}};
        std::function<std::optional<QImage>()> keep = [body = response.body, file] { return keepIcon(body, file); };
        const std::optional<QImage> image = co_await m_disk->result<std::optional<QImage>>(std::move(keep));
        co_return image ? Result{Outcome::image, image} : Result{};
    }
    co_return Result{};
}

void FaviconStore::release()
{
    if (m_waitingForSlot.empty()) {
        --m_running;
        return;
    }
    const std::coroutine_handle<> next = m_waitingForSlot.front();
    m_waitingForSlot.pop_front();
    next.resume();
}

} // namespace tavrix
