#include "DAVev/Screenshot/Recording/RecordSession.h"

#include "DAVev/Core/SystemStatsFormat.h"
#include "DAVev/Screenshot/Recording/RecordSessionCommon.h"

#include <QFileInfo>

namespace tavrix {

using namespace recordsession;

float RecordSession::displayedLevel(float displayed, float incoming)
{
    const float fallen = float(sessionLevelFall) * displayed;
    return incoming > fallen ? incoming : fallen;
}

void RecordSession::setLevel(bool microphone, float level)
{
    float &field = microphone ? m_micLevel : m_systemLevel;
    field = displayedLevel(field, level);
    publish();
}

QString RecordSession::elapsedTextFor(double seconds)
{
    const qint64 s = seconds > 0 ? qint64(seconds) : 0;
    return QString::asprintf("%02lld:%02lld", s / 60, s % 60);
}

void RecordSession::startTimer()
{
    if (!isActive())
        return;
    const std::uint64_t token = m_token;
    m_timer.cancel();
    m_timer = m_services.scheduler.every(sessionElapsedInterval, [self = QPointer(this), token] {
        if (self)
            self->tick(token);
    });
    tick(token);
}

void RecordSession::tick(std::uint64_t token)
{
    if (!m_lifecycle.isCurrent(token) || !m_startedAt)
        return;
    const double now = m_services.scheduler.now();
    double elapsed = now - *m_startedAt - m_pausedAccum;
    if (m_isPaused && m_pauseStart)
        elapsed -= now - *m_pauseStart;
    QString text = elapsedTextFor(elapsed);
    std::optional<QString> size = m_fileSizeText;
    if (m_isRecording && m_recordingTempPath) {
        const QFileInfo file(*m_recordingTempPath);
        if (file.exists() && file.size() > 0)
            size = SystemStatsFormat::bytesTotal(std::uint64_t(file.size()));
    }
    if (text == m_elapsedText && size == m_fileSizeText)
        return;
    m_elapsedText = std::move(text);
    m_fileSizeText = std::move(size);
    publish();
}

void RecordSession::publish()
{
    m_windows.setStartBarState(startBarState());
    m_windows.setControlBarState(controlBarState());
    emit changed();
}

} // namespace tavrix
