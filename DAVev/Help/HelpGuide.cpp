#include "DAVev/Help/HelpGuide.h"

#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"

#include <QHash>

namespace tavrix {

namespace {

// Linux names the launcher's layers by their Alt keys.
QString leftHint(const QString &keys)
{
    return LauncherModifier::chordHint(LauncherModifier::leftOption, keys);
}

HelpEntry entry(const char *id, const char *icon, double red, double green, double blue, const QString &titleKey)
{
    const QString name = QString::fromLatin1(id);
    return {name, QString::fromLatin1(icon), PanelInk::rgb(red, green, blue), titleKey, QStringLiteral("help.d.") + name};
}

HelpEntry feature(const char *id, const char *icon, double red, double green, double blue)
{
    return entry(id, icon, red, green, blue, QStringLiteral("feature.") + QString::fromLatin1(id));
}

const QHash<QString, QString> &arrows()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("Left"), QStringLiteral("\u2190")},
        {QStringLiteral("Right"), QStringLiteral("\u2192")},
        {QStringLiteral("Up"), QStringLiteral("\u2191")},
        {QStringLiteral("Down"), QStringLiteral("\u2193")},
    };
    return table;
}

bool isFeature(const Binding &binding, const QString &id)
{
    return binding.action.kind() == ActionRef::Kind::feature && binding.action.detail() == id;
}

// The window row lists the left layer's arrow keys that place windows, in list order.
QString windowHotkey(const QList<Binding> &left, bool globalArrowShortcuts)
{
    if (!globalArrowShortcuts)
        return L10n::string(QStringLiteral("help.hotkey.panelOnly"));
    static const QStringList placements{FeatureID::windowLeftHalf, FeatureID::windowRightHalf, FeatureID::windowMaximize,
                                        FeatureID::windowNewDesktop};
    QString keys;
    for (const Binding &binding : left) {
        if (arrows().contains(binding.chord.token) && binding.action.kind() == ActionRef::Kind::feature &&
            placements.contains(binding.action.detail()))
            keys += arrows().value(binding.chord.token);
    }
    return keys.isEmpty() ? QString() : leftHint(keys);
}

QString featureHotkey(const QString &featureId, const QList<Binding> &left, const QList<Binding> &right)
{
    for (const Binding &binding : left) {
        if (isFeature(binding, featureId))
            return leftHint(HelpGuide::symbol(binding.chord.token));
    }
    for (const Binding &binding : right) {
        if (isFeature(binding, featureId))
            return LauncherModifier::chordHint(LauncherModifier::rightOption, HelpGuide::symbol(binding.chord.token));
    }
    return {};
}

} // namespace

const std::vector<HelpEntry> &HelpGuide::entries()
{
    static const std::vector<HelpEntry> rows{
        entry("mainPanel", "square.grid.2x2", 0.43, 0.38, 0.85, QStringLiteral("help.t.mainPanel")),
        feature("clipboard", "doc.on.clipboard", 0.17, 0.66, 0.55),
        feature("scratchpad", "note.text", 0.88, 0.66, 0.24),
        feature("dropShelf", "tray.and.arrow.down.fill", 0.55, 0.58, 0.84),
        feature("goToFolder", "folder", 0.37, 0.63, 0.82),
        feature("appDock", "square.grid.2x2.fill", 0.30, 0.43, 0.94),
        feature("folderDock", "folder.fill", 0.36, 0.60, 0.80),
        feature("screenshot", "camera.viewfinder", 0.18, 0.52, 0.87),
        feature("record", "record.circle", 0.86, 0.30, 0.30),
        feature("bookmark", "bookmark.fill", 0.85, 0.35, 0.45),
        feature("markdown", "doc.richtext", 0.36, 0.55, 0.95),
        feature("authenticator", "lock.shield.fill", 0.40, 0.52, 0.95),
        feature("airdrop", "shareplay", 0.30, 0.62, 0.86),
        feature("imageTools", "photo", 0.36, 0.68, 0.62),
        feature("shortcuts", "keyboard", 0.55, 0.55, 0.62),
        entry("window", "macwindow.on.rectangle", 0.30, 0.55, 0.78, QStringLiteral("help.t.window")),
        feature("systemMonitor", "gauge.with.dots.needle.bottom.50percent", 0.45, 0.58, 1.00),
        feature("toolbox", "wrench.and.screwdriver.fill", 0.55, 0.44, 0.82),
        entry("hiddenFiles", "eye", 0.30, 0.62, 0.55, QStringLiteral("feature.showHiddenFiles")),
    };
    return rows;
}

QString HelpGuide::displayedHotkey(const HelpEntry &entry, const QList<Binding> &left, const QList<Binding> &right,
                                   bool globalArrowShortcuts)
{
    if (entry.id == QLatin1String("mainPanel"))
        return L10n::string(QStringLiteral("key.alt")) + QLatin1Char(' ') + L10n::string(QStringLiteral("key.alt"));
    if (entry.id == QLatin1String("window"))
        return windowHotkey(left, globalArrowShortcuts);
    const QString featureId = entry.id == QLatin1String("hiddenFiles") ? FeatureID::showHiddenFiles : entry.id;
    return featureHotkey(featureId, left, right);
}

QString HelpGuide::symbol(const QString &token)
{
    return arrows().value(token, token);
}

} // namespace tavrix
