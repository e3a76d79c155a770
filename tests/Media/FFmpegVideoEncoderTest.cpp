#include "Platform/Media/FFmpegVideoEncoder.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using tavrix::platform::FFmpegVideoEncoder;
using tavrix::platform::PacketSink;

namespace {

constexpr int frameSide = 64;
constexpr int64_t frameNanoseconds = 1'000'000'000 / 60;

} // namespace

// A screen frame is lent by the capture pool; it must go back once converted, before x264 (which
// may wait for its threads) gets the picture, and also when the picture is dropped.
TEST(FFmpegVideoEncoder, LetsGoOfEachPictureBeforeEncoding)
{
    const struct {
        const char *name;
        int64_t step; // between the times of successive pictures
    } cases[] = {{"advancing times", frameNanoseconds}, {"every other time stale", 0}};
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QString error;
        auto encoder = FFmpegVideoEncoder::open({frameSide, frameSide, 60, false, FFmpegVideoEncoder::defaultPreset}, &error);
        ASSERT_TRUE(encoder) << error.toStdString();
        std::vector<std::string> events;
        const PacketSink sink = [&events](auto *, QString *) {
            events.push_back("packet");
            return true;
        };
        QImage image(frameSide, frameSide, QImage::Format_RGB32);
        int packetsWhileAdding = 0;
        for (int i = 0; i < 60; ++i) {
            image.fill(QColor::fromHsv(i * 6, 200, 200));
            events.clear();
            // With no step, every other picture repeats the time before it and is dropped.
            const int64_t time = testCase.step ? i * testCase.step : (i / 2) * frameNanoseconds;
            ASSERT_TRUE(encoder->add(image.constBits(), int(image.bytesPerLine()), frameSide, frameSide, time, frameNanoseconds,
                                     [&events] { events.push_back("released"); }, sink, &error))
                << error.toStdString();
            ASSERT_FALSE(events.empty()) << "picture " << i;
            EXPECT_EQ(events.front(), "released") << "picture " << i;
            EXPECT_EQ(std::count(events.begin(), events.end(), "released"), 1) << "picture " << i;
            packetsWhileAdding += int(std::count(events.begin(), events.end(), "packet"));
        }
        // Packets did come out while pictures were added, so the order above was put to the test.
        EXPECT_GT(packetsWhileAdding, 0);
        EXPECT_TRUE(encoder->finish(sink, &error)) << error.toStdString();
    }
}
