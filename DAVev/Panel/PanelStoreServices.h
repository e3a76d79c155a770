#pragma once

#include "DAVev/Panel/ToolPanelHost.h"
#include "Platform/Runtime/SerialQueue.h"

namespace tavrix::platform {
class Pasteboard;
}

namespace tavrix {

// What a tool panel with a store of its own, written on a queue, and the clipboard is given.
struct PanelStoreServices {
    platform::Scheduler &scheduler;
    platform::Screens &screens;
    platform::Pasteboard &pasteboard;
    ToolPanelHost::RememberFocus rememberFocus;
    // Synchronous runs the store's disk work inline (tests).
    platform::SerialQueue::Mode queueMode = platform::SerialQueue::Mode::threaded;
};

} // namespace tavrix
