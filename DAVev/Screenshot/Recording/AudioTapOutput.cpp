#include "DAVev/Screenshot/Recording/AudioTapOutput.h"

#include "DAVev/Screenshot/Recording/AudioRMS.h"

namespace tavrix {

void AudioTapOutput::setOnLevel(LevelCallback callback)
{
    std::lock_guard lock(m_lock);
    m_onLevel = std::move(callback);
}

void AudioTapOutput::setOnStopped(StoppedCallback callback)
{
    std::lock_guard lock(m_lock);
    m_onStopped = std::move(callback);
}

void AudioTapOutput::clear()
{
    setOnLevel([](float) {});
    setOnStopped([](std::optional<platform::MediaError>) {});
}

void AudioTapOutput::didOutput(const platform::SampleBuffer &buffer, platform::CaptureOutputType type)
{
    if (type != platform::CaptureOutputType::audio || !buffer.dataReady)
        return;
    LevelCallback callback;
    {
        std::lock_guard lock(m_lock);
        callback = m_onLevel;
    }
    callback(AudioRMS::level(buffer));
}

void AudioTapOutput::didStop(std::optional<platform::MediaError> error)
{
    StoppedCallback callback;
    {
        std::lock_guard lock(m_lock);
        callback = m_onStopped;
    }
    callback(std::move(error));
}

} // namespace tavrix
