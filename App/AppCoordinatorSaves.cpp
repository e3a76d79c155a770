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
#include <QPointer>

#include <algorithm>

#include <cstdio>

namespace tavrix {

namespace {

const QString storeCategory = QStringLiteral("store");
// A toast's fade in, its stay and its fade out, and a breath.
constexpr double warningTurn = 2.5;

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
        warnInTurn(notice.text());
}

void AppCoordinator::reportUnsavedLastTime()
{
    // A data folder that was a link is said first: it explains why everything else is empty.
    for (const QString &text : AppPaths::takeLinkNotices())
        warnInTurn(text);
    const QStringList names = m_saveLedger->unsavedLastTime();
    if (names.isEmpty())
        return;
    const QString list = names.join(QStringLiteral(", "));
    Log::error(storeCategory, QStringLiteral("the last quit could not save: ") + list);
    warnInTurn(L("store.unsavedLastQuit", list));
}

// A toast replaces the one before at once: warnings that come together, as at start, are
// shown one after another, each long enough to be read.
void AppCoordinator::warnInTurn(const QString &text)
{
    const double now = m_services.scheduler.now();
    const double at = std::max(now, m_nextWarningAt);
    m_nextWarningAt = at + warningTurn;
    const auto show = [self = QPointer(this), text] {
        if (self)
            self->m_toast->show(text, QStringLiteral("exclamationmark.triangle.fill"));
    };
    if (at <= now)
        show();
    else
        m_services.scheduler.after(at - now, show);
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
