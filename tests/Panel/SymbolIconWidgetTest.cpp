#include "DAVev/Core/ModuleBundle.h"
#include "DAVev/Help/HelpGuide.h"
#include "DAVev/Launcher/FeatureCatalog.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Weather/WeatherCondition.h"
#include "tests/Support/TestPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdint>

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

// Every key of every string table: dotted lowercase texts that are not symbols.
QSet<QString> textKeys()
{
    QSet<QString> keys;
    const QRegularExpression key(QStringLiteral(R"re(^"([^"]+)"\s*=)re"), QRegularExpression::MultilineOption);
    QDirIterator tables(test::testsDir() + "/../DAVev/Resources", {QStringLiteral("*.strings")}, QDir::Files,
                        QDirIterator::Subdirectories);
    while (tables.hasNext()) {
        QFile file(tables.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QRegularExpressionMatch &match : key.globalMatch(QString::fromUtf8(file.readAll())))
            keys.insert(match.captured(1));
    }
    return keys;
}

// The symbol names the product's sources use: the literals on lines that speak of a symbol,
// an icon or a glyph, and the names the symbol table maps; with the names its catalogues hand
// out (features, help rows, weather conditions).
QMap<QString, QString> symbolNamesInUse()
{
    const QSet<QString> keys = textKeys();
    const QRegularExpression context(QStringLiteral("symbol|icon|glyph"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression literal(QStringLiteral(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)*)")re"));
    // Literals on such lines that name something else.
    const QSet<QString> notSymbols{QStringLiteral("symbol"), QStringLiteral("favicons"), QStringLiteral("favorites.badge")};
    QMap<QString, QString> names; // name → where it was seen first
    for (const char *folder : {"/../DAVev", "/../App"}) {
        QDirIterator sources(test::testsDir() + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                             QDir::Files, QDirIterator::Subdirectories);
        while (sources.hasNext()) {
            const QString path = sources.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int index = 0; index < lines.size(); ++index) {
                if (!lines[index].contains(context))
                    continue;
                for (const QRegularExpressionMatch &match : literal.globalMatch(lines[index])) {
                    const QString name = match.captured(1);
                    // Reverse-DNS names are the application's queues and identifiers.
                    if (name.startsWith(QLatin1String("me.melnor.")))
                        continue;
                    if (!keys.contains(name) && !notSymbols.contains(name) && !names.contains(name))
                        names.insert(name, QStringLiteral("%1:%2").arg(QFileInfo(path).fileName()).arg(index + 1));
                }
            }
        }
    }
    for (const FeatureDescriptor &feature : FeatureCatalog::all())
        names.insert(feature.systemImage, QStringLiteral("the feature catalogue"));
    for (const HelpEntry &entry : HelpGuide::entries())
        names.insert(entry.icon, QStringLiteral("the help guide"));
    for (const std::int64_t code : {0, 1, 2, 3, 45, 51, 61, 71, 80, 95})
        for (const bool day : {true, false})
            names.insert(WeatherCondition::from(code, day).symbol(), QStringLiteral("the weather conditions"));
    return names;
}

// With no icon theme every symbol is drawn from a picture of its own: none is missing, none
// is the question mark of an unknown name, none borrows another symbol's picture.
TEST_F(WithoutIconTheme, EverySymbolTheCodeNamesHasItsOwnPicture)
{
    const QMap<QString, QString> names = symbolNamesInUse();
    ASSERT_GT(names.size(), 100) << "the walk found the sources";
    const QImage unknown = SymbolIcon::render(QStringLiteral("tavrix.unknown.symbol"), 24, Qt::white);
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const QString &symbol = it.key();
        const std::string where = symbol.toStdString() + " (" + it.value().toStdString() + ")";
        const QString png = ModuleBundle::get().resourcePath(QStringLiteral("Icons/") + symbol + QStringLiteral(".png"));
        if (QFile::exists(png))
            continue; // a brand mark drawn in its own colours
        EXPECT_EQ(QFileInfo(SymbolIcon::fallbackPath(symbol)).completeBaseName(), symbol) << where << " has no picture of its own";
        const QImage image = SymbolIcon::render(symbol, 24, Qt::white);
        EXPECT_GT(coveredPixels(image), 20) << where;
        if (symbol != QLatin1String("questionmark")) {
            EXPECT_NE(image, unknown) << where;
        }
    }
}

} // namespace
} // namespace tavrix
