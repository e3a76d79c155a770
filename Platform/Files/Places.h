#pragma once

#include <QString>

namespace tavrix::platform {

// The user's folders, all taken from the environment (HOME and the XDG variables) at each
// call, so that tests can redirect them to a temporary home.
class Places {
public:
    static QString home();
    static QString dataFolder();   // $XDG_DATA_HOME/Tavrix
    static QString configFolder(); // $XDG_CONFIG_HOME/Tavrix
    static QString desktop();      // the XDG desktop folder
    static QString downloads();    // the XDG download folder
    // A fresh folder only this user can enter (0700), under $XDG_RUNTIME_DIR or the temp folder.
    static QString makePrivateTemporaryFolder(const QString &prefix);
};

} // namespace tavrix::platform
