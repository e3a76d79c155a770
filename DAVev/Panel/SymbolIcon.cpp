#include "DAVev/Panel/SymbolIcon.h"

#include "DAVev/Core/ModuleBundle.h"

#include <QFile>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace tavrix {

namespace {

const QHash<QString, QString> &table()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("location.fill"), QStringLiteral("find-location-symbolic")},
        {QStringLiteral("mic.fill"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("camera.fill"), QStringLiteral("camera-photo-symbolic")},
        {QStringLiteral("accessibility"), QStringLiteral("preferences-desktop-accessibility-symbolic")},
        {QStringLiteral("rectangle.inset.filled.badge.record"), QStringLiteral("media-record-symbolic")},
        {QStringLiteral("externaldrive.fill"), QStringLiteral("drive-harddisk-symbolic")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("eye"), QStringLiteral("view-reveal-symbolic")},
        {QStringLiteral("eye.slash"), QStringLiteral("view-conceal-symbolic")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("xmark"), QStringLiteral("window-close-symbolic")},
        {QStringLiteral("questionmark"), QStringLiteral("dialog-question-symbolic")},
    };
    return names;
}

// Our SVGs are black shapes with white cut-outs: darkness becomes coverage.
QImage tintByDarkness(QImage image, const QColor &colour)
{
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb tint = colour.rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const double coverage = qAlpha(pixel) / 255.0 * (1 - qGray(pixel) / 255.0) * colour.alphaF();
            line[x] = qRgba(qRed(tint), qGreen(tint), qBlue(tint), int(std::lround(coverage * 255)));
        }
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Theme icons keep their shape; their colours give way to ours.
QImage tintShape(QImage image, const QColor &colour)
{
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    return image;
}

} // namespace

QString SymbolIcon::freedesktopName(const QString &symbol)
{
    return table().value(symbol);
}

QString SymbolIcon::fallbackPath(const QString &symbol)
{
    const auto path = [](const QString &name) { return ModuleBundle::get().resourcePath(QStringLiteral("Icons/") + name + QStringLiteral(".svg")); };
    const QString own = path(symbol);
    return QFile::exists(own) ? own : path(QStringLiteral("questionmark"));
}

QImage SymbolIcon::render(const QString &symbol, double pixelSize, const QColor &colour, double devicePixelRatio)
{
    const int side = std::max(1, int(std::ceil(pixelSize * devicePixelRatio)));
    const QString themeName = freedesktopName(symbol);
    QImage image;
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName)) {
        image = tintShape(QIcon::fromTheme(themeName).pixmap(QSize(side, side)).toImage(), colour);
    } else {
        QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QSvgRenderer svg(fallbackPath(symbol));
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, side, side));
        painter.end();
        image = tintByDarkness(canvas, colour);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

} // namespace tavrix
