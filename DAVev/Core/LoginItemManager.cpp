#include "DAVev/Core/LoginItemManager.h"

#include "DAVev/Core/Log.h"
#include "Platform/Application/LoginItemService.h"

namespace tavrix {

using platform::LoginItemStatus;

LoginItemManager::LoginItemManager(platform::LoginItemService &service, QObject *parent) : QObject(parent), m_service(service)
{
    refresh();
}

void LoginItemManager::refresh()
{
    setEnabled(m_service.status() == LoginItemStatus::enabled);
}

void LoginItemManager::toggle()
{
    const auto error = m_service.status() == LoginItemStatus::enabled ? m_service.unregisterItem() : m_service.registerItem();
    if (error)
        Log::error(QStringLiteral("login"), QStringLiteral("toggle failed: ") + *error);
    refresh();
}

void LoginItemManager::setEnabled(bool enabled)
{
    if (enabled == m_isEnabled)
        return;
    m_isEnabled = enabled;
    emit isEnabledChanged(enabled);
}

} // namespace tavrix
