#include "DAVev/Routing/ActionRouter.h"

#include <QtGlobal>

namespace tavrix {

ActionRouter::ActionRouter(Launcher &launcher) : m_launcher(launcher) {}

void ActionRouter::registerFeature(const QString &id, Handler handler)
{
    m_featureHandlers.insert(id, std::move(handler));
    if (onFeatureRegistered)
        onFeatureRegistered();
}

bool ActionRouter::canRun(const ActionRef &action) const
{
    return action.kind() != ActionRef::Kind::feature || m_featureHandlers.contains(action.detail());
}

void ActionRouter::run(const ActionRef &action)
{
    switch (action.kind()) {
    case ActionRef::Kind::launchApp:
        m_launcher.toggleApp(action.detail());
        return;
    case ActionRef::Kind::openFile:
        m_launcher.toggleFile(action.detail());
        return;
    case ActionRef::Kind::openFolder:
        m_launcher.toggleFinder(action.detail());
        return;
    case ActionRef::Kind::openURL:
        m_launcher.openURL(action.detail());
        return;
    case ActionRef::Kind::feature:
        break;
    }
    const auto handler = m_featureHandlers.constFind(action.detail());
    if (handler == m_featureHandlers.constEnd()) {
        // Console only, not the log file; the id is an argument, never a format.
        qWarning("%s", qUtf8Printable(QStringLiteral("ActionRouter: no handler for feature ") + action.detail()));
        return;
    }
    const Handler run = *handler; // a handler may register features while it runs
    run();
}

} // namespace tavrix
