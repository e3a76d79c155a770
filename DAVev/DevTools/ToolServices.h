#pragma once

namespace tavrix::platform {
class ColorSampler;
class Pasteboard;
class Scheduler;
} // namespace tavrix::platform

namespace tavrix {

class DevToolsFileChooser;

// What the toolbox's tool views reach outside themselves.
struct DevToolsServices {
    platform::Scheduler &scheduler;
    platform::Pasteboard &pasteboard;
    platform::ColorSampler &colorSampler;
    DevToolsFileChooser &chooser;
};

} // namespace tavrix
