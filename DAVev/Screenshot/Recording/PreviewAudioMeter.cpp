#include "DAVev/Screenshot/Recording/PreviewAudioMeter.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Core/PermissionUI.h"
#include "DAVev/Screenshot/Recording/AudioRMS.h"
#include "DAVev/Screenshot/Recording/AudioTapOutput.h"
#include "Platform/Permissions/SystemPermissions.h"

namespace tavrix {

using platform::AuthorizationStatus;
using platform::CaptureOutputType;
using platform::MediaError;

namespace {

const QString category = QStringLiteral("record");

// Only audio is wanted: the smallest picture, once a second.
platform::CaptureConfiguration audioOnly()
{
    platform::CaptureConfiguration config;
    config.width = 2;
    config.height = 2;
    config.minimumFrameInterval = platform::MediaTime::fromRational(1, 1);
    config.queueDepth = 3;
    return config;
}

} // namespace

PreviewAudioMeter::PreviewAudioMeter(platform::CaptureStreamFactory &streams, platform::SystemPermissions &permissions,
                                     PermissionUI &permissionUI, platform::Scheduler &scheduler,
                                     platform::SerialQueue::Mode queueMode)
    : m_streams(streams), m_permissions(permissions), m_permissionUI(permissionUI), m_scheduler(scheduler),
      m_statusQueue(QStringLiteral("me.melnor.tavrix.previewmeter.status"), scheduler, queueMode),
      m_q(QStringLiteral("me.melnor.tavrix.previewmeter"), scheduler, queueMode)
{
}

PreviewAudioMeter::~PreviewAudioMeter()
{
    stopMic();
    stopSystem();
}

void PreviewAudioMeter::onMain(std::function<void()> fn)
{
    m_scheduler.post([alive = std::weak_ptr<bool>(m_alive), fn = std::move(fn)] {
        if (alive.lock())
            fn();
    });
}

void PreviewAudioMeter::startMic()
{
    if (m_engine || m_micStarting)
        return;
    const std::uint64_t token = m_micEpoch.advance();
    m_micStarting = true;
    // A hung sound server takes up to 1.5 s to say whether there is a microphone.
    platform::SystemPermissions &permissions = m_permissions;
    m_statusQueue.async<AuthorizationStatus>(
        [&permissions] { return permissions.microphoneStatus(); },
        [this, alive = std::weak_ptr<bool>(m_alive), token](AuthorizationStatus status) {
            if (alive.lock() && m_micEpoch.isCurrent(token) && m_micStarting)
                micStatusArrived(token, status);
        });
}

void PreviewAudioMeter::micStatusArrived(std::uint64_t token, AuthorizationStatus status)
{
    switch (status) {
    case AuthorizationStatus::authorized:
        m_micStarting = false;
        startMicEngine(token);
        break;
    case AuthorizationStatus::notDetermined:
        askForMicrophone(token);
        break;
    case AuthorizationStatus::denied:
    case AuthorizationStatus::restricted:
        m_micStarting = false;
        Log::error(category, QStringLiteral("microphone access denied"));
        break;
    }
}

void PreviewAudioMeter::askForMicrophone(std::uint64_t token)
{
    if (!m_micEpoch.isCurrent(token) || !m_micStarting)
        return;
    m_permissionUI.beginPrompt();
    PermissionUI *ui = &m_permissionUI;
    platform::Scheduler *scheduler = &m_scheduler;
    std::weak_ptr<bool> alive = m_alive;
    m_permissions.requestMicrophoneAccess([this, ui, scheduler, alive, token](bool granted) {
        scheduler->post([this, ui, alive, token, granted] {
            ui->endPrompt();
            if (!alive.lock() || !m_micEpoch.isCurrent(token) || !m_micStarting)
                return;
            m_micStarting = false;
            if (granted)
                startMicEngine(token);
            else
                Log::error(category, QStringLiteral("microphone access denied"));
        });
    });
}

void PreviewAudioMeter::startMicEngine(std::uint64_t token)
{
    if (!m_micEpoch.isCurrent(token) || m_engine)
        return;
    platform::CaptureConfiguration config = audioOnly();
    config.capturesMicrophone = true;
    auto engine = m_streams.create(platform::CaptureFilter{}, config,
                                   [](const platform::CaptureStream &, std::optional<MediaError>) {});
    // Levels carry the start's epoch: one computed just before a stop must not light the meter after it.
    auto level = [this, token](const platform::CaptureStream &, platform::SampleBufferRef buffer, CaptureOutputType) {
        const float value = AudioRMS::level(*buffer);
        onMain([this, token, value] {
            if (m_micEpoch.isCurrent(token))
                onMic(value);
        });
    };
    // No microphone (only monitors of outputs): the meter stays off, nothing to tell.
    if (engine->addStreamOutput(CaptureOutputType::microphone, m_q, level))
        return;
    m_engine = engine;
    std::weak_ptr<platform::CaptureStream> weakEngine = engine;
    engine->startCapture([this, weakEngine, token](std::optional<MediaError> error) {
        if (!error)
            return;
        onMain([this, weakEngine, token, error] {
            auto failed = weakEngine.lock();
            if (!failed || failed != m_engine || !m_micEpoch.isCurrent(token))
                return;
            failed->removeStreamOutput(CaptureOutputType::microphone);
            m_engine.reset();
            Log::error(category, QStringLiteral("mic preview failed: ") + error->message);
        });
    });
}

void PreviewAudioMeter::stopMic()
{
    m_micEpoch.advance();
    m_micStarting = false;
    if (auto engine = std::exchange(m_engine, nullptr)) {
        engine->removeStreamOutput(CaptureOutputType::microphone);
        engine->stopCapture([engine](std::optional<MediaError>) {});
    }
}

void PreviewAudioMeter::startSystem(platform::Screens::Screen display)
{
    if (m_sysStream)
        return;
    const std::uint64_t token = m_sysEpoch.advance();
    platform::CaptureConfiguration config = audioOnly();
    config.capturesAudio = true;
    config.excludesCurrentProcessAudio = true;

    auto tap = std::make_shared<AudioTapOutput>();
    std::weak_ptr<AudioTapOutput> weakTap = tap;
    auto stream = m_streams.create(platform::CaptureFilter::display(std::move(display), {}), config,
                                   [weakTap](const platform::CaptureStream &, std::optional<MediaError> error) {
                                       if (auto output = weakTap.lock())
                                           output->didStop(std::move(error));
                                   });
    tap->setOnLevel([this, token](float level) {
        onMain([this, token, level] {
            if (m_sysEpoch.isCurrent(token) && m_sysStream)
                onSystem(level);
        });
    });
    tap->setOnStopped([this, token](std::optional<MediaError> error) {
        onMain([this, token, error] {
            if (!m_sysEpoch.isCurrent(token))
                return;
            Log::error(category, QStringLiteral("system preview stopped: ") +
                                     (error ? error->message : QStringLiteral("?")));
            stopSystem();
        });
    });
    auto deliver = [tap](const platform::CaptureStream &, platform::SampleBufferRef buffer, CaptureOutputType type) {
        tap->didOutput(*buffer, type);
    };
    if (auto error = stream->addStreamOutput(CaptureOutputType::audio, m_q, deliver)) {
        m_sysEpoch.advance();
        tap->clear();
        Log::error(category, QStringLiteral("system preview add output failed: ") + error->message);
        return;
    }
    m_sysStream = stream;
    m_sysTap = tap;
    std::weak_ptr<platform::CaptureStream> weakStream = stream;
    stream->startCapture([this, weakStream, weakTap, token](std::optional<MediaError> error) {
        onMain([this, weakStream, weakTap, token, error] {
            auto started = weakStream.lock();
            if (started && weakTap.lock())
                systemStarted(started, token, error);
        });
    });
}

void PreviewAudioMeter::systemStarted(const std::shared_ptr<platform::CaptureStream> &stream,
                                      std::uint64_t token,
                                      const std::optional<MediaError> &error)
{
    if (!m_sysEpoch.isCurrent(token) || m_sysStream != stream) {
        // A stopped start came back: make sure that stream is stopped and lets go of the tap.
        stopAndDetach(stream, CaptureOutputType::audio);
        return;
    }
    if (!error)
        return;
    Log::error(category, QStringLiteral("system preview failed: ") + error->message);
    stopSystem();
}

void PreviewAudioMeter::stopSystem()
{
    auto tap = std::exchange(m_sysTap, nullptr);
    m_sysEpoch.advance();
    auto stream = std::exchange(m_sysStream, nullptr);
    if (tap)
        tap->clear();
    if (stream)
        stopAndDetach(std::move(stream), CaptureOutputType::audio);
}

void PreviewAudioMeter::stopAndDetach(std::shared_ptr<platform::CaptureStream> stream, CaptureOutputType type)
{
    platform::CaptureStream *raw = stream.get();
    platform::Scheduler *scheduler = &m_scheduler;
    raw->stopCapture([scheduler, kept = std::move(stream), type](std::optional<MediaError>) {
        scheduler->post([kept, type] { kept->removeStreamOutput(type); });
    });
}

} // namespace tavrix
