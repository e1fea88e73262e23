#pragma once
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/dex/dex_records.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"

namespace app {

class CardIndex;
class CardPooling;
class queryDex;

// Puts a picture into an image; without one the image draws nothing (not a blank box).
void showPicture(engine::ui::Image* image, engine::SpritePtr picture);

// The card list: one card per record, made once, moved between the list container and the
// pool and redrawn in place; the cards in use, in display order. The dex store is one (its
// fields are the list's), and the list's order and search components reach it through
// their `cards`.
class CardList {
public:
    virtual ~CardList() = default;

    engine::Object* DexList = nullptr;       // the list container (scene)
    engine::Object* CardTemplate = nullptr;  // (scene)
    engine::Object* DexArea = nullptr;       // carries the occlusion helper (scene)
    engine::ui::ScrollRect* scroll = nullptr;
    engine::Object* content = nullptr;       // the scroll content (scene)
    engine::Object* ClickMask = nullptr;     // shown while the list or the page changes (scene)
    std::vector<CardIndex*> currentList;
    CardPooling* pool = nullptr;             // on the store's object
    queryDex* order = nullptr;               // the list's order and filter, on the store's object

    // The records the cards show.
    virtual const DexRecords& records() const = 0;

    void DrawCard(engine::Object* card, const PokemonData& poke);
    void DrawCardInfo(engine::Object* card, const PokemonData& poke);
    void DrawReorderedDex(std::span<const PokemonData* const> query);
    // Moves the scroll content back to the top and stops a glide that would carry it on.
    void showListTop();
    static std::string numberText(int id);  // 7 -> "007"

    // The records' extras (Galar dex numbers, whether a species is in Sword/Shield) were
    // read, after the cards were made: the order offers the Galar dex and the switch.
    virtual void extrasArrived();

    // Makes one card per record, at `at`, into the list through the pool; a tap on a card
    // calls onTap.
    void makeCards(engine::Vec3 at, const std::function<void()>& onTap);
    // The list container's scene went (another scene replaced the list): the cards are gone.
    bool listGone() const { return watchingList_ && !list_; }
    // Starts watching the list container set in the scene.
    void watchList();
    // Lets go of everything the list's scene held, in the components on `owner` (the object
    // carrying the pool, the order and the search) too.
    void forgetList(engine::Object& owner);

private:
    // The search's form of each record's name, by position in records().pokemon.
    std::string searchNameOf(const PokemonData& poke) const;

    std::vector<std::string> searchNames_;  // folded once, when the cards are made
    engine::Handle<engine::Object> list_;  // DexList, watched: it goes with its scene
    bool watchingList_ = false;
};

}  // namespace app
