#pragma once

#include <QString>

// The names of the shell's panels, as the coordinator's files register and hide them.
namespace tavrix::appcoordinator {

inline const QString launcherName = QStringLiteral("launcher");
inline const QString translateName = QStringLiteral("translate");
inline const QString appDockName = QStringLiteral("appDock");
inline const QString folderDockName = QStringLiteral("folderDock");
inline const QString clipboardName = QStringLiteral("clipboard");
inline const QString calendarName = QStringLiteral("calendar");
inline const QString toolboxName = QStringLiteral("toolbox");
inline const QString imageToolsName = QStringLiteral("imageTools");
inline const QString weatherName = QStringLiteral("weather");
inline const QString scratchpadName = QStringLiteral("scratchpad");
inline const QString dropShelfName = QStringLiteral("dropShelf");
inline const QString goToFolderName = QStringLiteral("goToFolder");
inline const QString authenticatorName = QStringLiteral("authenticator");
inline const QString shortcutsName = QStringLiteral("shortcuts");
inline const QString nearbyShareName = QStringLiteral("nearbyShare");
inline const QString airDropName = QStringLiteral("airdrop");
inline const QString bookmarkName = QStringLiteral("bookmark");
inline const QString favoritesName = QStringLiteral("favorites");

} // namespace tavrix::appcoordinator
