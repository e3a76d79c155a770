#include "DAVev/Screenshot/VideoEditor/VideoEditing.h"

#include <algorithm>
#include <cmath>

namespace tavrix {

void VideoEditing::endTextEditing(VideoEditorState &state)
{
    if (!state.editingTextID)
        return;
    std::erase_if(state.annotations, [&state](const VideoAnnotation &annotation) {
        return annotation.id == *state.editingTextID && annotation.text.isEmpty();
    });
    state.editingTextID.reset();
}

void VideoEditing::deleteSelected(VideoEditorState &state)
{
    if (!state.selectedID)
        return;
    std::erase_if(state.annotations, [&state](const VideoAnnotation &annotation) { return annotation.id == *state.selectedID; });
    state.selectedID.reset();
    state.editingTextID.reset();
}

void VideoEditing::undo(VideoEditorState &state)
{
    endTextEditing(state);
    if (state.annotations.empty())
        return;
    if (state.selectedID == state.annotations.back().id)
        state.selectedID.reset();
    state.annotations.pop_back();
}

void VideoEditing::clear(VideoEditorState &state)
{
    endTextEditing(state);
    state.annotations.clear();
    state.selectedID.reset();
}

void VideoEditing::setTool(VideoEditorState &state, VideoTool tool)
{
    if (state.tool == tool)
        return;
    state.tool = tool;
    state.selectedID.reset();
    endTextEditing(state);
}

bool VideoEditing::escape(VideoEditorState &state)
{
    if (state.editingTextID)
        endTextEditing(state);
    else if (state.tool != VideoTool::select)
        setTool(state, VideoTool::select);
    else if (state.selectedID)
        state.selectedID.reset();
    else
        return false;
    return true;
}

ExportRange VideoEditing::currentRange(const VideoEditorState &state)
{
    if (!(state.duration > 0))
        return ExportRange{};
    return ExportRange::fromSeconds(state.startFrac * state.duration, state.endFrac * state.duration);
}

double VideoEditing::minGap(double duration)
{
    if (!(duration > 0))
        return 0.05;
    return std::min(std::max(0.4 / duration, 0.02), 1.0);
}

QString VideoEditing::timeString(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return QStringLiteral("00:00");
    const auto whole = static_cast<long long>(std::round(seconds));
    return QString::asprintf("%02lld:%02lld", whole / 60, whole % 60);
}

QRectF VideoEditing::videoBox(QSizeF area, double aspect)
{
    const double width = area.width();
    const double height = area.height();
    QSizeF box = area;
    if (aspect > 0 && width > 0 && height > 0) {
        const double fitted = width / aspect;
        box = height >= fitted ? QSizeF(width, fitted) : QSizeF(aspect * height, height);
    }
    return QRectF(QPointF((width - box.width()) / 2, (height - box.height()) / 2), box);
}

} // namespace tavrix
