#pragma once

#include <QString>
#include <QStringList>

namespace tavrix {

// Where every data file lives: the data folder "Tavrix" under $XDG_DATA_HOME and the names
// inside it. Paths are built afresh on each request and the folders they need are (re)created
// owner-only, so a data folder deleted while the system runs comes back at the next request.
// Links are never followed: a link where a data folder should be is logged and set aside.
class AppPaths {
public:
    // What became of links found where data folders should be, for the user, each said once:
    // the texts not yet taken. Any thread.
    static QStringList takeLinkNotices();

    static QString supportDirectory();
    static QString bindingsFile();
    // "bindings-" + layer name + ".json"
    static QString layerBindingsFile(const QString &layerName);
    static QString appDockFile();
    static QString folderDockFile();
    static QString clipboardStoreFile();
    static QString clipboardBlobsDirectory();
    static QString favoritesStoreFile();
    static QString scratchpadFile();
    static QString dropShelfFile();
    static QString dropShelfBlobsDirectory();
    // The stores a quit could not save, reserved at start for the next one to read.
    static QString unsavedAtQuitFile();
    // The Markdown editor's untitled text, kept through a quit that could not ask about it.
    static QString keptMarkdownFile();
    // "favicons": one PNG per site.
    static QString faviconsDirectory();
    // logs/tavrix.log; the folder "logs" is created, the file is not.
    static QString logFile();

    // Sets the file's permissions to 0600, unless it is a link; errors (a missing file too) are
    // ignored.
    static void protectFile(const QString &path);

private:
    static QString ensureDirectory(const QString &path);
    static QString fileInSupport(const QString &name);
};

} // namespace tavrix
