#pragma once

#include "Platform/Application/ActiveApplicationWatcher.h"

namespace tavrix::test {

// The front application as the test says; `activate` reports a switch like the desktop would.
class FakeActiveApplicationWatcher final : public platform::ActiveApplicationWatcher {
public:
    std::optional<platform::ActiveApplication> front;
    int startCount = 0;

    std::optional<platform::ActiveApplication> frontmost() override { return front; }
    void startWatching() override { ++startCount; }

    void activate(const platform::ActiveApplication &application)
    {
        front = application;
        emit activated(application);
    }
};

} // namespace tavrix::test
