#pragma once

#include "Platform/Application/LoginItemService.h"

namespace tavrix::platform {

// The login item as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/me.melnor.tavrix.desktop
// starting this executable. An entry switched off by the desktop (Hidden=true or
// X-GNOME-Autostart-enabled=false) counts as not registered; registering writes it afresh.
class XdgAutostartLoginItem final : public LoginItemService {
public:
    // `executable` defaults to the running program.
    explicit XdgAutostartLoginItem(QString executable = QString());

    LoginItemStatus status() override;
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;

    static QString entryPath();
    // The Exec= value that runs `program` with no arguments, quoted and escaped by the
    // desktop-entry rules (so no character of the path means anything).
    static QString execValue(const QString &program);

private:
    QString m_executable;
};

} // namespace tavrix::platform
