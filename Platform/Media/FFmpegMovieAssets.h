#pragma once

#include "Platform/Media/MovieAssets.h"
#include "Platform/Runtime/SerialQueue.h"

namespace tavrix::platform {

// Opens the file with libavformat and reads its stream information on a queue of its own.
class FFmpegMovieAssets final : public MovieAssets {
public:
    explicit FFmpegMovieAssets(Scheduler &scheduler);

    QCoro::Task<MovieInfoResult> load(QString path) override;
    // The same, on the calling thread.
    static MovieInfoResult read(const QString &path);

private:
    SerialQueue m_queue;
};

} // namespace tavrix::platform
