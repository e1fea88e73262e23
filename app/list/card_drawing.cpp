// The store's drawing of cards and of the whole list.
#include "app/dex/poke_data_from_json.h"
#include "app/list/card_index.h"
#include "app/list/card_pooling.h"
#include "engine/core/resources.h"

namespace app {

void showPicture(engine::ui::Image* image, engine::SpritePtr picture) {
    if (!image) return;
    // Tested before the move below, which may leave the parameter empty. A later picture turns the
    // image on again, so a reused card recovers from a missing one.
    image->setEnabled(picture != nullptr);
    image->sprite = std::move(picture);
}

// Pads to three digits: 7 gives 007, 45 gives 045, 890 stays as it is.
std::string PokeDataFromJSON::numberText(int id) {
    const char* prefix = id < 10 ? "00" : (id < 100 ? "0" : "");
    return prefix + std::to_string(id);
}

void PokeDataFromJSON::DrawCard(engine::Object* card, const PokemonData& poke) {
    if (!card) return;
    if (card->parent() != DexList) card->setParent(DexList);
    card->transform().localScale = {1, 1, 1};
    auto* index = card->getComponent<CardIndex>();
    if (index) {
        // Appended without looking for an earlier entry, so a redraw of the whole list has to
        // clear currentList first, as DrawReorderedDex does.
        currentList.push_back(index);
        index->InUse = true;
    }
    DrawCardInfo(card, poke);
    card->setActive(true);
}

// The parts are found by child position: 1 the number, 2 the name, 3 the picture. A part that is
// absent is skipped.
void PokeDataFromJSON::DrawCardInfo(engine::Object* card, const PokemonData& poke) {
    if (!card) return;
    if (auto* index = card->getComponent<CardIndex>()) {
        index->id = poke.id;
        index->name = poke.N;
    }
    if (engine::Object* number = card->child(1))
        if (auto* label = number->getComponent<engine::ui::Text>()) label->text = numberText(poke.id);
    if (engine::Object* name = card->child(2))
        if (auto* label = name->getComponent<engine::ui::Text>()) label->text = poke.N;
    if (engine::Object* picture = card->child(3))
        if (auto* image = picture->getComponent<engine::ui::Image>())
            showPicture(image, engine::resources::loadSprite("Sprites/" + poke.N));
}

void PokeDataFromJSON::DrawReorderedDex(std::span<const PokemonData* const> query) {
    if (!DexList) return;
    // The occlusion comes off before the cards change, and a new one is added once the final cards
    // are in place.
    if (DexArea)
        if (auto* occlusion = DexArea->getComponent<engine::ui::ScrollOcclusion>()) DexArea->destroyComponent(occlusion);
    if (auto* layout = DexList->getComponent<engine::ui::VerticalLayoutGroup>()) layout->setEnabled(true);
    if (auto* fitter = DexList->getComponent<engine::ui::ContentSizeFitter>()) fitter->setEnabled(true);
    showListTop();
    currentList.clear();

    const std::size_t n = DexList->childCount();
    const std::size_t m = query.size();
    auto* pool = object().getComponent<CardPooling>();
    // With equal counts the cards are redrawn where they are. Otherwise all go to the pool and one
    // is taken out per record: going from 400 to 18 pools 400 and takes 18.
    if (n != m && pool) {
        // Child 0 is taken n times, which relies on AddToPool moving the card out of the list so
        // that the next one becomes child 0.
        for (std::size_t k = 0; k < n; ++k) pool->AddToPool(DexList->child(0));
        for (const PokemonData* poke : query) DrawCard(pool->InstantiateFromPool(), *poke);
    } else {
        for (std::size_t k = 0; k < m && k < n; ++k) DrawCard(DexList->child(static_cast<int>(k)), *query[k]);
    }
    if (DexArea) DexArea->addComponent<engine::ui::ScrollOcclusion>();
    engine::ui::forceLayout();
}

void PokeDataFromJSON::showListTop() {
    // Without this a scroll still running would carry the list away from the top again.
    if (scroll) scroll->velocity = 0;
    if (!content) return;
    engine::Vec3 p = content->position();
    p.y = 0;
    content->setPosition(p);
}

}  // namespace app
