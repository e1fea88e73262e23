#pragma once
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
};

}  // namespace app
