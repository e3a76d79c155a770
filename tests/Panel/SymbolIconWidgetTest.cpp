#include "DAVev/Panel/SymbolIcon.h"

#include <QFileInfo>
#include <QIcon>

#include <gtest/gtest.h>

namespace tavrix {
namespace {

// No icon theme at all, as in a bare session, for the life of one test.
class WithoutIconTheme : public ::testing::Test {
protected:
    void SetUp() override
    {
        QIcon::setThemeSearchPaths({});
        QIcon::setFallbackSearchPaths({});
        QIcon::setThemeName(QStringLiteral("tavrix-no-theme"));
    }
    void TearDown() override
    {
        QIcon::setThemeSearchPaths(m_searchPaths);
        QIcon::setFallbackSearchPaths(m_fallbackPaths);
        QIcon::setThemeName(m_theme);
    }

private:
    const QStringList m_searchPaths = QIcon::themeSearchPaths();
    const QStringList m_fallbackPaths = QIcon::fallbackSearchPaths();
    const QString m_theme = QIcon::themeName();
};

int coveredPixels(const QImage &image)
{
    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            covered += qAlpha(image.pixel(x, y)) > 0;
    return covered;
}

// Syncing and merging are drawn by several features; each has a theme name and its own SVG.
TEST_F(WithoutIconTheme, TheSharedSymbolsDrawFromTheirOwnSvgs)
{
    const QImage unknown = SymbolIcon::render(QStringLiteral("tavrix.unknown.symbol"), 31, Qt::white);
    for (const QString &symbol : {QStringLiteral("arrow.triangle.merge"), QStringLiteral("arrow.triangle.2.circlepath")}) {
        EXPECT_FALSE(SymbolIcon::freedesktopName(symbol).isEmpty()) << symbol.toStdString();
        EXPECT_FALSE(QIcon::hasThemeIcon(SymbolIcon::freedesktopName(symbol)));
        EXPECT_EQ(QFileInfo(SymbolIcon::fallbackPath(symbol)).completeBaseName(), symbol);
        const QImage image = SymbolIcon::render(symbol, 31, Qt::white);
        EXPECT_EQ(image.size(), QSize(31, 31));
        EXPECT_GT(coveredPixels(image), 40) << symbol.toStdString();
        EXPECT_NE(image, unknown) << symbol.toStdString();
    }
}

} // namespace
} // namespace tavrix
