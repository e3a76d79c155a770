#include "DAVev/Panel/PanelTheme.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"

namespace tavrix::panel_theme {

QList<PanelTheme> allCases()
{
    return {PanelTheme::spotlight, PanelTheme::sunset, PanelTheme::clay};
}

QString rawValue(PanelTheme theme)
{
    switch (theme) {
    case PanelTheme::spotlight:
        return QStringLiteral("spotlight");
    case PanelTheme::sunset:
        return QStringLiteral("sunset");
    case PanelTheme::clay:
        return QStringLiteral("clay");
    }
    return {};
}

std::optional<PanelTheme> fromRawValue(const QString &value)
{
    for (PanelTheme theme : allCases()) {
        if (rawValue(theme) == value)
            return theme;
    }
    return std::nullopt;
}

QString titleKey(PanelTheme theme)
{
    return QStringLiteral("theme.") + rawValue(theme) + QStringLiteral(".name");
}

QString subtitleKey(PanelTheme theme)
{
    return QStringLiteral("theme.") + rawValue(theme) + QStringLiteral(".desc");
}

QString title(PanelTheme theme)
{
    return L10n::string(titleKey(theme));
}

QString subtitle(PanelTheme theme)
{
    return L10n::string(subtitleKey(theme));
}

QColor tint(PanelTheme theme)
{
    switch (theme) {
    case PanelTheme::spotlight:
        return QColor::fromRgbF(0.10f, 0.13f, 0.26f);
    case PanelTheme::sunset:
        return QColor::fromRgbF(0.95f, 0.52f, 0.30f);
    case PanelTheme::clay:
        return QColor::fromRgbF(0.80f, 0.64f, 0.42f);
    }
    return {};
}

QColor base(PanelTheme theme)
{
    return PanelInk::mix(Qt::black, tint(theme), 0.25);
}

std::optional<QString> backgroundImage(PanelTheme theme)
{
    switch (theme) {
    case PanelTheme::spotlight:
        return QStringLiteral("tavrix-bg1");
    case PanelTheme::sunset:
        return QStringLiteral("tavrix-bg2");
    case PanelTheme::clay:
        return std::nullopt;
    }
    return std::nullopt;
}

bool isDark(PanelTheme theme)
{
    return theme == PanelTheme::spotlight;
}

} // namespace tavrix::panel_theme
