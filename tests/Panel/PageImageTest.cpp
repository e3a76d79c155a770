#include "DAVev/Panel/PageImage.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

using tavrix::PageImage;

namespace {

// Whether every page of the image's memory is mapped, and how many of them are resident.
struct Residence {
    bool mapped = false;
    size_t resident = 0;
    size_t pages = 0;
};

Residence residence(const uchar *bits, size_t bytes)
{
    const auto page = size_t(sysconf(_SC_PAGESIZE));
    Residence result;
    result.pages = (bytes + page - 1) / page;
    std::vector<unsigned char> flags(result.pages);
    if (mincore(const_cast<uchar *>(bits), bytes, flags.data()) != 0) {
        EXPECT_EQ(errno, ENOMEM);
        return result;
    }
    result.mapped = true;
    for (const unsigned char flag : flags)
        result.resident += flag & 1;
    return result;
}

} // namespace

TEST(PageImage, IsClearResidentAtOnceAndPaintable)
{
    QImage image = PageImage::make(QSize(1001, 700), QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1001, 700));
    const Residence fresh = residence(image.constBits(), size_t(image.sizeInBytes()));
    ASSERT_TRUE(fresh.mapped);
    EXPECT_EQ(fresh.resident, fresh.pages) << "pages left to fault in one by one";
    EXPECT_EQ(image.pixel(0, 0), 0u);
    EXPECT_EQ(image.pixel(1000, 699), 0u);
    {
        QPainter painter(&image);
        painter.fillRect(QRect(990, 690, 11, 10), Qt::red);
    }
    EXPECT_EQ(image.pixel(1000, 699), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(989, 689), 0u);
}

TEST(PageImage, RowsOfAnyFormatAndWidthKeepQImagesLayout)
{
    for (const auto format : {QImage::Format_RGB888, QImage::Format_Grayscale8, QImage::Format_ARGB32_Premultiplied}) {
        for (const int width : {1, 3, 5, 257}) {
            SCOPED_TRACE(testing::Message() << "format " << format << ", width " << width);
            QImage image = PageImage::make(QSize(width, 9), format);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.bytesPerLine(), QImage(width, 9, format).bytesPerLine());
            image.setPixel(width - 1, 8, qRgb(255, 255, 255));
            EXPECT_EQ(image.pixel(width - 1, 8), qRgb(255, 255, 255));
            EXPECT_EQ(image.pixel(0, 0) & RGB_MASK, 0u);
        }
    }
}

TEST(PageImage, ItsPagesGoBackWhenTheLastCopyGoes)
{
    QImage image = PageImage::make(QSize(1024, 1024), QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(image.isNull());
    const uchar *bits = image.constBits();
    const auto bytes = size_t(image.sizeInBytes());
    QImage copy = image;
    image = QImage();
    EXPECT_TRUE(residence(bits, bytes).mapped) << "a copy still shows the pixels";
    EXPECT_EQ(copy.constBits(), bits);
    copy = QImage();
    EXPECT_FALSE(residence(bits, bytes).mapped) << "the pages stayed with the process";
}

TEST(PageImage, NothingToMakeIsNull)
{
    EXPECT_TRUE(PageImage::make(QSize(0, 10), QImage::Format_ARGB32_Premultiplied).isNull());
    EXPECT_TRUE(PageImage::make(QSize(10, 10), QImage::Format_Invalid).isNull());
}
