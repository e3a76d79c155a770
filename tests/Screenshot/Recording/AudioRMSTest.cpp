#include "DAVev/Screenshot/Recording/AudioRMS.h"
#include "tests/Support/FakeCaptureStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrix {
namespace {

using platform::SampleFormat;
using test::FakeCaptureStream;

TEST(AudioRMSTest, LevelIsTwoPointFourTimesTheFourthRootOfTheMeanSquare)
{
    const struct {
        const char *name;
        float value; // every sample
        float level;
    } cases[] = {
        {"silence", 0.0f, 0.0f},
        {"rms 0.01", 0.01f, 0.24f},
        {"negative samples square the same", -0.01f, 0.24f},
        {"mean square just above 0.0301", 0.1740f, 1.0f},
        {"loud", 0.9f, 1.0f},
        {"rms 0.1", 0.1f, float(2.4 * std::sqrt(0.1))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(AudioRMS::level(*FakeCaptureStream::audio(0, 441, c.value)), c.level, 2e-4f);
    }
}

TEST(AudioRMSTest, SixteenBitAndFloatOfTheSameSignalAgree)
{
    for (float value : {0.0f, 0.003f, 0.05f, 0.25f}) {
        SCOPED_TRACE(value);
        const float asFloat = AudioRMS::level(*FakeCaptureStream::audio(0, 1024, value, SampleFormat::float32));
        const float asShort = AudioRMS::level(*FakeCaptureStream::audio(0, 1024, value, SampleFormat::s16));
        EXPECT_NEAR(asFloat, asShort, 1e-3f);
    }
}

TEST(AudioRMSTest, EmptyOrUnreadableBuffersGiveZero)
{
    EXPECT_EQ(AudioRMS::level(*FakeCaptureStream::audio(0, 0)), 0.0f);
    EXPECT_EQ(AudioRMS::level(*FakeCaptureStream::frame(0)), 0.0f);
    EXPECT_EQ(AudioRMS::level(platform::AudioData{}), 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(AudioRMS::level(*FakeCaptureStream::audio(0, 16, nan)), 0.0f);
}

} // namespace
} // namespace tavrix
