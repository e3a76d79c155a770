#pragma once

#include "Platform/Capture/ColorSampler.h"

#include <utility>

namespace tavrix::test {

// Holds each request until the test answers it. A new request leaves the one before it
// unanswered; the test may still answer it late.
class FakeColorSampler final : public platform::ColorSampler {
public:
    void sample(std::function<void(platform::ColorSample)> handler) override
    {
        ++requests;
        if (m_handler)
            m_superseded = std::exchange(m_handler, {});
        m_handler = std::move(handler);
    }
    bool isSampling() const { return bool(m_handler); }
    void answer(const platform::ColorSample &sample)
    {
        if (auto handler = std::exchange(m_handler, {}))
            handler(sample);
    }

    // Answers the request the latest one replaced.
    void answerSuperseded(const platform::ColorSample &sample)
    {
        if (auto handler = std::exchange(m_superseded, {}))
            handler(sample);
    }

    int requests = 0;

private:
    std::function<void(platform::ColorSample)> m_handler;
    std::function<void(platform::ColorSample)> m_superseded;
};

} // namespace tavrix::test
