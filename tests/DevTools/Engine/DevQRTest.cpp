#include "DAVev/Core/QRCodeEngine.h"
#include "DAVev/DevTools/Engine/DevQR.h"
#include "Platform/Runtime/ToolModule.h"
#include "tests/DevTools/QtPrinting.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTransform>

using tavrix::DevQR;

namespace {

// A white canvas with the given codes drawn on it, each rotated about its centre.
QImage canvasWith(QSize size, const std::vector<std::tuple<QImage, QPoint, qreal>> &codes)
{
    QImage canvas(size, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    for (const auto &[code, topLeft, degrees] : codes) {
        painter.save();
        painter.translate(topLeft + QPoint(code.width() / 2, code.height() / 2));
        painter.rotate(degrees);
        painter.drawImage(QPoint(-code.width() / 2, -code.height() / 2), code);
        painter.restore();
    }
    return canvas;
}

} // namespace

// zxing is a module: a process maps it at its first code, not before.
TEST(DevQR, OpensItsModuleAtTheFirstCode)
{
    ASSERT_FALSE(tavrix::platform::ToolModule::isOpen(tavrix::qrModuleFile));
    EXPECT_TRUE(DevQR::generate(QStringLiteral("hello")).has_value());
    EXPECT_TRUE(tavrix::platform::ToolModule::isOpen(tavrix::qrModuleFile));
    EXPECT_EQ(DevQR::unavailable(), std::nullopt);
}

TEST(DevQR, GenerateThenDecodeRoundTrips)
{
    const QString mark(QChar(0xFEFF));
    for (const QString &text : {QStringLiteral("hello"), QStringLiteral("   "), QString::fromUtf8("Grüße 世界 \xF0\x9F\x98\x80"),
                                QStringLiteral("otpauth://totp/x?secret=JBSWY3DPEHPK3PXP"), mark + "hello", "a" + mark + "b"}) {
        const auto image = DevQR::generate(text);
        ASSERT_TRUE(image.has_value()) << text.toStdString();
        EXPECT_EQ(image->width() % DevQR::moduleSize, 0);
        EXPECT_EQ(image->width(), image->height());
        EXPECT_EQ(DevQR::decode(*image), text);
    }
}

TEST(DevQR, ImageIsTwelvePixelsPerModule)
{
    // "hello" fits a version 1 code: 21 modules plus the quiet zone on both sides.
    const auto image = DevQR::generate(QStringLiteral("hello"));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width(), (21 + 2 * DevQR::quietZone) * DevQR::moduleSize);
    const int inset = DevQR::quietZone * DevQR::moduleSize;
    EXPECT_EQ(qGray(image->pixel(0, 0)), 255);
    // The finder pattern's corner module, whole and sharp.
    for (const QPoint p : {QPoint(inset, inset), QPoint(inset + 11, inset + 11)})
        EXPECT_EQ(qGray(image->pixel(p)), 0);
    EXPECT_EQ(qGray(image->pixel(inset + 12, inset + 12)), 255);
}

// The smallest symbol that holds the text: version 1-M holds 14 bytes, version 40-M 2,331.
TEST(DevQR, TextGetsTheSmallestVersionThatHoldsIt)
{
    const struct {
        QString text;
        int modules;
    } cases[] = {
        {QString(14, u'a'), 21},
        {QString(15, u'a'), 25},
        {QString(2331, u'a'), 177},
        {QStringLiteral("é"), 21},
    };
    for (const auto &c : cases) {
        const auto image = DevQR::generate(c.text);
        ASSERT_TRUE(image.has_value()) << c.text.size();
        EXPECT_EQ(image->width(), (c.modules + 2 * DevQR::quietZone) * DevQR::moduleSize) << c.text.size();
        EXPECT_EQ(DevQR::decode(*image), c.text) << c.text.size();
    }
    EXPECT_FALSE(DevQR::generate(QString(2332, u'a')).has_value());
}

TEST(DevQR, NothingForEmptyOrOversizedText)
{
    EXPECT_FALSE(DevQR::generate(QString()).has_value());
    EXPECT_FALSE(DevQR::generate(QString(4000, u'x')).has_value());
    EXPECT_TRUE(DevQR::generate(QString(2000, u'x')).has_value());
}

TEST(DevQR, DecodesRotatedAndTransparentImages)
{
    const QImage code = *DevQR::generate(QStringLiteral("rotated"));
    for (const qreal degrees : {90.0, 180.0, 30.0}) {
        const QImage canvas = canvasWith(QSize(600, 600), {{code, QPoint(150, 150), degrees}});
        EXPECT_EQ(DevQR::decode(canvas), QStringLiteral("rotated")) << degrees;
    }
    // Black modules on a transparent background read as on white.
    QImage transparent(code.size(), QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    for (int y = 0; y < code.height(); ++y)
        for (int x = 0; x < code.width(); ++x)
            if (qGray(code.pixel(x, y)) == 0)
                transparent.setPixel(x, y, qRgba(0, 0, 0, 255));
    EXPECT_EQ(DevQR::decode(transparent), QStringLiteral("rotated"));
}

TEST(DevQR, TwoCodesGiveOneOfTheirMessages)
{
    const QImage first = *DevQR::generate(QStringLiteral("first"));
    const QImage second = *DevQR::generate(QStringLiteral("second"));
    const QImage canvas = canvasWith(QSize(900, 400), {{first, QPoint(40, 60), 0}, {second, QPoint(520, 60), 0}});
    const auto message = DevQR::decode(canvas);
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(*message == QStringLiteral("first") || *message == QStringLiteral("second")) << message->toStdString();
}

TEST(DevQR, NothingWithoutACode)
{
    EXPECT_FALSE(DevQR::decode(QImage()).has_value());
    QImage blank(300, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_FALSE(DevQR::decode(blank).has_value());
    QImage noise(300, 300, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, ((x * 7 + y * 13) % 5) < 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    EXPECT_FALSE(DevQR::decode(noise).has_value());
}
