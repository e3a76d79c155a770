#include "DAVev/Permissions/PermissionGateModel.h"

namespace tavrix {

namespace {

void run(PermissionGateModel::Action action)
{
    if (action)
        action();
}

} // namespace

void PermissionGateModel::setPermission(AppPermission permission)
{
    m_permission = permission;
    emit permissionChanged(permission);
}

void PermissionGateModel::primary() const
{
    run(m_onPrimary);
}

void PermissionGateModel::dismiss() const
{
    run(m_onDismiss);
}

} // namespace tavrix
