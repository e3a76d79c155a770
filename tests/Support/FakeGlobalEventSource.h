#pragma once

#include "Platform/Desktop/EventMonitor.h"

#include <QList>

#include <memory>

namespace tavrix::test {

// Input of other applications, delivered by the test. Registers itself while it lives.
class FakeGlobalEventSource final : public platform::GlobalEventSource {
public:
    FakeGlobalEventSource() { setRegistered(this); }
    ~FakeGlobalEventSource() override { setRegistered(nullptr); }

    std::unique_ptr<platform::EventMonitor> install(const platform::EventTypes &types, platform::GlobalEventHandler handler) override
    {
        auto entry = std::make_shared<Entry>(Entry{types, std::move(handler)});
        m_entries.append(entry);
        return std::make_unique<Monitor>(entry);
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

private:
    struct Entry {
        platform::EventTypes types;
        platform::GlobalEventHandler handler;
        bool live = true;
    };
    struct Monitor final : platform::EventMonitor {
        explicit Monitor(std::shared_ptr<Entry> entry) : entry(std::move(entry)) {}
        ~Monitor() override { entry->live = false; }
        std::shared_ptr<Entry> entry;
    };

    QList<std::shared_ptr<Entry>> m_entries;
};

} // namespace tavrix::test
