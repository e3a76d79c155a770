#include "DAVev/Panel/SymbolIcon.h"

#include "DAVev/Core/ModuleBundle.h"
#include "DAVev/Panel/PanelImageCache.h"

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
        {QStringLiteral("plus"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("questionmark"), QStringLiteral("dialog-question-symbolic")},
        // The launcher's feature tiles, its header and the binding picker.
        {QStringLiteral("camera.viewfinder"), QStringLiteral("camera-photo-symbolic")},
        {QStringLiteral("record.circle"), QStringLiteral("media-record-symbolic")},
        {QStringLiteral("lock.fill"), QStringLiteral("system-lock-screen-symbolic")},
        {QStringLiteral("macwindow.on.rectangle"), QStringLiteral("user-desktop-symbolic")},
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("edit-paste-symbolic")},
        {QStringLiteral("keyboard"), QStringLiteral("input-keyboard-symbolic")},
        {QStringLiteral("bookmark.fill"), QStringLiteral("bookmark-new-symbolic")},
        {QStringLiteral("eyedropper"), QStringLiteral("color-select-symbolic")},
        {QStringLiteral("rectangle.tophalf.filled"), QStringLiteral("go-top-symbolic")},
        {QStringLiteral("rectangle.bottomhalf.filled"), QStringLiteral("go-bottom-symbolic")},
        {QStringLiteral("rectangle.center.inset.filled"), QStringLiteral("zoom-fit-best-symbolic")},
        {QStringLiteral("rectangle.inset.topleft.filled"), QStringLiteral("view-grid-symbolic")},
        {QStringLiteral("rectangle.inset.topright.filled"), QStringLiteral("view-grid-symbolic")},
        {QStringLiteral("rectangle.inset.bottomleft.filled"), QStringLiteral("view-grid-symbolic")},
        {QStringLiteral("rectangle.inset.bottomright.filled"), QStringLiteral("view-grid-symbolic")},
        {QStringLiteral("rectangle.lefthalf.filled"), QStringLiteral("view-dual-symbolic")},
        {QStringLiteral("rectangle.righthalf.filled"), QStringLiteral("view-dual-symbolic")},
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("view-fullscreen-symbolic")},
        {QStringLiteral("macwindow.badge.plus"), QStringLiteral("video-display-symbolic")},
        {QStringLiteral("doc.richtext"), QStringLiteral("accessories-text-editor-symbolic")},
        {QStringLiteral("calendar"), QStringLiteral("x-office-calendar-symbolic")},
        {QStringLiteral("cloud.sun.fill"), QStringLiteral("weather-few-clouds-symbolic")},
        {QStringLiteral("sun.max.fill"), QStringLiteral("weather-clear-symbolic")},
        {QStringLiteral("moon.stars.fill"), QStringLiteral("weather-clear-night-symbolic")},
        {QStringLiteral("cloud.moon.fill"), QStringLiteral("weather-few-clouds-night-symbolic")},
        {QStringLiteral("cloud.fill"), QStringLiteral("weather-overcast-symbolic")},
        {QStringLiteral("cloud.fog.fill"), QStringLiteral("weather-fog-symbolic")},
        {QStringLiteral("cloud.drizzle.fill"), QStringLiteral("weather-showers-scattered-symbolic")},
        {QStringLiteral("cloud.rain.fill"), QStringLiteral("weather-showers-symbolic")},
        {QStringLiteral("cloud.snow.fill"), QStringLiteral("weather-snow-symbolic")},
        {QStringLiteral("cloud.bolt.rain.fill"), QStringLiteral("weather-storm-symbolic")},
        {QStringLiteral("lock.shield.fill"), QStringLiteral("security-high-symbolic")},
        {QStringLiteral("shareplay"), QStringLiteral("emblem-shared-symbolic")},
        {QStringLiteral("paperplane.fill"), QStringLiteral("mail-send-symbolic")},
        {QStringLiteral("wrench.and.screwdriver.fill"), QStringLiteral("applications-engineering-symbolic")},
        {QStringLiteral("photo"), QStringLiteral("image-x-generic-symbolic")},
        {QStringLiteral("clipboard"), QStringLiteral("edit-paste-symbolic")},
        {QStringLiteral("trash"), QStringLiteral("user-trash-symbolic")},
        {QStringLiteral("pin"), QStringLiteral("view-pin-symbolic")},
        {QStringLiteral("pin.fill"), QStringLiteral("view-pin-symbolic")},
        {QStringLiteral("textformat"), QStringLiteral("format-text-plaintext-symbolic")},
        {QStringLiteral("doc.plaintext"), QStringLiteral("text-x-generic-symbolic")},
        {QStringLiteral("note.text"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("tray.and.arrow.down.fill"), QStringLiteral("folder-download-symbolic")},
        {QStringLiteral("folder"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("square.grid.2x2.fill"), QStringLiteral("view-app-grid-symbolic")},
        {QStringLiteral("folder.fill.badge.gearshape"), QStringLiteral("folder-open-symbolic")},
        {QStringLiteral("globe"), QStringLiteral("web-browser-symbolic")},
        {QStringLiteral("app.dashed"), QStringLiteral("application-x-executable-symbolic")},
        {QStringLiteral("app.fill"), QStringLiteral("application-x-executable-symbolic")},
        {QStringLiteral("doc.fill"), QStringLiteral("text-x-generic-symbolic")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("gearshape"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("power"), QStringLiteral("system-shutdown-symbolic")},
        // The settings window, its diagnostics and help pages.
        {QStringLiteral("paintpalette.fill"), QStringLiteral("applications-graphics-symbolic")},
        {QStringLiteral("sparkles"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("stethoscope"), QStringLiteral("system-run-symbolic")},
        {QStringLiteral("hand.raised.fill"), QStringLiteral("preferences-system-privacy-symbolic")},
        {QStringLiteral("book"), QStringLiteral("help-contents-symbolic")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("document-send-symbolic")},
        {QStringLiteral("desktopcomputer"), QStringLiteral("computer-symbolic")},
        // The nearby devices a picker lists.
        {QStringLiteral("iphone"), QStringLiteral("phone-symbolic")},
        {QStringLiteral("ipad"), QStringLiteral("tablet-symbolic")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("computer-laptop-symbolic")},
        {QStringLiteral("tv"), QStringLiteral("tv-symbolic")},
        {QStringLiteral("dot.radiowaves.left.and.right"), QStringLiteral("network-wireless-symbolic")},
        // The sending panel.
        {QStringLiteral("airplayaudio"), QStringLiteral("send-to-symbolic")},
        {QStringLiteral("arrow.down.to.line"), QStringLiteral("go-bottom-symbolic")},
        {QStringLiteral("doc.badge.plus"), QStringLiteral("document-new-symbolic")},
        {QStringLiteral("lock.shield"), QStringLiteral("security-medium-symbolic")},
        {QStringLiteral("rectangle.3.group"), QStringLiteral("view-grid-symbolic")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("edit-find-symbolic")},
        {QStringLiteral("minus.circle.fill"), QStringLiteral("list-remove-symbolic")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("circle"), QStringLiteral("radio-symbolic")},
        {QStringLiteral("tray.full"), QStringLiteral("view-list-symbolic")},
        {QStringLiteral("exclamationmark.keyboard"), QStringLiteral("input-keyboard-symbolic")},
        {QStringLiteral("chevron.up"), QStringLiteral("pan-up-symbolic")},
        {QStringLiteral("chevron.down"), QStringLiteral("pan-down-symbolic")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("view-app-grid-symbolic")},
        {QStringLiteral("wand.and.stars"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous-symbolic")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next-symbolic")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("system-search-symbolic")},
        {QStringLiteral("plus.app"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("arrow.up.forward.app"), QStringLiteral("go-jump-symbolic")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select-symbolic")},
        // The system monitor's cards.
        {QStringLiteral("memorychip"), QStringLiteral("media-flash-symbolic")},
        {QStringLiteral("network"), QStringLiteral("network-wired-symbolic")},
        {QStringLiteral("battery.100"), QStringLiteral("battery-full-symbolic")},
        {QStringLiteral("arrow.down"), QStringLiteral("go-down-symbolic")},
        {QStringLiteral("arrow.up"), QStringLiteral("go-up-symbolic")},
        // The calendar.
        {QStringLiteral("sunrise"), QStringLiteral("daytime-sunrise-symbolic")},
        {QStringLiteral("sunset"), QStringLiteral("daytime-sunset-symbolic")},
        // The toolbox; its other symbols are bundled only.
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("doc.on.doc.fill"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("arrow.right"), QStringLiteral("go-next-symbolic")},
        // The capture toolbar; shapes the icon theme lacks come from our own SVGs.
        {QStringLiteral("text.viewfinder"), QStringLiteral("scanner-symbolic")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo-symbolic")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("document-save-symbolic")},
        {QStringLiteral("paintpalette"), QStringLiteral("color-select-symbolic")},
        // The scratchpad, go-to-folder and the drop shelf.
        {QStringLiteral("tray.and.arrow.down"), QStringLiteral("folder-download-symbolic")},
        {QStringLiteral("text.alignleft"), QStringLiteral("format-justify-left-symbolic")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("edit-clear-symbolic")},
        // The account page; the provider marks are bundled only.
        {QStringLiteral("envelope"), QStringLiteral("mail-unread-symbolic")},
        {QStringLiteral("lock"), QStringLiteral("changes-prevent-symbolic")},
        // Shared by unrelated features: syncing, and merging one into another.
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("emblem-synchronizing-symbolic")},
        {QStringLiteral("arrow.triangle.merge"), QStringLiteral("vcs-merge-request-symbolic")},
        // The authenticator's sheets: adding and the recovery code.
        {QStringLiteral("link"), QStringLiteral("insert-link-symbolic")},
        {QStringLiteral("key.horizontal.fill"), QStringLiteral("dialog-password-symbolic")},
        {QStringLiteral("checkmark.shield.fill"), QStringLiteral("security-high-symbolic")},
        // The recording bars; play and pause also serve the notch view and the video editor.
        {QStringLiteral("speaker.wave.2.fill"), QStringLiteral("audio-volume-high-symbolic")},
        {QStringLiteral("speaker.slash.fill"), QStringLiteral("audio-volume-muted-symbolic")},
        {QStringLiteral("mic.slash.fill"), QStringLiteral("microphone-disabled-symbolic")},
        {QStringLiteral("video.fill"), QStringLiteral("camera-video-symbolic")},
        {QStringLiteral("video.slash.fill"), QStringLiteral("camera-disabled-symbolic")},
        {QStringLiteral("pause.fill"), QStringLiteral("media-playback-pause-symbolic")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start-symbolic")},
        // The Markdown editor's formatting strip; its other symbols are bundled only.
        {QStringLiteral("bold"), QStringLiteral("format-text-bold-symbolic")},
        {QStringLiteral("italic"), QStringLiteral("format-text-italic-symbolic")},
        {QStringLiteral("underline"), QStringLiteral("format-text-underline-symbolic")},
        {QStringLiteral("strikethrough"), QStringLiteral("format-text-strikethrough-symbolic")},
        {QStringLiteral("list.bullet"), QStringLiteral("view-list-bullet-symbolic")},
        {QStringLiteral("list.number"), QStringLiteral("view-list-ordered-symbolic")},
        {QStringLiteral("minus"), QStringLiteral("list-remove-symbolic")},
        // The video editor's trim label.
        {QStringLiteral("scissors"), QStringLiteral("edit-cut-symbolic")},
        // The favourites panels.
        {QStringLiteral("bookmark"), QStringLiteral("user-bookmarks-symbolic")},
        {QStringLiteral("tray"), QStringLiteral("mail-inbox-symbolic")},
        {QStringLiteral("ellipsis"), QStringLiteral("view-more-horizontal-symbolic")},
        {QStringLiteral("rectangle.portrait.and.arrow.forward"), QStringLiteral("document-import-symbolic")},
        // The notch view's stop button and countdown.
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop-symbolic")},
        {QStringLiteral("timer"), QStringLiteral("alarm-symbolic")},
        // The Markdown editor's top bar.
        {QStringLiteral("sidebar.left"), QStringLiteral("sidebar-show-symbolic")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("rectangle.split.2x1"), QStringLiteral("view-dual-symbolic")},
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
    const QByteArray key = (PanelImageKey("symbol") << symbol << pixelSize << colour << devicePixelRatio).bytes();
    return PanelImageCache::shared().image(key, [&] { return draw(symbol, pixelSize, colour, devicePixelRatio); });
}

QImage SymbolIcon::draw(const QString &symbol, double pixelSize, const QColor &colour, double devicePixelRatio)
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
