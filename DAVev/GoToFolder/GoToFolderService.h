#pragma once

#include "DAVev/GoToFolder/GoToFolder.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace tavrix::platform {
class Preferences;
class Workspace;
} // namespace tavrix::platform

namespace tavrix {

class FolderWorker;

// Go-to-folder's logic for the panel: the list for what is typed (completions, or the recents
// while the field is blank), opening a typed path or a chosen entry in the file manager, and
// the recent paths under "goToFolderRecents". All disk work runs on the worker; only the
// newest list request is answered, and older ones still waiting are skipped. Main thread only.
class GoToFolderService : public QObject {
    Q_OBJECT
public:
    static inline const QString recentsKey = QStringLiteral("goToFolderRecents");

    struct Services {
        platform::Preferences &defaults;
        platform::Workspace &workspace;
        FolderWorker &worker;
        // Shows a short message with a symbol (the toast).
        std::function<void(const QString &text, const QString &symbol)> notify;
    };

    explicit GoToFolderService(Services services, QObject *parent = nullptr);
    ~GoToFolderService() override;

    // `done` hears the entries and whether they are the recents, unless a newer request came.
    using ListDone = std::function<void(const QList<GoToFolderEntry> &entries, bool recents)>;
    void list(const QString &text, int limit, ListDone done);
    // Reveals the typed path when something is there and records it as typed; `done` hears
    // whether it was there. Blank text is never there.
    void open(const QString &text, std::function<void(bool opened)> done);
    // Reveals a chosen entry as it was listed (no test that it is still there) and records it.
    void openEntry(const GoToFolderEntry &entry);

    // As stored, newest first; a value of another type reads as none.
    QStringList recentPaths() const;

private:
    void reveal(const QString &path, bool isDir);
    void revealFailed(const QString &path, const QString &error);
    void addRecent(const QString &path);

    Services m_services;
    std::shared_ptr<std::atomic<quint64>> m_generation = std::make_shared<std::atomic<quint64>>(0);
};

} // namespace tavrix
