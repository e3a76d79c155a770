#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

namespace tavrix::platform {

// The screens and the pointer, for placing panels on the screen the user is looking at.
class Screens {
public:
    struct Screen {
        QRect frame;
        QRect visibleFrame; // without panels and docks
        QString name;       // the output's name, as RandR gives it
        double devicePixelRatio = 1;
    };

    virtual ~Screens() = default;
    virtual QPoint pointer() const = 0;
    // In the platform's order.
    virtual QList<Screen> screens() const = 0;
    virtual std::optional<Screen> mainScreen() const = 0;

    // The visible frame of the first screen whose frame holds the pointer, else the main
    // screen's; nothing when there is no screen.
    std::optional<QRect> visibleFrameUnderPointer() const;

    // The origin that centres a rectangle of `size` in `area`, halves rounded away from zero.
    static QPoint centredOrigin(const QRect &area, const QSize &size);

    // The screens of the running application.
    static Screens &system();
};

} // namespace tavrix::platform
