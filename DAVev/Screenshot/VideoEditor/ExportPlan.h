#pragma once

#include "DAVev/Screenshot/VideoEditor/VideoAnnotation.h"

#include <QSize>
#include <QString>

#include <vector>

namespace tavrix {

// Turns one Save request (span, annotations, source, destination, separate sound tracks)
// into a movie file.
class ExportPlan {
public:
    struct Split {
        std::vector<VideoAnnotation> mosaics;
        std::vector<VideoAnnotation> others;
    };
    // Both in list order.
    static Split split(const std::vector<VideoAnnotation> &annotations);
    // "export pixel=WxH annos=N pts=x,y x,y | x,y …", every coordinate to three places.
    static QString pixelLogLine(const std::vector<VideoAnnotation> &annotations, QSize pixelSize);
};

} // namespace tavrix
