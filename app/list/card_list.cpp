#include "app/list/card_list.h"

#include <array>

#include "app/list/card_index.h"
#include "app/list/card_pooling.h"
#include "app/list/query_dex.h"
#include "app/list/search_handler.h"
#include "app/list/search_rule.h"
#include "app/list/type_badges.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"

namespace app {

void showPicture(engine::ui::Image* image, engine::SpritePtr picture) {
    if (!image) return;
    image->setEnabled(picture != nullptr);
    image->sprite = std::move(picture);
}

std::string CardList::numberText(int id) {
    const char* prefix = id < 10 ? "00" : (id < 100 ? "0" : "");
    return prefix + std::to_string(id);
}

void CardList::watchList() {
    list_ = engine::Handle<engine::Object>(DexList);
    watchingList_ = DexList != nullptr;
}

void CardList::makeCards(engine::Vec3 at, const std::function<void()>& onTap) {
    if (!CardTemplate || !DexList || !pool || !pool->cardList) {
        engine::log::error("PokeDataFromJSON: the card template, the list or the card pool is not set");
        return;
    }
    const auto& pokemon = records().pokemon;
    searchNames_.clear();
    searchNames_.reserve(pokemon.size());
    for (const PokemonData& poke : pokemon) searchNames_.push_back(searchName(poke.N));
    currentList.reserve(pokemon.size());
    for (const PokemonData& poke : pokemon) {
        engine::Object* card = engine::instantiate(*CardTemplate, at, pool->cardList);
        card->transform().localEulerAngles = {};
        pool->AddToPool(card);
        DrawCard(card, poke);
        if (auto* button = card->getComponent<engine::ui::Button>()) button->onClick.addListener(onTap);
        if (auto* mask = card->getComponent<engine::ui::Mask>()) mask->showMaskGraphic = true;
    }
}

void CardList::DrawCard(engine::Object* card, const PokemonData& poke) {
    if (!card) return;
    if (card->parent() != DexList) card->setParent(DexList);
    card->transform().localScale = {1, 1, 1};
    auto* index = card->getComponent<CardIndex>();
    if (index) {
        currentList.push_back(index);
        index->InUse = true;
    }
    DrawCardInfo(card, poke);
    card->setActive(true);
}

void CardList::DrawCardInfo(engine::Object* card, const PokemonData& poke) {
    if (!card) return;
    if (auto* index = card->getComponent<CardIndex>()) {
        index->id = poke.id;
        index->name = poke.N;
        index->searchName = searchNameOf(poke);
    }
    if (engine::Object* number = card->child(1))
        if (auto* label = number->getComponent<engine::ui::Text>()) label->text = numberText(poke.id);
    if (engine::Object* name = card->child(2))
        if (auto* label = name->getComponent<engine::ui::Text>()) label->text = poke.N;
    if (engine::Object* picture = card->child(3))
        if (auto* image = picture->getComponent<engine::ui::Image>())
            showPicture(image, engine::resources::loadSprite("Sprites/" + poke.N));
    const std::array<engine::Object*, 2> badges = {card->child(5), card->child(6)};
    showTypeBadges(badges, poke);
}

std::string CardList::searchNameOf(const PokemonData& poke) const {
    const auto& pokemon = records().pokemon;
    const std::less<const PokemonData*> before;
    if (!before(&poke, pokemon.data()) && before(&poke, pokemon.data() + pokemon.size())) {
        const auto k = static_cast<std::size_t>(&poke - pokemon.data());
        if (k < searchNames_.size() && pokemon[k].N == poke.N) return searchNames_[k];
    }
    return searchName(poke.N);  // a record from elsewhere, or renamed since the cards were made
}

void CardList::DrawReorderedDex(std::span<const PokemonData* const> query) {
    if (!DexList) return;
    if (DexArea)
        if (auto* occlusion = DexArea->getComponent<engine::ui::ScrollOcclusion>()) DexArea->destroyComponent(occlusion);
    if (auto* layout = DexList->getComponent<engine::ui::VerticalLayoutGroup>()) layout->setEnabled(true);
    if (auto* fitter = DexList->getComponent<engine::ui::ContentSizeFitter>()) fitter->setEnabled(true);
    showListTop();
    currentList.clear();

    const std::size_t n = DexList->childCount();
    const std::size_t m = query.size();
    if (n != m && pool) {
        for (std::size_t k = 0; k < n; ++k) pool->AddToPool(DexList->child(0));
        for (const PokemonData* poke : query) DrawCard(pool->InstantiateFromPool(), *poke);
    } else {
        for (std::size_t k = 0; k < m && k < n; ++k) DrawCard(DexList->child(static_cast<int>(k)), *query[k]);
    }
    if (DexArea) DexArea->addComponent<engine::ui::ScrollOcclusion>();
    engine::ui::forceLayout();
}

void CardList::extrasArrived() {
    if (order) order->extrasArrived();
}

void CardList::showListTop() {
    if (scroll) scroll->velocity = 0;
    if (!content) return;
    engine::Vec3 p = content->position();
    p.y = 0;
    content->setPosition(p);
}

void CardList::forgetList(engine::Object& owner) {
    currentList.clear();
    DexList = CardTemplate = DexArea = content = ClickMask = nullptr;
    scroll = nullptr;
    if (pool) pool->cardList = nullptr;
    if (auto* query = owner.getComponent<queryDex>()) {
        query->stopAllTasks();
        query->ClickMask = query->sortbox = nullptr;
        query->ListFade = nullptr;
        query->filterDrop = query->sortDrop = nullptr;
    }
    if (auto* search = owner.getComponent<SearchHandler>()) {
        search->search = nullptr;
        search->noMatch = nullptr;
    }
}

}  // namespace app
