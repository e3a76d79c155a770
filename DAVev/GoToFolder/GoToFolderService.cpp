#include "DAVev/GoToFolder/GoToFolderService.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/GoToFolder/FolderWorker.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Workspace/Workspace.h"

#include <QPointer>

namespace tavrix {

namespace {

const QString goToFolderCategory = QStringLiteral("gotofolder");

} // namespace

GoToFolderService::GoToFolderService(Services services, QObject *parent) : QObject(parent), m_services(std::move(services))
{
}

GoToFolderService::~GoToFolderService() = default;

QStringList GoToFolderService::recentPaths() const
{
    return m_services.defaults.stringListValue(recentsKey).value_or(QStringList());
}

void GoToFolderService::list(const QString &text, int limit, ListDone done)
{
    const quint64 generation = ++*m_generation;
    const bool recents = GoToFolder::trimmed(text).isEmpty();
    const QStringList stored = recents ? recentPaths() : QStringList();
    m_services.worker.submit([latest = m_generation, generation, recents, stored, text, limit, self = QPointer(this),
                              done = std::move(done)]() -> std::function<void()> {
        if (*latest != generation)
            return {};
        QList<GoToFolderEntry> entries = recents ? GoToFolder::existing(stored) : GoToFolder::completions(text, limit);
        return [latest, generation, recents, self, done, entries = std::move(entries)] {
            if (self && *latest == generation)
                done(entries, recents);
        };
    });
}

void GoToFolderService::open(const QString &text, std::function<void(bool opened)> done)
{
    const QString typed = GoToFolder::typedPath(text);
    if (typed.isEmpty()) {
        done(false);
        return;
    }
    m_services.worker.submit([typed, self = QPointer(this), done = std::move(done)]() -> std::function<void()> {
        const std::optional<bool> isDir = GoToFolder::folderFlag(typed);
        return [typed, isDir, self, done] {
            if (!self)
                return;
            if (isDir) {
                self->reveal(GoToFolder::absolute(typed), *isDir);
                self->addRecent(typed);
            }
            done(isDir.has_value());
        };
    });
}

void GoToFolderService::openEntry(const GoToFolderEntry &entry)
{
    reveal(entry.path, entry.isDir);
    addRecent(entry.path);
}

// A folder opens as a window of its own, a file is shown selected in its folder; neither is
// ever opened or run. The path is recorded whatever the file manager does.
void GoToFolderService::reveal(const QString &path, bool isDir)
{
    platform::Workspace &workspace = m_services.workspace;
    if (!isDir) {
        workspace.revealItems({path}, [self = QPointer(this), path](std::optional<QString> error) {
            if (self && error)
                self->revealFailed(path, *error);
        });
        return;
    }
    workspace.showFolder(path, [self = QPointer(this), path](std::optional<QString> error) {
        if (!self || !error)
            return;
        // No file manager answered: the folder's own default application shows it.
        const platform::LaunchOutcome opened = self->m_services.workspace.openFile(path);
        if (!opened.ok())
            self->revealFailed(path, *error + QStringLiteral("; ") + opened.error);
    });
}

void GoToFolderService::revealFailed(const QString &path, const QString &error)
{
    Log::error(goToFolderCategory, QStringLiteral("could not show %1: %2").arg(path, error));
    if (m_services.notify)
        m_services.notify(L("gotofolder.revealFailed"), QStringLiteral("exclamationmark.triangle.fill"));
}

void GoToFolderService::addRecent(const QString &path)
{
    m_services.defaults.set(recentsKey, GoToFolder::withRecent(recentPaths(), path));
}

} // namespace tavrix
