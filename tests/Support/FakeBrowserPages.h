#pragma once

#include "Platform/Accessibility/BrowserPages.h"

#include <functional>
#include <vector>

namespace tavrix::test {

// Keeps each read until the test answers it.
class FakeBrowserPages final : public platform::BrowserPages {
public:
    struct Read {
        qint64 pid = 0;
        std::function<void(platform::BrowserPageAnswer)> done;
    };

    void read(qint64 pid, std::function<void(platform::BrowserPageAnswer)> done) override { reads.push_back({pid, std::move(done)}); }

    std::vector<Read> reads;
};

} // namespace tavrix::test
