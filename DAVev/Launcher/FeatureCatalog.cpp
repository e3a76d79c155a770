#include "DAVev/Launcher/FeatureCatalog.h"

#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Core/L10n.h"

namespace tavrix {

QString FeatureDescriptor::name() const
{
    return L10n::string(nameKey);
}

namespace FeatureCatalog {

namespace {

FeatureDescriptor entry(const QString &id, const QString &systemImage, RGBAColor color)
{
    return {id, QStringLiteral("feature.") + id, systemImage, color};
}

} // namespace

const QList<FeatureDescriptor> &all()
{
    static const QList<FeatureDescriptor> table = [] {
        namespace F = FeatureID;
        const RGBAColor window{0.3, 0.55, 0.78, 1};
        return QList<FeatureDescriptor>{
            entry(F::screenshot, QStringLiteral("camera.viewfinder"), {0, 0.55, 1, 1}),
            entry(F::record, QStringLiteral("record.circle"), {0.86, 0.27, 0.3, 1}),
            entry(F::lockScreen, QStringLiteral("lock.fill"), {0.42, 0.45, 0.72, 1}),
            entry(F::showDesktop, QStringLiteral("macwindow.on.rectangle"), {0.58, 0.4, 0.85, 1}),
            entry(F::clipboard, QStringLiteral("doc.on.clipboard"), {0.2, 0.62, 0.55, 1}),
            entry(F::shortcuts, QStringLiteral("keyboard"), {0.95, 0.62, 0.18, 1}),
            entry(F::bookmark, QStringLiteral("bookmark.fill"), {0.93, 0.4, 0.47, 1}),
            entry(F::colorPicker, QStringLiteral("eyedropper"), {0.78, 0.35, 0.62, 1}),
            entry(F::windowTopHalf, QStringLiteral("rectangle.tophalf.filled"), window),
            entry(F::windowBottomHalf, QStringLiteral("rectangle.bottomhalf.filled"), window),
            entry(F::windowCenter, QStringLiteral("rectangle.center.inset.filled"), window),
            entry(F::windowTopLeft, QStringLiteral("rectangle.inset.topleft.filled"), window),
            entry(F::windowTopRight, QStringLiteral("rectangle.inset.topright.filled"), window),
            entry(F::windowBottomLeft, QStringLiteral("rectangle.inset.bottomleft.filled"), window),
            entry(F::windowBottomRight, QStringLiteral("rectangle.inset.bottomright.filled"), window),
            entry(F::windowLeftHalf, QStringLiteral("rectangle.lefthalf.filled"), window),
            entry(F::windowRightHalf, QStringLiteral("rectangle.righthalf.filled"), window),
            entry(F::windowMaximize, QStringLiteral("arrow.up.left.and.arrow.down.right"), window),
            // The stored id differs from the constant's name, and the text key follows the name.
            {F::windowNewDesktop, QStringLiteral("feature.windowNewDesktop"),
             QStringLiteral("macwindow.badge.plus"), window},
            entry(F::markdown, QStringLiteral("doc.richtext"), {0.36, 0.55, 0.95, 1}),
            entry(F::calendar, QStringLiteral("calendar"), {0.37, 0.45, 0.91, 1}),
            entry(F::weather, QStringLiteral("cloud.sun.fill"), {0.3, 0.62, 0.9, 1}),
            entry(F::authenticator, QStringLiteral("lock.shield.fill"), {0.4, 0.52, 0.95, 1}),
            entry(F::airdrop, QStringLiteral("shareplay"), {0.3, 0.62, 0.86, 1}),
            entry(F::airdropQuick, QStringLiteral("paperplane.fill"), {0.36, 0.55, 0.95, 1}),
            entry(F::systemMonitor, QStringLiteral("gauge.with.dots.needle.bottom.50percent"),
                  {0.45, 0.58, 1, 1}),
            entry(F::showHiddenFiles, QStringLiteral("eye"), {0.3, 0.62, 0.55, 1}),
            entry(F::toolbox, QStringLiteral("wrench.and.screwdriver.fill"), {0.55, 0.5, 0.85, 1}),
            entry(F::imageTools, QStringLiteral("photo"), {0.36, 0.68, 0.62, 1}),
            entry(F::scratchpad, QStringLiteral("note.text"), {0.9, 0.74, 0.36, 1}),
            entry(F::dropShelf, QStringLiteral("tray.and.arrow.down.fill"), {0.55, 0.62, 0.9, 1}),
            entry(F::goToFolder, QStringLiteral("folder"), {0.4, 0.62, 0.82, 1}),
            entry(F::appDock, QStringLiteral("square.grid.2x2.fill"), {0.45, 0.55, 0.95, 1}),
            entry(F::folderDock, QStringLiteral("folder.fill.badge.gearshape"), {0.42, 0.62, 0.82, 1}),
        };
    }();
    return table;
}

std::optional<FeatureDescriptor> descriptor(const QString &id)
{
    for (const FeatureDescriptor &feature : all()) {
        if (feature.id == id)
            return feature;
    }
    return std::nullopt;
}

} // namespace FeatureCatalog

} // namespace tavrix
