#pragma once

#include <QString>

#include <optional>

namespace tavrix::platform {

// Makes this program the desktop's handler of one URL scheme: a hidden entry in
// $XDG_DATA_HOME/applications that runs the executable with the address, set as the default
// for x-scheme-handler/<scheme>. Writing is idempotent; an entry of a moved executable is
// rewritten.
class XdgSchemeHandler {
public:
    // `executable` defaults to the running program.
    XdgSchemeHandler(QString entryName, QString scheme, QString executable = QString());

    QString entryPath() const;
    // Nothing on success, else what went wrong.
    std::optional<QString> ensureRegistered() const;

private:
    std::optional<QString> writeEntry() const;
    std::optional<QString> makeDefault() const;

    QString m_entryName;
    QString m_scheme;
    QString m_executable;
};

} // namespace tavrix::platform
