#include "DAVev/Routing/SystemActions.h"

#include "DAVev/Core/Log.h"

namespace tavrix {

namespace {

const QString systemCategory = QStringLiteral("system");
constexpr double kHiddenFilesCheckDelay = 0.35;

} // namespace

SystemActions::SystemActions(platform::DesktopSession &session, platform::WindowSystem &windows,
                             platform::Scheduler &scheduler)
    : m_session(session), m_windows(windows), m_scheduler(scheduler)
{
}

SystemActions::~SystemActions()
{
    m_pendingCheck.cancel();
}

bool SystemActions::boolFromPref(const std::optional<QVariant> &value)
{
    if (!value)
        return false;
    switch (value->typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value->toDouble() != 0;
    case QMetaType::QString: {
        const QString text = value->toString().toLower();
        return text == QLatin1String("1") || text == QLatin1String("yes") || text == QLatin1String("true");
    }
    default:
        return false;
    }
}

void SystemActions::lockScreen(LockFailed failed)
{
    // The failure's own text says what was tried and what each answered.
    m_session.lockScreen([failed = std::move(failed)](std::optional<std::pair<platform::DesktopSession::LockFailure, QString>> failure) {
        if (!failure) {
            Log::event(systemCategory, QStringLiteral("lockScreen"));
            return;
        }
        Log::error(systemCategory, QStringLiteral("lockScreen: ") + failure->second);
        if (failed)
            failed(failure->first);
    });
}

void SystemActions::showDesktop()
{
    if (m_windows.toggleShowingDesktop())
        Log::event(systemCategory, QStringLiteral("showDesktop"));
    else
        Log::error(systemCategory,
                   QStringLiteral("showDesktop: the window manager does not offer _NET_SHOWING_DESKTOP, or there is no X11 display"));
}

void SystemActions::toggleHiddenFiles(HiddenFilesCompletion completion)
{
    const auto setting = m_session.hiddenFilesSetting();
    const bool before = boolFromPref(setting);
    if (!setting || !m_session.setHiddenFilesShown(!before)) {
        Log::error(systemCategory, QStringLiteral("toggleHiddenFiles: no GSettings schema with a show-hidden key is installed (GTK file "
                                                  "chooser, Nemo or Caja); nothing to change"));
        completion(std::nullopt);
        return;
    }
    m_pendingCheck = m_scheduler.after(kHiddenFilesCheckDelay, [this, before, completion = std::move(completion)] {
        const bool after = boolFromPref(m_session.hiddenFilesSetting());
        if (after == before) {
            Log::error(systemCategory, QStringLiteral("toggleHiddenFiles: the show-hidden setting was written but reads unchanged"));
            completion(std::nullopt);
            return;
        }
        Log::event(systemCategory, QStringLiteral("toggleHiddenFiles → ") + (after ? QStringLiteral("true") : QStringLiteral("false")));
        completion(after);
    });
}

} // namespace tavrix
