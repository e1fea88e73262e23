#include "app/list/card_index.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "engine/core/description.h"

#if defined(__SANITIZE_ADDRESS__)
#define GALARDEX_PLAIN_CARD_INDEX 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GALARDEX_PLAIN_CARD_INDEX 1
#endif
#endif

namespace app {

FormSwitch* CardIndex::formSwitch = nullptr;

bool CardIndex::formChanger(int variety) { return formSwitch && formSwitch->switchForm(*this, variety); }

namespace {

// Room for CardIndex objects in blocks that stay for the program's life; a freed one is
// reused first. Under the address sanitizer each has its own allocation, so that a use
// after destruction is still caught.
class IndexBlocks {
public:
    void* take() {
        std::lock_guard lock(mutex_);
        if (free_) {
            Room* r = free_;
            free_ = r->next;
            return r;
        }
        if (used_ == kPerBlock || blocks_.empty()) {
            blocks_.push_back(std::make_unique<Room[]>(kPerBlock));
            used_ = 0;
        }
        return &blocks_.back()[used_++];
    }
    void give(void* p) {
        std::lock_guard lock(mutex_);
        Room* r = static_cast<Room*>(p);
        r->next = free_;
        free_ = r;
    }

private:
    union Room {
        Room* next;
        alignas(CardIndex) unsigned char bytes[sizeof(CardIndex)];
    };
    static constexpr std::size_t kPerBlock = 4096;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Room[]>> blocks_;
    std::size_t used_ = 0;
    Room* free_ = nullptr;
};

[[maybe_unused]] IndexBlocks& blocks() {
    static auto* b = new IndexBlocks;  // never destroyed: cards may outlive static destruction
    return *b;
}

}  // namespace

void* CardIndex::operator new(std::size_t size) {
#ifndef GALARDEX_PLAIN_CARD_INDEX
    if (size == sizeof(CardIndex)) return blocks().take();
#endif
    return ::operator new(size);
}

void CardIndex::operator delete(void* p, [[maybe_unused]] std::size_t size) noexcept {
    if (!p) return;
#ifndef GALARDEX_PLAIN_CARD_INDEX
    if (size == sizeof(CardIndex)) return blocks().give(p);
#endif
    ::operator delete(p);
}

}  // namespace app
