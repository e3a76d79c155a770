#pragma once

#include <coroutine>
#include <deque>

namespace tavrix::platform {

// Lets asynchronous operations of one owner run one at a time, in the order they asked. An
// operation holds the gate across its own awaits and gives it up only where it chooses to
// (`Hold::leave`), then queues again behind everyone who asked meanwhile. Main thread only.
class AsyncGate {
public:
    // One operation's place in the gate, left at the latest when it is destroyed.
    class Hold {
    public:
        explicit Hold(AsyncGate &gate) : m_gate(gate) {}
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
        ~Hold() { leave(); }

        // `co_await hold.enter()`: resumes once every earlier caller has left.
        auto enter() { return Entry{*this}; }
        void leave();
        bool isHeld() const { return m_held; }

    private:
        friend class AsyncGate;
        struct Entry {
            Hold &hold;
            bool await_ready() const { return hold.m_gate.tryTake(hold); }
            void await_suspend(std::coroutine_handle<> handle) { hold.m_gate.m_queue.push_back({handle, &hold}); }
            void await_resume() const noexcept {}
        };

        AsyncGate &m_gate;
        bool m_held = false;
    };

    bool isBusy() const { return m_busy; }

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        Hold *hold;
    };

    bool tryTake(Hold &hold);
    // Hands the gate to the first in line, or opens it.
    void release();

    bool m_busy = false;
    std::deque<Waiter> m_queue;
};

} // namespace tavrix::platform
