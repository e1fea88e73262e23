#pragma once
#include <string>

#include "app/dex/records.h"
#include "app/list/card_list.h"
#include "app/stats/stat_views.h"
#include "engine/core/object.h"

namespace engine::ui {
class Dropdown;
class Image;
class Text;
}  // namespace engine::ui

namespace app {

class CardIndex;
class DexHandler;

// The entry page's drawer: opens the page for a tapped card, takes the page's widgets and
// draws the monster at `currentPoke` of the card list: number, name, category, flavour
// texts, picture, stats, abilities, types and forms; Next and Back walk the listed cards.
// The dex store is one (its fields are the page's); the page's own components reach it
// through `page`.
class PageDrawer {
public:
    virtual ~PageDrawer() = default;

    // The drawer of the dex store in use; set and cleared by the store.
    static PageDrawer* page;

    engine::ui::Text* Number = nullptr;
    engine::ui::Text* Name = nullptr;
    engine::ui::Text* FlavorText = nullptr;
    engine::ui::Text* Group = nullptr;
    engine::Object* Abilities = nullptr;
    engine::Object* StatsBars = nullptr;
    engine::Object* TypeBar = nullptr;
    engine::ui::Image* sprite = nullptr;
    engine::ui::Dropdown* flavorDrop = nullptr;
    engine::Handle<DexHandler> handler;
    int currentPoke = 0;

    // The list the page walks and the records it draws.
    virtual CardList& cards() = 0;
    virtual const CardList& cards() const = 0;
    virtual const DexRecords& records() const = 0;

    // Opening the page.
    void LoadDexPage();
    void OnDexPageLoaded();
    void GetUI();
    // A card was tapped and the page scene is not up yet.
    bool pageOpening() const { return pageOpening_; }
    // Called by the page controller when its page goes: the page's widgets are gone.
    void forgetPage(const DexHandler* controller);

    // The records' extras were read: an open page fills its panels in.
    void extrasArrived();
    // The record whose look the page draws: the shown species, or the variety of it the
    // form switch drew; its stats are what Base, Min and Max show.
    const PokemonData* shownRecord() const;
    // The page moves to a member of the evolution chain: the species of this national
    // number, drawn as its variety `pokemonId` when that is one of its forms. A species the
    // list shows becomes its listed card; any other is shown outside the list, and Next and
    // Back then walk the national order, the list keeping its state.
    void openMember(int speciesId, int pokemonId = 0);
    // The national number shown outside the list, 0 while the page shows a listed card.
    int outsideList() const { return outsideId_; }

    // Drawing the shown monster and walking the list.
    void DrawDex();
    int GetPokemonId(int index) const;
    void Next();
    void Back();
    // The record shown on the page (the card at currentPoke, or the species shown outside
    // the list), null when there is none.
    const PokemonData* shownPokemon() const;

    // Stats.
    void DrawBaseStats();
    void DrawMinStats();
    void DrawMaxStats();
    static float StatsFormula(float basestat, float level, float iv, float ev, float nature, bool isHP);
    void DrawStats(float stat, float statMax, int i);
    using StatView = stats::View;
    StatView statView() const { return statView_; }

    // Abilities, types, flavour texts.
    void DrawAbilities(const PokemonData& poke);
    void ShowType(const PokemonData& poke);
    void HideTypeIcon();
    void DropdownFill(const PokemonData& poke);
    static std::string FixFlavor(std::string flavor);
    int DropChange(int i);
    // The entry of the version chosen last on this page (by its label), else the first.
    int versionToShow(const PokemonData& poke) const;

    // Forms: the change-form button steps through the varieties that have a form record and
    // then back to the species; a carousel item shows its variety.
    void showNextForm();
    void showVariety(int form);
    int shownForm() const { return shownForm_; }
    // The form switch of a card (CardIndex::formChanger): variety `form` of the card's
    // species drawn on the page; false (and the page unchanged) without such a variety or
    // without its form record.
    bool drawVariety(const CardIndex& card, int form);
    // The same for the species shown.
    bool drawVarietyOf(const PokemonData& species, int form);

protected:
    // Starts the stepwise task that loads the page scene (the store runs it).
    virtual void startPageTask(engine::Task task) = 0;

private:
    engine::Task DexPage();
    CardIndex* shownCard() const;  // null while the page shows a species outside the list
    // The national number after (or before) this one among the records, round the end.
    int nationalStep(int id, int step) const;
    // Draws variety k of the species shown: through its card's form switch when it is listed.
    bool switchShownForm(int k);
    // Draws the species' own name, picture, abilities, types and base stats again, leaving
    // number, category and flavour text as they are.
    void drawSpeciesLook(const PokemonData& species);
    void refreshForms(const PokemonData& species);
    void turnCarousel();
    void drawStatView(StatView view);
    void drawPanels(const PokemonData& shown, const PokemonData& species);

    bool pageOpening_ = false;            // a card was tapped; the page scene is not up yet
    std::string chosenVersion_;           // the flavour version last chosen on the page
    int shownForm_ = 0;                   // variety drawn by the form switch; 0 is the species itself
    int outsideId_ = 0;                   // a species shown outside the list (a chain member)
    const PokemonData* shownVariety_ = nullptr;  // its record, while shownForm_ is not 0
    StatView statView_ = StatView::Base;  // the view the bars show, for the page's tabs
};

}  // namespace app
