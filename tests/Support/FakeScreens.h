#pragma once

#include "Platform/Desktop/Screens.h"

namespace tavrix::test {

// Screens and a pointer the test sets.
class FakeScreens final : public platform::Screens {
public:
    FakeScreens() = default;
    // One screen of `frame`, the main one, all of it usable.
    explicit FakeScreens(const QRect &frame)
        : all{{frame, frame}}, main(all.front())
    {
    }

    QPoint pointerAt;
    QList<Screen> all;
    std::optional<Screen> main;

    QPoint pointer() const override { return pointerAt; }
    QList<Screen> screens() const override { return all; }
    std::optional<Screen> mainScreen() const override { return main; }
};

} // namespace tavrix::test
