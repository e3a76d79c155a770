#pragma once

#include "DAVev/Favorites/BookmarkImportError.h"

#include <QString>
#include <QStringList>

#include <variant>

namespace tavrix {

// Finds the folder of the Firefox profile in use: the first root of `roots()` whose
// "profiles.ini" names a profile; in it, the default of the first [Install…] section, else the
// [Profile…] with Default=1, else the only profile. A profile's path must stay inside its root
// once ".." and links are resolved, or inside the home folder when it is absolute; any other is
// refused with a log line.
class FirefoxProfile {
public:
    // ~/.mozilla/firefox, $XDG_CONFIG_HOME/mozilla/firefox, then the Flatpak and snap folders.
    static QStringList roots();
    static std::variant<QString, BookmarkImportError> folder();
};

} // namespace tavrix
