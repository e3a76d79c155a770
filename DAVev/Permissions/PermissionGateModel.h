#pragma once

#include "DAVev/Permissions/AppPermission.h"

#include <QObject>

#include <functional>

namespace tavrix {

// The request the permission gate shows: which permission, and what its two buttons do.
// Every change of the permission is announced, so that the card redraws.
class PermissionGateModel : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    using QObject::QObject;

    AppPermission permission() const { return m_permission; }
    void setPermission(AppPermission permission);

    // Each runs a copy of its action, so that the action may replace the model's actions.
    void primary() const;
    void dismiss() const;
    void setOnPrimary(Action action) { m_onPrimary = std::move(action); }
    void setOnDismiss(Action action) { m_onDismiss = std::move(action); }

signals:
    void permissionChanged(tavrix::AppPermission permission);

private:
    AppPermission m_permission = AppPermission::location;
    Action m_onPrimary;
    Action m_onDismiss;
};

} // namespace tavrix
