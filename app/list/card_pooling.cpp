/*
 * Parks unused cards, switched off, under one container and hands back the first child, switched
 * on.
 */
#include "app/list/card_pooling.h"

#include "engine/core/description.h"
#include "engine/core/log.h"

namespace app {

void CardPooling::AddToPool(engine::Object* obj) {
    obj->setActive(false);
    obj->setParent(cardList);
}

engine::Object* CardPooling::InstantiateFromPool() {
    // Stays child 0 until the caller reparents it.
    engine::Object* card = cardList ? cardList->child(0) : nullptr;
    if (!card) {
        engine::log::error("CardPooling: the pool is empty");
        return nullptr;
    }
    card->setActive(true);
    return card;
}

}  // namespace app
