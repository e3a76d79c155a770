#include "DAVev/Screenshot/ScreenCapture.h"

#include "DAVev/Screenshot/CaptureDisplayLayout.h"
#include "DAVev/Screenshot/CaptureSpace.h"
#include "Platform/Desktop/WindowSystem.h"

namespace tavrix {

std::optional<platform::Screens::Screen> ScreenCapture::screenUnderPointer(const platform::Screens &screens)
{
    const auto main = screens.mainScreen();
    const QList<platform::Screens::Screen> all = screens.screens();
    if (!main && all.isEmpty())
        return std::nullopt;
    const CaptureSpace space(main ? main->frame : all.front().frame);
    std::vector<QRectF> frames;
    for (const auto &screen : all)
        frames.push_back(space.globalFromQt(QRectF(screen.frame)));
    if (const auto index = CaptureDisplayLayout::frameIndex(space.globalFromQt(QPointF(screens.pointer())), frames))
        return all.at(qsizetype(*index));
    return main;
}

QCoro::Task<ScreenCapture::Result> ScreenCapture::captureActiveDisplay(Sources sources)
{
    const auto screen = screenUnderPointer(sources.screens);
    if (!screen)
        co_return ScreenCaptureError::noDisplay;
    const QRect rootPixels = CaptureSpace::rootPixels(*screen, sources.windows.screens());
    platform::ScreenGrab grab = co_await sources.grabber.grab(rootPixels);
    if (auto *error = std::get_if<platform::ScreenGrabError>(&grab))
        co_return *error;
    QImage image = std::get<QImage>(std::move(grab));
    image.setDevicePixelRatio(double(image.width()) / std::max(screen->frame.width(), 1));
    co_return Capture{std::move(image), *screen, rootPixels};
}

QString ScreenCapture::describe(const Result &failure)
{
    if (const auto *error = std::get_if<ScreenCaptureError>(&failure))
        return tavrix::describe(*error);
    if (const auto *error = std::get_if<platform::ScreenGrabError>(&failure))
        return error->message;
    return {};
}

} // namespace tavrix
