#pragma once
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine::ui {

// A listener list, as controls carry them (onClick, onValueChanged). addListener returns
// an id for removeListener. Listeners added during an invoke run from the next invoke on;
// listeners removed during an invoke are skipped. Invoking allocates nothing.
template <class... Args>
class Event {
public:
    Event() = default;
    Event(const Event& o) : slots_(o.slots_), nextId_(o.nextId_) {}
    Event& operator=(const Event& o) {
        slots_ = o.slots_;
        nextId_ = o.nextId_;
        return *this;
    }

    int addListener(std::function<void(Args...)> f) {
        int id = nextId_++;
        slots_.push_back({id, std::make_shared<std::function<void(Args...)>>(std::move(f)), false});
        return id;
    }
    void removeListener(int id) {
        for (auto& s : slots_)
            if (s.id == id) s.removed = true;
        compact();
    }
    void removeAllListeners() {
        for (auto& s : slots_) s.removed = true;
        compact();
    }
    int listenerCount() const {
        int n = 0;
        for (auto& s : slots_) n += s.removed ? 0 : 1;
        return n;
    }
    // A listener that throws ends the invocation; the event stays usable.
    void invoke(Args... args) const {
        struct Depth {
            const Event& e;
            explicit Depth(const Event& ev) : e(ev) { ++e.depth_; }
            ~Depth() {
                --e.depth_;
                e.compact();
            }
        } depth(*this);
        const std::size_t n = slots_.size();
        for (std::size_t i = 0; i < n && i < slots_.size(); ++i) {
            if (slots_[i].removed) continue;
            auto f = slots_[i].fn;  // keeps the listener alive while it runs
            (*f)(args...);
        }
    }

private:
    struct Slot {
        int id;
        std::shared_ptr<std::function<void(Args...)>> fn;
        bool removed;
    };
    void compact() const {
        if (depth_ > 0) return;
        std::erase_if(slots_, [](const Slot& s) { return s.removed; });
    }
    mutable std::vector<Slot> slots_;
    mutable int depth_ = 0;
    int nextId_ = 1;
};

}  // namespace engine::ui
