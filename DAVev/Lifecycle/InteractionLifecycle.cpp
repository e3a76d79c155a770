#include "DAVev/Lifecycle/InteractionLifecycle.h"

#include "DAVev/Core/DiagnosticsCenter.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace tavrix {

namespace {

constexpr std::array kindNames{
    std::pair{InteractionLifecycle::ResourceKind::eventMonitor, "eventMonitor"},
    std::pair{InteractionLifecycle::ResourceKind::observer, "observer"},
    std::pair{InteractionLifecycle::ResourceKind::task, "task"},
    std::pair{InteractionLifecycle::ResourceKind::timer, "timer"},
    std::pair{InteractionLifecycle::ResourceKind::window, "window"},
    std::pair{InteractionLifecycle::ResourceKind::other, "other"},
};

} // namespace

QString InteractionLifecycle::rawValue(ResourceKind kind)
{
    for (const auto &[candidate, name] : kindNames) {
        if (candidate == kind)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<InteractionLifecycle::ResourceKind> InteractionLifecycle::resourceKind(const QString &rawValue)
{
    for (const auto &[kind, name] : kindNames) {
        if (rawValue == QLatin1String(name))
            return kind;
    }
    return std::nullopt;
}

InteractionLifecycle::InteractionLifecycle(QString id) : InteractionLifecycle(std::move(id), DiagnosticsCenter::shared()) {}

InteractionLifecycle::InteractionLifecycle(QString id, DiagnosticsCenter &diagnostics)
    : m_id(std::move(id)), m_diagnostics(diagnostics)
{
}

std::uint64_t InteractionLifecycle::begin(const QString &phase)
{
    if (isActive() || !m_resources.empty())
        end(QStringLiteral("restarted"));
    m_activeToken = m_epoch.advance();
    m_diagnostics.beginInteraction(m_id, phase);
    return *m_activeToken;
}

void InteractionLifecycle::end(const QString &reason)
{
    if (!isActive() && m_resources.empty())
        return;
    m_activeToken.reset();
    m_epoch.advance();
    std::vector<Resource> taken;
    taken.swap(m_resources);
    m_resources.reserve(taken.capacity());
    for (auto resource = taken.rbegin(); resource != taken.rend(); ++resource)
        resource->cleanup();
    m_diagnostics.endInteraction(m_id, reason);
}

bool InteractionLifecycle::isCurrent(std::uint64_t token) const
{
    return m_activeToken && *m_activeToken == token && m_epoch.isCurrent(token);
}

void InteractionLifecycle::update(const QString &phase)
{
    if (!isActive())
        return;
    m_diagnostics.updateInteraction(m_id, phase, int(m_resources.size()));
}

InteractionLifecycle::ResourceID InteractionLifecycle::track(ResourceKind kind, Cleanup cleanup)
{
    const ResourceID id{QUuid::createUuid()};
    if (!isActive()) {
        if (cleanup)
            cleanup();
        return id;
    }
    m_resources.push_back({id, kind, std::move(cleanup)});
    reportResourceCount();
    return id;
}

void InteractionLifecycle::release(const ResourceID &id, bool cleanup)
{
    const auto found = std::find_if(m_resources.begin(), m_resources.end(), [&](const Resource &r) { return r.id == id; });
    if (found == m_resources.end())
        return;
    Cleanup taken = std::move(found->cleanup);
    m_resources.erase(found);
    if (cleanup && taken)
        taken();
    reportResourceCount();
}

void InteractionLifecycle::addLocalMonitor(const platform::EventTypes &types, platform::LocalEventHandler handler)
{
    if (!isActive())
        return;
    adoptMonitor(platform::installLocalEventMonitor(types, std::move(handler)));
}

void InteractionLifecycle::addGlobalMonitor(const platform::EventTypes &types, platform::GlobalEventHandler handler)
{
    if (!isActive())
        return;
    platform::GlobalEventSource *source = platform::GlobalEventSource::registered();
    if (!source)
        return;
    adoptMonitor(source->install(types, std::move(handler)));
}

void InteractionLifecycle::adoptMonitor(std::unique_ptr<platform::EventMonitor> monitor)
{
    if (!monitor)
        return;
    // Installing may have run code that ended the interaction; then the monitor goes at once.
    if (!isActive())
        return;
    std::shared_ptr<platform::EventMonitor> held(std::move(monitor));
    track(ResourceKind::eventMonitor, [held]() mutable { held.reset(); });
}

void InteractionLifecycle::reportResourceCount()
{
    m_diagnostics.updateInteraction(m_id, std::nullopt, int(m_resources.size()));
}

} // namespace tavrix
