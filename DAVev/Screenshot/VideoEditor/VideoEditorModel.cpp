#include "DAVev/Screenshot/VideoEditor/VideoEditorModel.h"

namespace tavrix {

void VideoEditorModel::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit changed();
}

void VideoEditorModel::attach(const QString &sourcePath, std::unique_ptr<platform::MoviePlayer> player)
{
    m_sourcePath = sourcePath;
    m_player = std::move(player);
    m_phase = Phase::ready;
    emit changed();
}

} // namespace tavrix
