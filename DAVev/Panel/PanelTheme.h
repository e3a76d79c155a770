#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace tavrix {

// The three visual themes of the floating panels. Only the glass tint, the launcher's
// background picture and the names differ; ink and text styles are the same in every theme.
enum class PanelTheme { spotlight, sunset, clay };

namespace panel_theme {

QList<PanelTheme> allCases();
QString rawValue(PanelTheme theme);
// Exact, case-sensitive.
std::optional<PanelTheme> fromRawValue(const QString &rawValue);
QString titleKey(PanelTheme theme);
QString subtitleKey(PanelTheme theme);
QString title(PanelTheme theme);
QString subtitle(PanelTheme theme);
QColor tint(PanelTheme theme);
// The opaque ground the glass is composed over where nothing shows through it: a deep shade
// of the tint, under which white ink reads.
QColor base(PanelTheme theme);
// Image resource name; nothing for clay.
std::optional<QString> backgroundImage(PanelTheme theme);
// Windows that follow the theme's appearance are dark only for spotlight.
bool isDark(PanelTheme theme);

} // namespace panel_theme

} // namespace tavrix
