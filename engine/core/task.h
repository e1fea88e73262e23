#pragma once
#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>

namespace engine {

// A stepwise task: a C++20 coroutine that a component starts with startTask(). It runs at
// once up to its first wait; the engine then resumes it once per frame (after the
// components' update calls) until it ends. It ends with its component.
//
//   Task Loading() {
//       co_await waitSeconds(timeToLoad);
//       co_await waitUntil([this] { return faded; });
//   }
class Task {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // What the task waits for before its next step.
    struct Wait {
        enum class Kind { Frame, Seconds, Until } kind = Kind::Frame;
        double seconds = 0;            // Seconds: how long, in game time
        std::function<bool()> until;  // Until: checked once per frame
    };

    struct promise_type {
        Wait wait;
        std::exception_ptr error;
        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Task& operator=(Task&& o) noexcept;
    Task(const Task&) = delete;
    ~Task();

    bool done() const { return !handle_ || handle_.done(); }
    Handle handle() const { return handle_; }
    Handle release() { auto h = handle_; handle_ = {}; return h; }

private:
    Handle handle_{};
};

// Awaitables. Each records what to wait for in the promise and suspends.
struct WaitAwaiter {
    Task::Wait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};

inline WaitAwaiter waitFrame() { return {{Task::Wait::Kind::Frame, 0, {}}}; }
inline WaitAwaiter waitSeconds(double seconds) { return {{Task::Wait::Kind::Seconds, seconds, {}}}; }
// g++ 12 destroys a closure that is written inside a co_await expression twice, so a
// temporary condition may only hold plain values (pointers, numbers); one that captures a
// shared_ptr or a string must be named first: `auto done = [op] { ... }; co_await waitUntil(done);`
template <class F>
WaitAwaiter waitUntil(F&& condition) {
    static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
                  "name this condition before co_await: g++ 12 destroys a temporary closure twice");
    return {{Task::Wait::Kind::Until, 0, std::function<bool()>(std::forward<F>(condition))}};
}

}  // namespace engine
