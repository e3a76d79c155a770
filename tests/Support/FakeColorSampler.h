#pragma once

#include "Platform/Capture/ColorSampler.h"

#include <utility>

namespace tavrix::test {

// Holds each request until the test answers it.
class FakeColorSampler final : public platform::ColorSampler {
public:
    void sample(std::function<void(platform::ColorSample)> handler) override
    {
        ++requests;
        m_handler = std::move(handler);
    }
    bool isSampling() const { return bool(m_handler); }
    void answer(const platform::ColorSample &sample)
    {
        if (auto handler = std::exchange(m_handler, {}))
            handler(sample);
    }

    int requests = 0;

private:
    std::function<void(platform::ColorSample)> m_handler;
};

} // namespace tavrix::test
