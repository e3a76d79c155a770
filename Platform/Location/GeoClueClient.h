#pragma once

#include "Platform/Location/PositionSource.h"

#include <functional>
#include <variant>

namespace tavrix::platform {

// Why a GeoClue request gave no position.
enum class PositionFailure { noCoordinates, refused, timeout, closed, other };
using PositionFix = std::variant<GeoCoordinate, PositionFailure>;

// GeoClue through Qt Positioning, in a module of its own (libtavrix-location.so beside the
// executable) opened by the first position request: a process that never asks where it is maps
// no Qt Positioning. Main thread only.
class GeoClueClient {
public:
    virtual ~GeoClueClient() = default;
    // Answered once through the `deliver` the client was made with.
    virtual void requestUpdate() = 0;
};

// Null when Qt Positioning has no GeoClue plugin.
using MakeGeoClueClient = GeoClueClient *(*)(std::function<void(const PositionFix &)> deliver);
inline constexpr char locationModuleFile[] = "libtavrix-location.so";
inline constexpr char makeGeoClueClientSymbol[] = "tavrix_make_geoclue_client";

} // namespace tavrix::platform
