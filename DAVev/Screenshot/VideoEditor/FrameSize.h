#pragma once

#include "Platform/Media/MovieInfo.h"

#include <QSize>

#include <optional>

namespace tavrix {

// The picture as the viewer sees it: the first video track's stored size, turned by its
// display matrix. Zero when there is no video track or the movie could not be read.
QSize displayedPixelSize(const std::optional<platform::MovieInfo> &movie);

} // namespace tavrix
