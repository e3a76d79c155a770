#include "DAVev/Core/PermissionUI.h"

#include "Platform/Application/ApplicationActivation.h"
#include "Platform/Runtime/Scheduler.h"

namespace tavrix {

using platform::ActivationPolicy;

PermissionUI::PermissionUI(platform::Scheduler &scheduler, platform::ApplicationActivation &activation)
    : m_scheduler(scheduler), m_activation(activation)
{
}

void PermissionUI::beginPrompt()
{
    if (m_depth == 0 && m_activation.policy() != ActivationPolicy::regular)
        m_activation.setPolicy(ActivationPolicy::regular);
    ++m_depth;
    m_activation.activate();
    scheduleSafety();
}

void PermissionUI::endPrompt()
{
    if (m_depth == 0)
        return;
    if (--m_depth == 0)
        reset();
}

void PermissionUI::scheduleSafety()
{
    m_safety.cancel();
    m_safety = m_scheduler.after(safetySeconds, [this] { reset(); });
}

void PermissionUI::reset()
{
    m_depth = 0;
    m_safety.cancel();
    m_safety = {};
    if (m_activation.policy() != ActivationPolicy::accessory)
        m_activation.setPolicy(ActivationPolicy::accessory);
}

} // namespace tavrix
