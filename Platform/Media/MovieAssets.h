#pragma once

#include "Platform/Media/MediaError.h"
#include "Platform/Media/MovieInfo.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <variant>

namespace tavrix::platform {

using MovieInfoResult = std::variant<MovieInfo, MediaError>;

// Reads a movie's length and tracks off the main thread; the task resumes on the main thread.
class MovieAssets {
public:
    virtual ~MovieAssets() = default;
    virtual QCoro::Task<MovieInfoResult> load(QString path) = 0;
};

} // namespace tavrix::platform
