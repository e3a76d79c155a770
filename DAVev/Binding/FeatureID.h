#pragma once

#include <QString>

namespace tavrix {

// The ids of the built-in features that the system itself writes into bindings. A feature
// action carries its id as plain text, so any text is a valid id; which ids have a handler is
// decided where handlers are registered. The value, not the constant's name, is what bindings
// files store: `windowNewDesktop` is stored as "windowNextDisplay".
namespace FeatureID {

inline const QString screenshot = QStringLiteral("screenshot");
inline const QString longScreenshot = QStringLiteral("longScreenshot");
inline const QString record = QStringLiteral("record");
inline const QString lockScreen = QStringLiteral("lockScreen");
inline const QString showDesktop = QStringLiteral("showDesktop");
inline const QString translate = QStringLiteral("translate");
inline const QString clipboard = QStringLiteral("clipboard");
inline const QString shortcuts = QStringLiteral("shortcuts");
inline const QString bookmark = QStringLiteral("bookmark");
inline const QString colorPicker = QStringLiteral("colorPicker");
inline const QString markdown = QStringLiteral("markdown");
inline const QString calendar = QStringLiteral("calendar");
inline const QString weather = QStringLiteral("weather");
inline const QString authenticator = QStringLiteral("authenticator");
inline const QString airdrop = QStringLiteral("airdrop");
inline const QString airdropQuick = QStringLiteral("airdropQuick");
inline const QString systemMonitor = QStringLiteral("systemMonitor");
inline const QString showHiddenFiles = QStringLiteral("showHiddenFiles");
inline const QString toolbox = QStringLiteral("toolbox");
inline const QString imageTools = QStringLiteral("imageTools");
inline const QString scratchpad = QStringLiteral("scratchpad");
inline const QString dropShelf = QStringLiteral("dropShelf");
inline const QString goToFolder = QStringLiteral("goToFolder");
inline const QString appDock = QStringLiteral("appDock");
inline const QString folderDock = QStringLiteral("folderDock");
inline const QString windowTopHalf = QStringLiteral("windowTopHalf");
inline const QString windowBottomHalf = QStringLiteral("windowBottomHalf");
inline const QString windowCenter = QStringLiteral("windowCenter");
inline const QString windowTopLeft = QStringLiteral("windowTopLeft");
inline const QString windowTopRight = QStringLiteral("windowTopRight");
inline const QString windowBottomLeft = QStringLiteral("windowBottomLeft");
inline const QString windowBottomRight = QStringLiteral("windowBottomRight");
inline const QString windowLeftHalf = QStringLiteral("windowLeftHalf");
inline const QString windowRightHalf = QStringLiteral("windowRightHalf");
inline const QString windowMaximize = QStringLiteral("windowMaximize");
inline const QString windowNewDesktop = QStringLiteral("windowNextDisplay");

} // namespace FeatureID

} // namespace tavrix
