#pragma once

#include "DAVev/Lifecycle/SessionEpoch.h"
#include "Platform/Desktop/EventMonitor.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tavrix {

class DiagnosticsCenter;

// One interaction slot: a span from show or start to dismissal, with an epoch token that
// makes late callbacks harmless and a stack of resources undone last-first, exactly once.
// The diagnostics centre is told of every start, phase, resource count and end.
// Main thread only.
class InteractionLifecycle {
public:
    struct ResourceID {
        QUuid rawValue;
        friend bool operator==(const ResourceID &, const ResourceID &) = default;
    };

    enum class ResourceKind { eventMonitor, observer, task, timer, window, other };
    static QString rawValue(ResourceKind kind);
    static std::optional<ResourceKind> resourceKind(const QString &rawValue);

    using Cleanup = std::function<void()>;

    explicit InteractionLifecycle(QString id);
    InteractionLifecycle(QString id, DiagnosticsCenter &diagnostics);
    InteractionLifecycle(const InteractionLifecycle &) = delete;
    InteractionLifecycle &operator=(const InteractionLifecycle &) = delete;

    const QString &id() const { return m_id; }

    std::uint64_t begin(const QString &phase);
    void end(const QString &reason);
    bool isActive() const { return m_activeToken.has_value(); }
    bool isCurrent(std::uint64_t token) const;
    void update(const QString &phase);

    ResourceID track(ResourceKind kind, Cleanup cleanup);
    void release(const ResourceID &id, bool cleanup);

    void addLocalMonitor(const platform::EventTypes &types, platform::LocalEventHandler handler);
    void addGlobalMonitor(const platform::EventTypes &types, platform::GlobalEventHandler handler);

private:
    struct Resource {
        ResourceID id;
        ResourceKind kind;
        Cleanup cleanup;
    };

    void adoptMonitor(std::unique_ptr<platform::EventMonitor> monitor);
    void reportResourceCount();

    QString m_id;
    DiagnosticsCenter &m_diagnostics;
    SessionEpoch m_epoch;
    std::optional<std::uint64_t> m_activeToken;
    std::vector<Resource> m_resources;
};

} // namespace tavrix
