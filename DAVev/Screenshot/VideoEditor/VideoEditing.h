#pragma once

#include "DAVev/Screenshot/VideoEditor/ExportRange.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditorState.h"

#include <QRectF>
#include <QSizeF>

namespace tavrix {

// The editing rules of the editor's content view over its state, and the numbers its views
// show. Nothing here touches the player.
class VideoEditing {
public:
    // An empty text box being typed does not survive the end of typing.
    static void endTextEditing(VideoEditorState &state);
    static void deleteSelected(VideoEditorState &state);
    // Removes the latest annotation; there is no other history.
    static void undo(VideoEditorState &state);
    static void clear(VideoEditorState &state);
    // A tool change clears the selection and ends typing.
    static void setTool(VideoEditorState &state, VideoTool tool);
    // One step of the Escape ladder; false when nothing is left to cancel and the take should go.
    static bool escape(VideoEditorState &state);

    // The kept span; the whole take (open end) while its length is unknown.
    static ExportRange currentRange(const VideoEditorState &state);
    // Smallest kept fraction: 0.4 s but at least 2 % of the clip, never more than the clip.
    static double minGap(double duration);
    // "mm:ss", whole seconds; "00:00" for negative, infinite and NaN.
    static QString timeString(double seconds);
    // The largest rectangle of `aspect` centred in `area`; the area itself for a degenerate input.
    static QRectF videoBox(QSizeF area, double aspect);
};

} // namespace tavrix
