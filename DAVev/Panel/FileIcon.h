#pragma once

#include <QIcon>
#include <QString>

namespace tavrix {

// The desktop's icon for a path a binding names: an application's own icon for a .desktop
// file, the folder icon for a folder, the file type's icon otherwise. The path is not required
// to exist; a leading "~" stands for the home folder.
class FileIcon {
public:
    static QIcon forPath(const QString &path);
    // The theme's icon of an application without one of its own.
    static QIcon genericApplication();
    static QString expandTilde(const QString &path);
};

} // namespace tavrix
