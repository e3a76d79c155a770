#include "Platform/Media/FFmpegPictureConverter.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <array>
#include <cmath>

using tavrix::platform::FFmpegPictureConverter;

namespace {

constexpr int side = 16;
// The 2x2 block under test sits on the chroma grid, surrounded by another colour.
constexpr int blockX = 6, blockY = 4;

struct Expected {
    double y, cb, cr;
};

// BT.709 in limited range, from the definition: Y in 16..235, Cb and Cr in 16..240.
Expected bt709(double red, double green, double blue)
{
    constexpr double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
    const double luma = kr * red + kg * green + kb * blue;
    return {16 + 219 * luma / 255, 128 + 224 * (blue - luma) / (2 * (1 - kb)) / 255,
            128 + 224 * (red - luma) / (2 * (1 - kr)) / 255};
}

struct Converted {
    AVFrame *picture = nullptr;
    ~Converted() { av_frame_free(&picture); }
    int y(int x, int row) const { return picture->data[0][row * picture->linesize[0] + x]; }
    int cb(int x, int row) const { return picture->data[1][row * picture->linesize[1] + x]; }
    int cr(int x, int row) const { return picture->data[2][row * picture->linesize[2] + x]; }
};

struct BlockCase {
    const char *name;
    std::array<QRgb, 4> block; // top left, top right, bottom left, bottom right
    QRgb surround;
};

const BlockCase blockCases[] = {
    {"white on black", {0xffffff, 0xffffff, 0xffffff, 0xffffff}, 0x000000},
    {"black on white", {0x000000, 0x000000, 0x000000, 0x000000}, 0xffffff},
    {"red on grey", {0xff0000, 0xff0000, 0xff0000, 0xff0000}, 0x808080},
    {"green on blue", {0x00ff00, 0x00ff00, 0x00ff00, 0x00ff00}, 0x0000ff},
    {"blue on yellow", {0x0000ff, 0x0000ff, 0x0000ff, 0x0000ff}, 0xffff00},
    {"a one-pixel red line on white", {0xff0000, 0xffffff, 0xff0000, 0xffffff}, 0xffffff},
    {"four colours on black", {0xff0000, 0x00ff00, 0x0000ff, 0xffffff}, 0x000000},
    {"a desktop's text colours", {0x2e3440, 0xeceff4, 0x88c0d0, 0xbf616a}, 0x5e81ac},
};

QImage pictureWith(const BlockCase &testCase)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(testCase.surround));
    for (int i = 0; i < 4; ++i)
        image.setPixel(blockX + i % 2, blockY + i / 2, 0xff000000 | testCase.block[size_t(i)]);
    return image;
}

} // namespace

// Every pixel keeps its own luma; the block's chroma is the mean of its four pixels, with
// nothing of the colour around it.
TEST(FFmpegPictureConverter, ConvertsWithTheBt709LimitedMatrixAndAveragesEachChromaBlock)
{
    FFmpegPictureConverter converter(side, side);
    for (const BlockCase &testCase : blockCases) {
        SCOPED_TRACE(testCase.name);
        const QImage image = pictureWith(testCase);
        QString error;
        Converted converted{converter.convert(image.constBits(), int(image.bytesPerLine()), side, side, &error)};
        ASSERT_NE(converted.picture, nullptr) << error.toStdString();
        double red = 0, green = 0, blue = 0;
        for (int i = 0; i < 4; ++i) {
            const QRgb pixel = testCase.block[size_t(i)];
            const Expected own = bt709(qRed(pixel), qGreen(pixel), qBlue(pixel));
            EXPECT_NEAR(converted.y(blockX + i % 2, blockY + i / 2), own.y, 1.0) << "pixel " << i;
            red += qRed(pixel) / 4.0;
            green += qGreen(pixel) / 4.0;
            blue += qBlue(pixel) / 4.0;
        }
        const Expected mean = bt709(red, green, blue);
        EXPECT_NEAR(converted.cb(blockX / 2, blockY / 2), mean.cb, 1.0);
        EXPECT_NEAR(converted.cr(blockX / 2, blockY / 2), mean.cr, 1.0);
    }
}

TEST(FFmpegPictureConverter, WhiteAndBlackSitAtTheLimitedRangeEnds)
{
    FFmpegPictureConverter converter(side, side);
    const struct {
        QRgb colour;
        int luma;
    } ends[] = {{0xffffff, 235}, {0x000000, 16}};
    for (const auto &end : ends) {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(QColor::fromRgb(end.colour));
        QString error;
        Converted converted{converter.convert(image.constBits(), int(image.bytesPerLine()), side, side, &error)};
        ASSERT_NE(converted.picture, nullptr) << error.toStdString();
        EXPECT_EQ(converted.y(3, 3), end.luma);
        EXPECT_EQ(converted.cb(1, 1), 128);
        EXPECT_EQ(converted.cr(1, 1), 128);
        EXPECT_EQ(converted.picture->colorspace, AVCOL_SPC_BT709);
        EXPECT_EQ(converted.picture->color_range, AVCOL_RANGE_MPEG);
    }
}

// A picture larger or smaller than the movie is scaled to the movie's size.
TEST(FFmpegPictureConverter, ScalesOtherSizesToTheMovie)
{
    FFmpegPictureConverter converter(side, side);
    for (const int width : {side / 2, side * 2}) {
        QImage image(width, width, QImage::Format_RGB32);
        image.fill(QColor(255, 0, 0));
        QString error;
        Converted converted{converter.convert(image.constBits(), int(image.bytesPerLine()), width, width, &error)};
        ASSERT_NE(converted.picture, nullptr) << error.toStdString();
        EXPECT_EQ(converted.picture->width, side);
        EXPECT_EQ(converted.picture->height, side);
        EXPECT_NEAR(converted.y(side - 1, side - 1), bt709(255, 0, 0).y, 1.0);
    }
}

// Converting a frame sixty times a second must not allocate a picture each time.
TEST(FFmpegPictureConverter, AFreedPictureLendsItsMemoryToTheNext)
{
    FFmpegPictureConverter converter(side, side);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QString error;
    AVFrame *first = converter.convert(image.constBits(), int(image.bytesPerLine()), side, side, &error);
    ASSERT_NE(first, nullptr);
    const uint8_t *memory = first->data[0];
    {
        Converted meanwhile{converter.convert(image.constBits(), int(image.bytesPerLine()), side, side, &error)};
        EXPECT_NE(meanwhile.picture->data[0], memory);
    }
    av_frame_free(&first);
    Converted next{converter.convert(image.constBits(), int(image.bytesPerLine()), side, side, &error)};
    EXPECT_EQ(next.picture->data[0], memory);
}
