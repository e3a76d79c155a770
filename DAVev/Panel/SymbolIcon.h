#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace tavrix {

// The system symbols the panels name, drawn from the installed freedesktop icon theme or,
// where it lacks them, from our own monochrome SVGs in the bundle's Icons folder. Every
// symbol comes out as a single-colour image in the caller's colour.
class SymbolIcon {
public:
    // The freedesktop icon name for a symbol name, empty when the table has none.
    static QString freedesktopName(const QString &symbol);
    // The bundled SVG for a symbol, or the question mark for a symbol we do not know.
    static QString fallbackPath(const QString &symbol);

    // A square image of `pixelSize` device-independent pixels at `devicePixelRatio`, kept in
    // the panels' image cache.
    static QImage render(const QString &symbol, double pixelSize, const QColor &colour, double devicePixelRatio = 1);

private:
    static QImage draw(const QString &symbol, double pixelSize, const QColor &colour, double devicePixelRatio);
};

} // namespace tavrix
