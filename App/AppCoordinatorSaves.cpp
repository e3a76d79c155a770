#include "App/AppCoordinator.h"

#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/UI/ToastController.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/SaveLedger.h"
#include "Platform/Files/SaveState.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>

#include <cstdio>

namespace tavrix {

namespace {

const QString storeCategory = QStringLiteral("store");

// What the user knows a store by, from the name of its file; a document by its own file name.
QString shownName(const QString &fileName)
{
    static const QHash<QString, QString> keys{
        {QStringLiteral("clipboard.json"), QStringLiteral("feature.clipboard")},
        {QStringLiteral("dropshelf.json"), QStringLiteral("feature.dropShelf")},
        {QStringLiteral("scratchpad.json"), QStringLiteral("feature.scratchpad")},
        {QStringLiteral("favorites.json"), QStringLiteral("bookmark.panel.title")},
        {QStringLiteral("app-dock.json"), QStringLiteral("feature.appDock")},
        {QStringLiteral("folder-dock.json"), QStringLiteral("feature.folderDock")},
        {QStringLiteral("preferences.json"), QStringLiteral("settings.title")},
    };
    if (const auto found = keys.constFind(fileName); found != keys.constEnd())
        return L(*found);
    if (fileName.startsWith(QLatin1String("bindings")) && fileName.endsWith(QLatin1String(".json")))
        return L("store.name.bindings");
    if (fileName.startsWith(QLatin1String("authenticator")) && fileName.endsWith(QLatin1String(".vault")))
        return L("feature.authenticator");
    return fileName;
}

} // namespace

void AppCoordinator::startSaveLedger()
{
    m_saveLedger = std::make_unique<platform::SaveLedger>(m_services.scheduler, AppPaths::unsavedAtQuitFile());
}

// Once, at start, with the data folder locked and before either writes: what a killed write
// of the settings or of the vault left beside them is no one's. (The stores on SafeStore sweep
// their own as they load.)
void AppCoordinator::sweepStartLeftovers()
{
    for (const QString &path : {m_services.defaults.path(), m_authenticator->cache().filePath()})
        if (const int swept = platform::AtomicFile::sweepLeftovers(path))
            Log::event(storeCategory, QStringLiteral("removed %1 partial file(s) beside ").arg(swept) + QFileInfo(path).fileName());
}

// Said once per run of failures, in the log and, when the store has a notice, to the user; the
// ledger tries again quietly. The notice comes once the change that failed is through: a
// picker that bound a key and closed raises the launcher, which would cover it.
void AppCoordinator::keepSaves(platform::SaveState &state, const QString &noticeKey)
{
    const auto announce = [this, &state, noticeKey](const QString &reason) {
        Log::error(storeCategory, state.name() + QStringLiteral(" could not be saved: ") + reason
                                      + QStringLiteral(" \u2014 kept in memory, tried again while there is no room, and at quit"));
        if (noticeKey.isEmpty())
            return;
        m_services.scheduler.post([self = QPointer(this), text = L(noticeKey, reason)] {
            if (self)
                self->m_toast->show(text, QStringLiteral("exclamationmark.triangle.fill"));
        });
    };
    connect(&state, &platform::SaveState::failed, this, announce);
    connect(&state, &platform::SaveState::recovered, this,
            [&state] { Log::event(storeCategory, state.name() + QStringLiteral(" saved again")); });
    m_saveLedger->watch(state);
    if (state.failing())
        announce(state.reason());
}

// Once per store, when it loaded around records it could not read; the log has each by place.
void AppCoordinator::reportSetAside(const UnreadRecords::Notice &notice)
{
    if (notice.count > 0)
        warn(notice.text());
}

void AppCoordinator::reportUnsavedLastTime()
{
    // A data folder that was a link is said first: it explains why everything else is empty.
    for (const QString &text : AppPaths::takeLinkNotices())
        warn(text);
    const QStringList names = m_saveLedger->unsavedLastTime();
    if (names.isEmpty())
        return;
    Log::error(storeCategory, QStringLiteral("the last quit could not save: ") + names.join(QStringLiteral(", ")));
    QStringList shown;
    for (const QString &name : names)
        shown.append(shownName(name));
    shown.removeDuplicates();
    warn(L("store.unsavedLastQuit", shown.join(QStringLiteral(", "))));
}

// Failures wait their turn in the toast, so warnings that come together, as at start, are each read.
void AppCoordinator::warn(const QString &text)
{
    m_toast->show(text, ToastController::failureSymbol);
}

// The last step of every quit: each store written once more; what still is not gets a line on
// stderr, which outlives a log on a full disk, and a note for the next start.
void AppCoordinator::finishSaves()
{
    QString noteError;
    for (const platform::SaveLedger::Unsaved &store : m_saveLedger->finish(&noteError)) {
        const QString line = store.name + QStringLiteral(" was not saved: ") + store.reason
            + QStringLiteral(". Its changes since its last save are lost.");
        Log::error(storeCategory, line);
        std::fprintf(stderr, "Tavrix: %s\n", qUtf8Printable(line));
    }
    if (!noteError.isEmpty())
        std::fprintf(stderr, "Tavrix: the next start will not say so: %s\n", qUtf8Printable(noteError));
    std::fflush(stderr);
}

} // namespace tavrix
