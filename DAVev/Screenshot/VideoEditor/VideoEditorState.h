#pragma once

#include "DAVev/Screenshot/VideoEditor/VideoAnnotation.h"
#include "DAVev/Screenshot/VideoEditor/VideoTool.h"

#include <QImage>
#include <QString>

#include <optional>
#include <vector>

namespace tavrix {

// What the editor's content view shows and edits; the view owns it. Trim and play head are
// fractions 0 to 1 of the clip; the duration is 0 until the take's length is known.
struct VideoEditorState {
    QString sourcePath;
    std::vector<VideoAnnotation> annotations;
    double duration = 0;
    double startFrac = 0;
    double endFrac = 1;
    double playFrac = 0;
    bool isPlaying = false;
    double videoAspect = 16.0 / 9.0;
    std::vector<QImage> thumbnails;
    QImage mosaicPreview;
    std::optional<int> timeToken;
    VideoTool tool = VideoTool::select;
    RGBAColor color = RGBAColor::red;
    StrokeThickness thickness = StrokeThickness::medium;
    std::optional<QUuid> selectedID;
    // The text annotation being typed.
    std::optional<QUuid> editingTextID;
    // Save or AirDrop was asked for; only a save that wrote nothing sets them back.
    bool exporting = false;
    bool sharing = false;
};

} // namespace tavrix
