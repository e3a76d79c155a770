#pragma once

#include "Platform/Desktop/EventMonitor.h"

#include <QList>

#include <algorithm>
#include <functional>
#include <memory>

namespace tavrix::test {

// Input of other applications, delivered by the test. Registers itself while it lives.
class FakeGlobalEventSource final : public platform::GlobalEventSource {
public:
    // Told of each monitor as it is installed (true) and removed (false), with its types.
    using Observer = std::function<void(const platform::EventTypes &types, bool installed)>;

    FakeGlobalEventSource() { setRegistered(this); }
    ~FakeGlobalEventSource() override { setRegistered(nullptr); }

    std::unique_ptr<platform::EventMonitor> install(const platform::EventTypes &types, platform::GlobalEventHandler handler) override
    {
        auto entry = std::make_shared<Entry>(Entry{types, std::move(handler)});
        m_entries.append(entry);
        if (*m_observer)
            (*m_observer)(types, true);
        return std::make_unique<Monitor>(entry, m_observer);
    }

    // Delivers the event to every installed monitor of its type; the number that saw it.
    int deliver(const QEvent &event)
    {
        int seen = 0;
        const auto entries = m_entries;
        for (const auto &entry : entries) {
            if (entry->live && entry->types.contains(event.type())) {
                ++seen;
                entry->handler(event);
            }
        }
        return seen;
    }

    void observe(Observer observer) { *m_observer = std::move(observer); }
    int installedCount() const
    {
        return int(std::count_if(m_entries.begin(), m_entries.end(), [](const auto &entry) { return entry->live; }));
    }

private:
    struct Entry {
        platform::EventTypes types;
        platform::GlobalEventHandler handler;
        bool live = true;
    };
    struct Monitor final : platform::EventMonitor {
        Monitor(std::shared_ptr<Entry> entry, std::weak_ptr<Observer> observer)
            : entry(std::move(entry)), observer(std::move(observer))
        {
        }
        ~Monitor() override
        {
            entry->live = false;
            if (const auto told = observer.lock(); told && *told)
                (*told)(entry->types, false);
        }
        std::shared_ptr<Entry> entry;
        // Monitors may outlive the source.
        std::weak_ptr<Observer> observer;
    };

    QList<std::shared_ptr<Entry>> m_entries;
    std::shared_ptr<Observer> m_observer = std::make_shared<Observer>();
};

} // namespace tavrix::test
