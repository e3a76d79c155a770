#include "Platform/Desktop/StillPresenter.h"

#include "Platform/Desktop/X11StillPresenter.h"

#include <QGuiApplication>

namespace tavrix::platform {

std::unique_ptr<StillPresenter> StillPresenter::forWindow(QWindow &window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return X11StillPresenter::create(window);
}

} // namespace tavrix::platform
