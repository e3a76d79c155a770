#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace tavrix {

// The look of one brand tile: a logo on white when the catalogue carries one, else a letter
// in `foreground` on the name's own colour.
struct BrandTileStyle {
    std::optional<QString> slug;
    QColor background;
    QColor foreground;
    bool operator==(const BrandTileStyle &) const = default;
};

// Turns a free-text service name ("GitHub", "github.com", "Gmail") into the slug of a logo
// that ships with the application, and gives every other name a stable colour of its own.
// Pure; any thread.
class BrandCatalog {
public:
    static std::optional<QString> slug(const std::optional<QString> &name);
    static BrandTileStyle tileStyle(const std::optional<QString> &name);
    // The initial's tile: the name's own colour (that of "?" without a name), white ink.
    static BrandTileStyle letterStyle(const std::optional<QString> &name);
    // The hue, 0...359, of a name without a logo: FNV-1a over its lower-cased UTF-8 bytes.
    static int hue(const QString &name);
    static const QStringList &bundledLogos();
};

} // namespace tavrix
