#include "app/list/search_handler.h"

#include "app/dex/poke_data_from_json.h"
#include "app/list/card_index.h"
#include "app/list/name_order.h"
#include "app/list/query_dex.h"

namespace app {

void SearchHandler::Search() {
    auto* d = PokeDataFromJSON::dex;
    if (!d || !d->DexList || !search) return;
    d->currentList.clear();
    const std::string q = lowerCase(search->text());
    for (engine::Object* child : d->DexList->children()) {
        auto* card = child->getComponent<CardIndex>();
        if (!card) continue;
        const bool match = card->name.find(q) != std::string::npos;
        card->InUse = match;
        child->setActive(match);
        if (match) d->currentList.push_back(card);
    }
    if (helper) helper->FixList();
}

void SearchHandler::SearchOn() {
    if (!search) return;
    if (auto* group = search->object().getComponent<engine::ui::CanvasGroup>()) {
        group->setAlpha(1);
        group->interactable = true;
    }
    search->activateInputField();
}

void SearchHandler::SearchOff() {
    if (!search) return;
    if (auto* group = search->object().getComponent<engine::ui::CanvasGroup>()) {
        group->setAlpha(0);
        group->interactable = false;
    }
    // A hidden field keeps no focus, so the keyboard closes with it.
    search->deactivateInputField();
}

}  // namespace app
