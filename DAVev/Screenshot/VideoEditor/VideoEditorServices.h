#pragma once

#include "Platform/Media/MoviePlayer.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QString>

#include <functional>
#include <memory>

namespace tavrix {

class AirDropService;
class ExportPipeline;

namespace platform {
class FrameGrabber;
class MovieAssets;
class Scheduler;
class WindowSystem;
} // namespace platform

// What every video editor works with; made once by the coordinator and shared by the editors.
struct VideoEditorServices {
    platform::Scheduler &scheduler;
    platform::WindowSystem &windowSystem;
    // Shows a toast: the localised text and the symbol's name.
    std::function<void(const QString &, const QString &)> toast;
    AirDropService &airDrop;
    platform::MovieAssets &assets;
    platform::FrameGrabber &grabber;
    std::function<std::unique_ptr<platform::MoviePlayer>(const QString &path)> makePlayer;
    // Makes its writers for each export.
    ExportPipeline &exports;
    platform::SerialQueue::Mode queueMode = platform::SerialQueue::Mode::threaded;
};

} // namespace tavrix
