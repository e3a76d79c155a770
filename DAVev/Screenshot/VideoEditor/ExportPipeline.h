#pragma once

#include "DAVev/Screenshot/VideoEditor/ExportRange.h"
#include "DAVev/Screenshot/VideoEditor/FrameComposition.h"
#include "Platform/Media/MediaWriter.h"
#include "Platform/Media/MovieInfo.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace tavrix {

// One export for the reader/writer pipeline: the span of the source re-encoded as H.264 into a
// new file at `outputPath`, with the composition on every frame when there is one (upright
// frames, no rotation), else the stored frames with the source's rotation kept.
struct ExportJob {
    QString sourcePath;
    QString outputPath;
    platform::MediaFileType fileType = platform::MediaFileType::mov;
    ExportRange range;
    std::shared_ptr<const FrameComposition> composition;
    // Every sound track copied as stored; otherwise all of them mixed into one stereo AAC track
    // at `sampleRate`.
    bool passThroughAudio = false;
    int sampleRate = 44'100;
    // The source's first video track, as read when the plan began.
    platform::VideoTrackInfo video;
};

// Runs jobs off the main thread; the task resumes on the main thread with the failure's
// reason, or none when the file is complete.
class ExportPipeline {
public:
    virtual ~ExportPipeline() = default;
    virtual QCoro::Task<std::optional<QString>> run(ExportJob job) = 0;
    // Stops every running job: each ends with a failure, its file incomplete.
    virtual void cancelAll() = 0;
};

} // namespace tavrix
