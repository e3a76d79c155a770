#include "DAVev/Core/BrandCatalog.h"

#include <gtest/gtest.h>

using tavrix::BrandCatalog;

TEST(BrandCatalog, NamesReachTheirLogoThroughAliasesAndOneDomainEnding)
{
    struct Case {
        std::optional<QString> name;
        std::optional<QString> slug;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt}, {"", std::nullopt}, {"---", std::nullopt}, {"   ", std::nullopt},
        {"GitHub", "github"}, {" github ", "github"}, {"Twitter", "x"}, {"X", "x"}, {"Microsoft Azure", "azure"}, {"Gmail", "google"},
        {"github.com", "github"}, {"docker.io", "docker"}, {"zoom.us", "zoom"}, {"twitch.tv", "twitch"}, {"notion.so", "notion"},
        {"telegram.me", "telegram"}, {"stripe.co", "stripe"}, {"protonmail.com", "proton"},
        {"com", std::nullopt}, {"cisco", std::nullopt}, {"github.co.uk", std::nullopt}, {"Google LLC", std::nullopt},
        {"1Password", "1password"}, {"Auth0", "auth0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BrandCatalog::slug(c.name), c.slug) << c.name.value_or("(none)").toStdString();
}

TEST(BrandCatalog, ANameWithoutALogoGetsItsOwnStableColour)
{
    EXPECT_EQ(BrandCatalog::hue("abc"), 291);
    EXPECT_EQ(BrandCatalog::hue(""), 77);
    EXPECT_EQ(BrandCatalog::hue("?"), 334);
    EXPECT_EQ(BrandCatalog::hue("acme"), 47);
    EXPECT_EQ(BrandCatalog::hue("acme."), 83);
    EXPECT_EQ(BrandCatalog::tileStyle(QString("ACME")), BrandCatalog::tileStyle(QString("acme")));

    const auto none = BrandCatalog::tileStyle(std::nullopt);
    EXPECT_FALSE(none.slug);
    EXPECT_EQ(none.background, QColor::fromHsvF(334 / 360.0f, 0.52f, 0.6f)) << "an absent name takes the colour of \"?\"";
    EXPECT_EQ(none.foreground, QColor(Qt::white));
    const auto github = BrandCatalog::tileStyle(QString("GitHub"));
    EXPECT_EQ(github.slug, "github");
    EXPECT_EQ(github.background, QColor(Qt::white));
    EXPECT_EQ(github.foreground, QColor(Qt::black));
    EXPECT_EQ(BrandCatalog::bundledLogos().size(), 60);
}
