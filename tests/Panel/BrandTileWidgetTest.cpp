#include "DAVev/Core/BrandCatalog.h"
#include "DAVev/Panel/BrandTile.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace tavrix;

namespace {

constexpr int brandTileSide = 36;

QImage tileOf(const QString &name)
{
    QImage image(brandTileSide, brandTileSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    BrandTile::paint(painter, QRectF(0, 0, brandTileSide, brandTileSide), name, name.left(1).toUpper());
    painter.end();
    return image;
}

} // namespace

// Every slug of the catalogue draws either its artwork on white or, where the bundle has none,
// the letter tile on the name's own colour: never a black letter on white.
TEST(BrandTile, EverySlugOfTheCatalogueDrawsItsLogoOrTheLetterTile)
{
    int logos = 0;
    for (const QString &slug : BrandCatalog::bundledLogos()) {
        const BrandTileStyle style = BrandTile::style(slug);
        // A pixel by the top edge, inside the hairline, shows the ground the tile is filled with.
        const QColor ground = tileOf(slug).pixelColor(brandTileSide / 2, 2);
        if (style.slug) {
            ++logos;
            EXPECT_EQ(style.slug, slug);
            EXPECT_FALSE(BrandTile::logo(slug, brandTileSide - 2 * BrandTile::logoInset, 1.0).isNull()) << slug.toStdString();
            EXPECT_EQ(ground, QColor(Qt::white)) << slug.toStdString();
            continue;
        }
        const BrandTileStyle letter = BrandCatalog::letterStyle(slug);
        EXPECT_EQ(style, letter) << slug.toStdString();
        EXPECT_EQ(style.foreground, QColor(Qt::white)) << slug.toStdString();
        EXPECT_NE(style.background, QColor(Qt::white)) << slug.toStdString();
        EXPECT_LE(std::abs(ground.hue() - letter.background.hue()), 1) << slug.toStdString() << " has no artwork and no colour";
        EXPECT_GT(ground.saturation(), 100) << slug.toStdString();
    }
    EXPECT_EQ(logos, 48) << "the bundle's artwork changed: update the README's list of brands drawn as letters";
}

// A name the catalogue does not know keeps the letter tile; one it knows with artwork, its logo.
TEST(BrandTile, NamesOutsideTheCatalogueAndAliasesOfLogosKeepTheirLook)
{
    EXPECT_EQ(BrandTile::style(QStringLiteral("Acme Bank")), BrandCatalog::tileStyle(QStringLiteral("Acme Bank")));
    EXPECT_EQ(BrandTile::style(QStringLiteral("Gmail")).slug, "google");
    EXPECT_EQ(BrandTile::style(QStringLiteral("Outlook")), BrandCatalog::letterStyle(QStringLiteral("Outlook")))
        << "an alias of a slug without artwork is coloured by the name given";
}
