#pragma once

#include "DAVev/Binding/ActionRef.h"
#include "DAVev/Routing/Launcher.h"

#include <QHash>
#include <QString>

#include <functional>

namespace tavrix {

// Where every binding ends: actions that name an application, file, folder or address go to
// the launcher; feature actions go to the handler registered for their id.
class ActionRouter {
public:
    using Handler = std::function<void()>;

    explicit ActionRouter(Launcher &launcher);

    // Told after every registration.
    std::function<void()> onFeatureRegistered;

    // A second registration for the same id replaces the first.
    void registerFeature(const QString &id, Handler handler);
    void run(const ActionRef &action);
    // Whether running the action leads anywhere: an application, file, folder or address
    // always does; a feature only once its handler is registered.
    bool canRun(const ActionRef &action) const;

private:
    Launcher &m_launcher;
    QHash<QString, Handler> m_featureHandlers;
};

} // namespace tavrix
