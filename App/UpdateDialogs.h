#pragma once

#include "App/UpdaterController.h"
#include "Platform/Updates/Updater.h"

namespace tavrix {

// The windows of the update check: the modal alerts of the wrapper and the window that
// presents a found update and leads to its download page.
class UpdateDialogs {
public:
    static void alert(const QString &title, const QString &body, UpdaterController::AlertStyle style);
    static void presentUpdate(const platform::UpdateInfo &update);
};

} // namespace tavrix
