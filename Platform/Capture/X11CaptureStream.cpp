#include "Platform/Capture/X11CaptureStream.h"

#include "Platform/Audio/SoundServer.h"
#include "Platform/Capture/X11FrameSource.h"
#include "Platform/Runtime/SerialQueue.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tavrix::platform {

namespace {

timespec timespecOf(int64_t nanoseconds)
{
    return {time_t(nanoseconds / 1'000'000'000), long(nanoseconds % 1'000'000'000)};
}

} // namespace

// The stream's state, shared with its capture thread, which keeps it alive until it ends.
struct X11CaptureStream::Core : std::enable_shared_from_this<Core> {
    struct Output {
        SerialQueue *queue = nullptr;
        SampleHandler handler;
        std::shared_ptr<std::atomic<bool>> live;
    };

    CaptureFilter filter;
    CaptureConfiguration configuration;
    CaptureStreamFactory::StopHandler onStopped;
    Notice notice;
    Transport transport = Transport::sharedMemory;
    const CaptureStream *owner = nullptr;

    std::mutex mutex;
    std::map<CaptureOutputType, Output> outputs;
    bool running = false;
    bool stopRequested = false;
    // Set when the capture thread ends: nothing more is handed to the queues.
    bool ended = false;
    std::optional<MediaError> failure;
    std::vector<Completion> stopCompletions;
    int wakeFd = -1;
    std::atomic<long> skipped{0};
    std::atomic<long> roundTrips{0};

    void deliver(CaptureOutputType type, SampleBufferRef buffer)
    {
        std::lock_guard lock(mutex);
        const auto found = outputs.find(type);
        if (ended || found == outputs.end() || !owner)
            return;
        found->second.queue->async([live = found->second.live, handler = found->second.handler, stream = owner, buffer, type] {
            if (*live)
                handler(*stream, buffer, type);
        });
    }

    void wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
    }

    void fail(const MediaError &error)
    {
        std::lock_guard lock(mutex);
        if (!failure)
            failure = error;
        wake();
    }

    bool wants(CaptureOutputType type)
    {
        std::lock_guard lock(mutex);
        return outputs.count(type) > 0;
    }

    std::unique_ptr<SoundInput> audioSource(SoundServer &sound, SoundInput::Source source, CaptureOutputType type)
    {
        std::weak_ptr<Core> weak = weak_from_this();
        return sound.makeInput(
            source,
            [weak, type](SampleBufferRef buffer) {
                if (auto core = weak.lock())
                    core->deliver(type, std::move(buffer));
            },
            [weak](const MediaError &error) {
                if (auto core = weak.lock())
                    core->fail(error);
            });
    }

    void run(const Completion &started);
    void pace(X11FrameSource *frames);
    void finishSound(SoundInput *system, SoundInput *microphone);
    void end(bool captured);
    void completeAfterQueues(std::vector<Completion> completions);
};

void X11CaptureStream::Core::run(const Completion &started)
{
    std::unique_ptr<X11FrameSource> frames;
    std::unique_ptr<SoundInput> system, microphone;
    std::optional<MediaError> error;
    if (wants(CaptureOutputType::screen)) {
        auto opened = X11FrameSource::open(filter, configuration, transport == Transport::sharedMemory, notice);
        if (auto *openError = std::get_if<MediaError>(&opened))
            error = *openError;
        else
            frames = std::move(std::get<std::unique_ptr<X11FrameSource>>(opened));
    }
    const bool audio = configuration.capturesAudio && wants(CaptureOutputType::audio);
    const bool withMicrophone = configuration.capturesMicrophone && wants(CaptureOutputType::microphone);
    SoundServer *sound = nullptr;
    if (!error && (audio || withMicrophone)) {
        auto loaded = SoundServer::loaded();
        if (auto *loadError = std::get_if<MediaError>(&loaded))
            error = *loadError;
        else
            sound = std::get<SoundServer *>(loaded);
    }
    if (!error && audio) {
        system = audioSource(*sound, SoundInput::Source::systemAudio, CaptureOutputType::audio);
        error = system->start();
    }
    if (!error && withMicrophone) {
        microphone = audioSource(*sound, SoundInput::Source::microphone, CaptureOutputType::microphone);
        error = microphone->start();
    }
    started(error);
    if (!error) {
        pace(frames.get());
        finishSound(system.get(), microphone.get());
    }
    microphone.reset();
    system.reset();
    frames.reset();
    // A source that failed while starting is the start's error, not a stop by itself.
    end(!error);
}

// Waits for the next absolute deadline (or the stop), so late ticks never shift the later ones.
void X11CaptureStream::Core::pace(X11FrameSource *frames)
{
    const int64_t interval = std::max<int64_t>(configuration.minimumFrameInterval.nanoseconds, 1'000'000);
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    const MediaTime first = MediaTime::now() + MediaTime::fromNanoseconds(interval);
    const itimerspec schedule{timespecOf(interval), timespecOf(first.nanoseconds)};
    timerfd_settime(timer, TFD_TIMER_ABSTIME, &schedule, nullptr);
    int64_t tick = 0;
    pollfd watched[3] = {{wakeFd, POLLIN, 0}, {timer, POLLIN, 0}, {frames ? frames->connectionFd() : -1, POLLIN, 0}};
    const auto windowClosed = [this, frames] {
        auto closed = frames ? frames->processEvents() : std::nullopt;
        if (closed)
            fail(*closed);
        return closed.has_value();
    };
    // Frames go out as their replies come, which may be several deadlines later.
    const auto deliverReady = [this, frames] {
        if (!frames)
            return;
        for (SampleBufferRef &buffer : frames->takeReady())
            deliver(CaptureOutputType::screen, std::move(buffer));
        skipped = frames->skippedTicks();
        roundTrips = frames->roundTrips();
    };
    for (;;) {
        if (windowClosed())
            break;
        deliverReady();
        if (::poll(watched, frames ? 3 : 1, -1) < 0 && errno != EINTR)
            break;
        if (watched[0].revents)
            break;
        uint64_t expirations = 0;
        if (frames && watched[1].revents && ::read(timer, &expirations, sizeof expirations) == sizeof expirations) {
            // The damage that came with the deadline is this tick's.
            if (windowClosed())
                break;
            tick += int64_t(expirations);
            frames->tick(first + MediaTime::fromNanoseconds((tick - 1) * interval), MediaTime::fromNanoseconds(interval));
        }
    }
    ::close(timer);
}

// The sound made before the stop but not yet handed over by the server belongs to the take.
// A source still short of the stop when its wait ran out leaves its track ending early.
void X11CaptureStream::Core::finishSound(SoundInput *system, SoundInput *microphone)
{
    const MediaTime until = MediaTime::now();
    const auto limit = MediaTime::fromNanoseconds(int64_t(CaptureStream::soundFinishLimitSeconds * 1e9));
    for (const auto &[source, name] : {std::pair(system, "the system audio"), std::pair(microphone, "the microphone")}) {
        if (source && !source->finish(until, limit) && notice)
            notice(QStringLiteral("%1 had not handed over its sound up to the stop when the wait for it ended after %2 s")
                       .arg(QLatin1String(name))
                       .arg((MediaTime::now() - until).nanoseconds / 1e9, 0, 'f', 2));
    }
}

void X11CaptureStream::Core::end(bool captured)
{
    std::vector<Completion> completions;
    std::optional<MediaError> stoppedByItself;
    CaptureStreamFactory::StopHandler handler;
    const CaptureStream *stream = nullptr;
    {
        std::lock_guard lock(mutex);
        ended = true;
        running = false;
        ::close(wakeFd);
        wakeFd = -1;
        completions.swap(stopCompletions);
        if (captured && failure && !stopRequested && owner) {
            stoppedByItself = failure;
            handler = onStopped;
            stream = owner;
        }
        completeAfterQueues(std::move(completions));
    }
    if (stoppedByItself && handler)
        handler(*stream, stoppedByItself);
}

// What the queues still hold, the sound up to the stop among it, reaches its handlers before
// the stop completes: a busy recorder may not have taken it yet.
void X11CaptureStream::Core::completeAfterQueues(std::vector<Completion> completions)
{
    std::vector<SerialQueue *> queues;
    for (const auto &[type, output] : outputs) {
        if (std::find(queues.begin(), queues.end(), output.queue) == queues.end())
            queues.push_back(output.queue);
    }
    auto shared = std::make_shared<const std::vector<Completion>>(std::move(completions));
    const auto complete = [shared] {
        for (const Completion &completion : *shared)
            completion(std::nullopt);
    };
    if (queues.empty()) {
        complete();
        return;
    }
    auto pending = std::make_shared<std::atomic<std::size_t>>(queues.size());
    for (SerialQueue *queue : queues) {
        queue->async([pending, complete] {
            if (--*pending == 0)
                complete();
        });
    }
}

X11CaptureStream::X11CaptureStream(CaptureFilter filter, CaptureConfiguration configuration,
                                   CaptureStreamFactory::StopHandler onStoppedWithError, Notice notice, Transport transport)
    : m_core(std::make_shared<Core>())
{
    m_core->transport = transport;
    m_core->filter = std::move(filter);
    m_core->configuration = configuration;
    m_core->onStopped = std::move(onStoppedWithError);
    m_core->notice = std::move(notice);
    m_core->owner = this;
}

X11CaptureStream::~X11CaptureStream()
{
    std::lock_guard lock(m_core->mutex);
    m_core->owner = nullptr;
    for (auto &[type, output] : m_core->outputs)
        *output.live = false;
    if (m_core->running) {
        m_core->stopRequested = true;
        m_core->wake();
    }
}

std::optional<MediaError> X11CaptureStream::addStreamOutput(CaptureOutputType type, SerialQueue &queue, SampleHandler handler)
{
    if (type == CaptureOutputType::microphone && m_core->configuration.capturesMicrophone) {
        const auto sound = SoundServer::loaded();
        if (const auto *failed = std::get_if<MediaError>(&sound))
            return *failed;
        if (auto problem = std::get<SoundServer *>(sound)->microphoneProblem())
            return problem;
    }
    std::lock_guard lock(m_core->mutex);
    if (m_core->outputs.count(type))
        return MediaError{QStringLiteral("The stream already has an output of this type.")};
    m_core->outputs[type] = {&queue, std::move(handler), std::make_shared<std::atomic<bool>>(true)};
    return std::nullopt;
}

std::optional<MediaError> X11CaptureStream::removeStreamOutput(CaptureOutputType type)
{
    std::lock_guard lock(m_core->mutex);
    const auto found = m_core->outputs.find(type);
    if (found == m_core->outputs.end())
        return MediaError{QStringLiteral("The stream has no output of this type.")};
    *found->second.live = false;
    m_core->outputs.erase(found);
    return std::nullopt;
}

void X11CaptureStream::startCapture(Completion completion)
{
    {
        std::lock_guard lock(m_core->mutex);
        if (m_core->running || m_core->stopRequested) {
            completion(MediaError{QStringLiteral("The capture was already started.")});
            return;
        }
        m_core->running = true;
        m_core->wakeFd = eventfd(0, EFD_CLOEXEC);
    }
    std::thread([core = m_core, completion = std::move(completion)] {
        pthread_setname_np(pthread_self(), "tavrix.capture");
        core->run(completion);
    }).detach();
}

void X11CaptureStream::stopCapture(Completion completion)
{
    {
        std::lock_guard lock(m_core->mutex);
        m_core->stopRequested = true;
        if (m_core->running) {
            m_core->stopCompletions.push_back(std::move(completion));
            m_core->wake();
            return;
        }
    }
    completion(std::nullopt);
}

long X11CaptureStream::skippedTicks() const
{
    return m_core->skipped;
}

long X11CaptureStream::roundTrips() const
{
    return m_core->roundTrips;
}

std::optional<MediaError> X11CaptureStreamFactory::checkSoundServer()
{
    const auto sound = SoundServer::loaded();
    if (const auto *failed = std::get_if<MediaError>(&sound))
        return *failed;
    return std::get<SoundServer *>(sound)->reachability();
}

std::shared_ptr<CaptureStream> X11CaptureStreamFactory::create(const CaptureFilter &filter, const CaptureConfiguration &configuration,
                                                               StopHandler onStoppedWithError)
{
    return std::make_shared<X11CaptureStream>(filter, configuration, std::move(onStoppedWithError), m_notice);
}

} // namespace tavrix::platform
