#pragma once
#include "engine/core/object.h"

namespace app {

// Keeps the cards that the list does not show, hidden, under one container.
class CardPooling : public engine::ComponentOf<CardPooling> {
public:
    engine::Object* cardList = nullptr;

    void AddToPool(engine::Object* obj);
    engine::Object* InstantiateFromPool();  // the first pooled card, shown; null when empty

    const char* typeName() const override { return "CardPooling"; }
    template <class F>
    void fields(F& f) {
        f.state("pooled", [this] { return cardList ? cardList->childCount() : 0; });
        f.ref("cardList", cardList);
    }
};

}  // namespace app
