#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/FFmpegRgbImage.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using tavrix::platform::FrameHandle;
using tavrix::platform::ScalerHandle;
using tavrix::platform::scaledRgbImage;

namespace {

constexpr int height = 6;
constexpr unsigned char canary = 0xab;

// A mid-grey yuv420p frame `width` pixels wide.
FrameHandle greyFrame(int width)
{
    FrameHandle frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : height / 2;
        std::memset(frame->data[plane], plane == 0 ? 126 : 128, size_t(frame->linesize[plane]) * size_t(rows));
    }
    return frame;
}

ScalerHandle toBgra(int width)
{
    return ScalerHandle(sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                       nullptr, nullptr, nullptr));
}

// How many bytes from its start this machine's converter stores for the last row of a picture
// `width` pixels wide, measured in a tight buffer with a canary after it.
int lastRowReach(const AVFrame &frame, int width)
{
    const int tight = width * 4;
    std::vector<unsigned char> rows(size_t(tight) * height + 1024, canary);
    uint8_t *targets[4] = {rows.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {tight, 0, 0, 0};
    sws_scale(toBgra(width).get(), frame.data, frame.linesize, 0, height, targets, strides);
    int reach = tight;
    for (size_t at = size_t(tight) * height; at < rows.size(); ++at)
        if (rows[at] != canary)
            reach = int(at - size_t(tight) * (height - 1)) + 1;
    return reach;
}

class FFmpegRgbImageTest : public ::testing::TestWithParam<int> {};

TEST_P(FFmpegRgbImageTest, TheConverterStoresItsLastBlockInsideTheImage)
{
    const int width = GetParam();
    const FrameHandle frame = greyFrame(width);
    ASSERT_TRUE(frame);
    const QImage image = scaledRgbImage(toBgra(width).get(), *frame, QSize(width, height));
    ASSERT_EQ(image.size(), QSize(width, height));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_GE(image.bytesPerLine(), lastRowReach(*frame, width)) << "the last row's block is stored past the image";
    for (const QPoint at : {QPoint(0, 0), QPoint(width - 1, height - 1)})
        EXPECT_NEAR(qGray(image.pixel(at)), 128, 3);
}

// Widths off the converters' blocks of 8, 16 and 32 pixels, and one on them.
INSTANTIATE_TEST_SUITE_P(Widths, FFmpegRgbImageTest, ::testing::Values(2, 14, 30, 300, 302, 320, 333));

} // namespace
