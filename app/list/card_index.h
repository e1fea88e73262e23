#pragma once
#include <cstddef>
#include <string>

#include "engine/core/object.h"

namespace app {

// The component on every card: which record the card shows.
class CardIndex : public engine::ComponentOf<CardIndex> {
public:
    int id = 0;
    int form = 0;
    bool InUse = true;
    std::string name;

    // Redraws the entry page for variety `form` of this card's species; false (and the page
    // unchanged) when the species has no such variety or the variety no form record. It
    // draws the page, so it is defined with the page drawer (app/entry).
    bool formChanger(int form);

    const char* typeName() const override { return "CardIndex"; }
    void describe(engine::Description& d) const override;

    // An order writes the CardIndex of every card: they are kept side by side in blocks, so
    // a long list's indexes lie in a few megabytes, not one page of the heap per card.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
};

}  // namespace app
