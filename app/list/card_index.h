#pragma once
#include <cstddef>
#include <string>

#include "engine/core/object.h"

namespace app {

class CardIndex;

// What a card's form switch draws with: the entry page, which lies above the list; the dex
// store wires it.
class FormSwitch {
public:
    virtual ~FormSwitch() = default;
    virtual bool switchForm(const CardIndex& card, int form) = 0;
};

// The component on every card: which record the card shows.
class CardIndex : public engine::ComponentOf<CardIndex> {
public:
    int id = 0;
    int form = 0;
    bool InUse = true;
    std::string name;

    // Redraws the entry page for variety number `variety` of this card's species; false (and the page
    // unchanged) when the species has no such variety or the variety no form record, or
    // when no form switch is wired.
    bool formChanger(int variety);
    static FormSwitch* formSwitch;

    const char* typeName() const override { return "CardIndex"; }
    template <class F>
    void fields(F& f) {
        f.show("id", id);
        f.show("name", name);
        f.show("InUse", InUse);
    }

    // An order writes the CardIndex of every card: they are kept side by side in blocks, so
    // a long list's indexes lie in a few megabytes, not one page of the heap per card.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
};

}  // namespace app
