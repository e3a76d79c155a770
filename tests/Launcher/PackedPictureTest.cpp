#include "DAVev/Launcher/PackedPicture.h"

#include <gtest/gtest.h>

#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

using tavrix::PackedPicture;

namespace {

QImage gradientPicture(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(20, 40, 200, 120));
    gradient.setColorAt(1, QColor(240, 90, 30, 250));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size).adjusted(3, 3, -3, -3), 12, 12);
    return image;
}

QImage noisePicture(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = random.bounded(256);
            image.setPixel(x, y, qPremultiply(qRgba(random.bounded(256), random.bounded(256), random.bounded(256), alpha)));
        }
    return image;
}

} // namespace

TEST(PackedPicture, EveryPictureUnpacksToItsVeryPixels)
{
    const std::pair<const char *, QImage> cases[] = {
        {"a translucent gradient", gradientPicture(QSize(170, 96))},
        {"noise", noisePicture(QSize(33, 17))},
        {"one pixel wide", noisePicture(QSize(1, 9))},
        {"one row", gradientPicture(QSize(64, 1))},
    };
    for (const auto &[name, picture] : cases)
        EXPECT_EQ(PackedPicture(picture).unpacked(), picture) << name;
}

TEST(PackedPicture, ASmoothGroundIsHeldInAFractionOfItsPixels)
{
    const QImage ground = gradientPicture(QSize(170, 96));
    EXPECT_LT(PackedPicture(ground).heldBytes(), ground.sizeInBytes() / 4);
}

TEST(PackedPicture, APictureInAnotherFormatIsPackedPremultiplied)
{
    QImage opaque(12, 8, QImage::Format_RGB32);
    opaque.fill(QColor(10, 200, 30));
    EXPECT_EQ(PackedPicture(opaque).unpacked(), opaque.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST(PackedPicture, NothingPackedUnpacksToNothing)
{
    EXPECT_TRUE(PackedPicture().unpacked().isNull());
    EXPECT_TRUE(PackedPicture(QImage()).unpacked().isNull());
}
