#pragma once

#include "Platform/Share/NearbyDevices.h"

#include <QStringList>

#include <coroutine>
#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace tavrix::test {

// Nearby devices as scripted: `list` answers `devices()` at once, or, with `holdList`, only when
// the test calls `answerList()`; `handOff` answers every share. Counts calls and live
// subscriptions.
class FakeNearbyDevices final : public platform::NearbyDevices {
public:
    struct Share {
        QString id;
        QString file; // empty for a text
        QString text;
    };

    QCoro::Task<platform::NearbyDeviceList> devices() override
    {
        ++listCalls;
        if (holdList)
            co_await ListWait{*this};
        // QCoro moves from what `co_return` names: hand out a copy.
        co_return platform::NearbyDeviceList(list);
    }

    std::unique_ptr<Subscription> watch(std::function<void()> onChange) override
    {
        const int id = m_nextId++;
        m_watchers.emplace(id, std::move(onChange));
        return std::make_unique<Watch>(m_watchers, id);
    }

    QCoro::Task<platform::NearbyHandOff> shareFile(QString id, QString path) override
    {
        shares.push_back({id, path, {}});
        co_return platform::NearbyHandOff(handOff);
    }

    QCoro::Task<platform::NearbyHandOff> shareText(QString id, QString text) override
    {
        shares.push_back({id, {}, text});
        co_return platform::NearbyHandOff(handOff);
    }

    // Changes the list and tells the watchers.
    void setList(platform::NearbyDeviceList devices)
    {
        list = std::move(devices);
        auto watchers = m_watchers;
        for (auto &entry : watchers)
            entry.second();
    }

    // Resumes every `devices()` held so far.
    void answerList()
    {
        auto waiting = std::exchange(m_waiting, {});
        for (auto handle : waiting)
            handle.resume();
    }

    size_t subscriptions() const { return m_watchers.size(); }
    size_t heldListCalls() const { return m_waiting.size(); }

    platform::NearbyDeviceList list = QList<platform::NearbyDevice>{};
    bool holdList = false;
    platform::NearbyHandOff handOff;
    int listCalls = 0;
    std::vector<Share> shares;

private:
    using Watchers = std::map<int, std::function<void()>>;

    class Watch final : public Subscription {
    public:
        Watch(Watchers &watchers, int id) : m_watchers(watchers), m_id(id) {}
        ~Watch() override { m_watchers.erase(m_id); }

    private:
        Watchers &m_watchers;
        int m_id;
    };

    struct ListWait {
        FakeNearbyDevices &fake;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { fake.m_waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };

    Watchers m_watchers;
    std::deque<std::coroutine_handle<>> m_waiting;
    int m_nextId = 0;
};

} // namespace tavrix::test
