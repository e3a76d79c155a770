#include "DAVev/Panel/PanelGlow.h"
#include "DAVev/Panel/PanelImageCache.h"
#include "DAVev/Panel/PanelShape.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tavrix;

namespace {

QImage filled(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

} // namespace

TEST(PanelImageCache, MakesAnImageOnceAndDropsTheLeastRecentlyUsedPastItsCount)
{
    PanelImageCache cache;
    int made = 0;
    const auto make = [&] {
        ++made;
        return filled(4);
    };
    cache.image("first", make);
    for (int i = 1; i < PanelImageCache::maxEntries; ++i)
        cache.image(QByteArray::number(i), make);
    cache.image("first", make); // used again: now the newest
    EXPECT_EQ(made, PanelImageCache::maxEntries);
    cache.image("one more", make);
    EXPECT_EQ(cache.count(), PanelImageCache::maxEntries);
    cache.image("first", make);
    EXPECT_EQ(made, PanelImageCache::maxEntries + 1) << "the recently used entry stayed";
    cache.image("1", make);
    EXPECT_EQ(made, PanelImageCache::maxEntries + 2) << "the oldest entry went";
}

TEST(PanelImageCache, StaysWithinItsBytesButKeepsAnImageInUse)
{
    PanelImageCache cache;
    const int side = 1024; // 4 MB each
    for (int i = 0; i < 10; ++i)
        cache.image(QByteArray::number(i), [] { return filled(side); });
    EXPECT_LE(cache.bytes(), PanelImageCache::maxBytes);
    EXPECT_GT(cache.count(), 1);

    const QImage huge = cache.image("huge", [] { return filled(3000); });
    EXPECT_EQ(huge.width(), 3000);
    EXPECT_EQ(cache.count(), 1);
    cache.clear();
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.bytes(), 0);
}

TEST(PanelImageCache, KeepsThePixelsOfAPaintedImageButNotItsPainter)
{
    // An image keeps the paint engine that drew it (kilobytes of rasterizer and clip buffers)
    // as long as it lives. The maker's image stays alive here, so its engine cannot be
    // mistaken for a new one made at the same address.
    PanelImageCache cache;
    QImage drawn;
    const QPaintEngine *drawing = nullptr;
    int made = 0;
    const auto make = [&] {
        ++made;
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        drawing = painter.paintEngine();
        painter.fillRect(QRect(0, 0, 4, 8), Qt::red);
        painter.end();
        drawn = image;
        return image;
    };
    const QImage first = cache.image("painted", make);
    const QImage kept = cache.image("painted", make);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(kept.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(kept.pixelColor(6, 1).alpha(), 0);
    EXPECT_EQ(cache.bytes(), kept.sizeInBytes());
    ASSERT_NE(drawing, nullptr);
    EXPECT_NE(kept.paintEngine(), drawing) << "the engine that drew the image stayed with it";
}

TEST(PanelImageCache, AGlowIsDrawnOncePerShapeLookAndRatio)
{
    const QPainterPath shape = PanelShape::continuousRect(QRectF(24, 24, 75, 75), 17);
    const PanelGlow::Look look{QColor::fromRgbF(0, 0, 0, 0.45f), 12, 5};
    const QImage first = PanelGlow::render(QSize(123, 123), 1, shape, look);
    EXPECT_EQ(PanelGlow::render(QSize(123, 123), 1, shape, look).cacheKey(), first.cacheKey());

    const QImage sharper = PanelGlow::render(QSize(123, 123), 2, shape, look);
    EXPECT_NE(sharper.cacheKey(), first.cacheKey());
    EXPECT_EQ(sharper.size(), QSize(246, 246));
    const QImage lifted = PanelGlow::render(QSize(123, 123), 1, shape, {look.colour, look.radius, 6});
    EXPECT_NE(lifted.cacheKey(), first.cacheKey());
    // The shadow lies below the shape: more of it under the bottom edge than over the top.
    EXPECT_GT(first.pixelColor(61, 110).alpha(), first.pixelColor(61, 12).alpha());
}

TEST(PanelImageCache, GlowStepsRoundAnAnimationsProgress)
{
    EXPECT_EQ(PanelGlow::step(0), 0);
    EXPECT_EQ(PanelGlow::step(1.08), 1) << "a spring's overshoot";
    EXPECT_EQ(PanelGlow::step(0.51), 0.5);
    EXPECT_EQ(PanelGlow::step(0.53), 0.5);
}

TEST(PanelImageKey, EqualValuesGiveOneKeyAndAnyOtherValueOrSplitAnother)
{
    const auto key = [](const std::function<void(PanelImageKey &)> &put) {
        PanelImageKey k("kind");
        put(k);
        return k.bytes();
    };
    const QByteArray base = key([](PanelImageKey &k) { k << QStringLiteral("a|b") << QStringLiteral("c") << 1.0 << QColor(10, 20, 30); });
    EXPECT_EQ(base, key([](PanelImageKey &k) { k << QStringLiteral("a|b") << QStringLiteral("c") << 1.0 << QColor(10, 20, 30); }));
    const std::vector<std::pair<const char *, QByteArray>> others = {
        {"the text split elsewhere", key([](PanelImageKey &k) { k << QStringLiteral("a") << QStringLiteral("b|c") << 1.0 << QColor(10, 20, 30); })},
        {"a number a rounding away", key([](PanelImageKey &k) { k << QStringLiteral("a|b") << QStringLiteral("c") << 1.0000000000000002 << QColor(10, 20, 30); })},
        {"a colour's alpha", key([](PanelImageKey &k) { k << QStringLiteral("a|b") << QStringLiteral("c") << 1.0 << QColor(10, 20, 30, 254); })},
        {"a text beyond ASCII", key([](PanelImageKey &k) { k << QStringLiteral("a|b") << QStringLiteral("ç") << 1.0 << QColor(10, 20, 30); })},
    };
    for (const auto &[change, other] : others)
        EXPECT_NE(other, base) << change;
}
