#pragma once

#include "Platform/Secrets/OwnerAuthentication.h"

#include <coroutine>
#include <optional>
#include <vector>

namespace tavrix::test {

// Owner authentication whose answers the test sets; a prompt stays open until `answer`.
class FakeOwnerAuthentication final : public platform::OwnerAuthentication {
public:
    QCoro::Task<bool> canEvaluate() override
    {
        ++checks;
        co_return available;
    }

    QCoro::Task<Outcome> authenticate(QString reason) override
    {
        reasons.push_back(std::move(reason));
        co_await Prompt{*this};
        co_return m_outcome;
    }

    // Closes every open prompt with `outcome`.
    void answer(Outcome outcome)
    {
        m_outcome = outcome;
        auto open = std::exchange(m_open, {});
        for (auto handle : open)
            handle.resume();
    }
    int openPrompts() const { return static_cast<int>(m_open.size()); }

    bool available = true;
    int checks = 0;
    std::vector<QString> reasons;

private:
    struct Prompt {
        FakeOwnerAuthentication &fake;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { fake.m_open.push_back(handle); }
        void await_resume() const noexcept {}
    };

    Outcome m_outcome = Outcome::refused;
    std::vector<std::coroutine_handle<>> m_open;
};

} // namespace tavrix::test
