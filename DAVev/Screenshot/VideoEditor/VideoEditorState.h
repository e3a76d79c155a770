#pragma once

#include "DAVev/Screenshot/VideoEditor/VideoAnnotation.h"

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
};

} // namespace tavrix
