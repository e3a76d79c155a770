#include "Platform/Desktop/Screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace tavrix::platform {

namespace {

Screens::Screen describe(const QScreen &screen)
{
    return {screen.geometry(), screen.availableGeometry(), screen.name(), screen.devicePixelRatio()};
}

class QtScreens final : public Screens {
public:
    QPoint pointer() const override { return QCursor::pos(); }

    QList<Screen> screens() const override
    {
        QList<Screen> all;
        for (const QScreen *screen : QGuiApplication::screens())
            all.append(describe(*screen));
        return all;
    }

    std::optional<Screen> mainScreen() const override
    {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            return describe(*screen);
        return std::nullopt;
    }
};

} // namespace

std::optional<QRect> Screens::visibleFrameUnderPointer() const
{
    const QPoint at = pointer();
    for (const Screen &screen : screens()) {
        if (screen.frame.contains(at))
            return screen.visibleFrame;
    }
    if (const auto main = mainScreen())
        return main->visibleFrame;
    return std::nullopt;
}

QPoint Screens::centredOrigin(const QRect &area, const QSize &size)
{
    const double midX = area.x() + area.width() / 2.0;
    const double midY = area.y() + area.height() / 2.0;
    return {int(std::round(midX - size.width() / 2.0)), int(std::round(midY - size.height() / 2.0))};
}

Screens &Screens::system()
{
    static QtScreens screens;
    return screens;
}

} // namespace tavrix::platform
