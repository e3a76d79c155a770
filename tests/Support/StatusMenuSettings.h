#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QDBusConnection;

namespace tavrix::test {

class XDisplay;

// The settings window of the real application, reached as a user does.
struct StatusMenuSettings {
    static constexpr QSize windowSize{870, 800};

    // The status item's context menu, as the tray host asks for it, then its Settings row: the
    // first row, a divider, then Settings. The settings window's rectangle once the window
    // manager has stopped moving it; nothing, with the failure recorded, when a step did not happen.
    static std::optional<QRect> open(const XDisplay &display, const QDBusConnection &bus, const QString &item, qint64 pid);
};

// Keeps this process's own settings objects away from the application's files while it lives.
struct SeparateSettingsFolders {
    SeparateSettingsFolders();
    ~SeparateSettingsFolders();
    SeparateSettingsFolders(const SeparateSettingsFolders &) = delete;
    SeparateSettingsFolders &operator=(const SeparateSettingsFolders &) = delete;
};

} // namespace tavrix::test
