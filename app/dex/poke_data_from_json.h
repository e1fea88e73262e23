#pragma once
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/dex/records.h"
#include "app/entry/stat_views.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/ui/ui.h"

namespace app {

class CardIndex;
class DexHandler;

// Puts a picture into an image; without one the image draws nothing (not a blank box).
void showPicture(engine::ui::Image* image, engine::SpritePtr picture);

// A text file set on the store in the scene: its resource name (for the log) and its
// contents, null when the file is missing.
struct TextResource {
    std::string name;
    std::shared_ptr<const std::string> text;
    static TextResource load(const std::string& resourceName);
    static TextResource of(std::string name, std::string text);
};

// The dex store: owns every record, the cards in use and the selection for the whole run,
// and draws the list and the entry page. Reached by everyone through `dex`.
class PokeDataFromJSON : public engine::ComponentOf<PokeDataFromJSON> {
public:
    bool fullyLoaded = true;
    static PokeDataFromJSON* dex;
    TextResource pokemonData;
    TextResource DetailsData;
    TextResource GalarData;
    TextResource AbData;
    std::vector<PokemonData> pokemon;
    std::vector<PokemonData> formPokemon;
    AbEffect AbilityList;
    GalarDex galar;
    std::vector<PokeSpecieData> infoData;
    engine::Object* DexList = nullptr;
    engine::Object* CardTemplate = nullptr;
    engine::Object* DexArea = nullptr;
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
    std::string dexListScene;
    engine::ui::ScrollRect* scroll = nullptr;
    engine::Object* content = nullptr;
    engine::Object* ClickMask = nullptr;
    int currentPoke = 0;
    std::vector<CardIndex*> currentList;

    // Start-up and data.
    bool GetAllPokemon();
    void ConvertGalarToNational(const std::vector<GalarPokemon>& galardex);
    std::vector<CardIndex*>& GetCurrentList() { return currentList; }
    // The first record with this id in `pokemon` (or `formPokemon`), null when there is none.
    const PokemonData* findPokemon(int id) const;
    const PokemonData* findForm(int id) const;
    // Rebuilds the id look-ups after `pokemon` or `formPokemon` were filled from outside.
    void indexRecords();

    // Cards and the list.
    void DrawCard(engine::Object* card, const PokemonData& poke);
    void DrawCardInfo(engine::Object* card, const PokemonData& poke);
    void DrawReorderedDex(std::span<const PokemonData* const> query);
    // Moves the scroll content back to the top and stops a glide that would carry it on.
    void showListTop();
    static std::string numberText(int id);  // 7 -> "007"

    // The entry page.
    void LoadDexPage();
    void OnDexPageLoaded();
    void GetUI();
    void DrawDex();
    int GetPokemonId(int index) const;
    void Next();
    void Back();
    // The record shown on the page (the card at currentPoke), null when there is none.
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
    // Called by the page controller when its page goes: the page's widgets are gone.
    void forgetPage(const DexHandler* page);

    void awake() override;
    void update() override;
    void onDestroy() override;
    const char* typeName() const override { return "PokeDataFromJSON"; }
    void describe(engine::Description& d) const override;

private:
    friend class CardIndex;
    engine::Task DexPage();
    void startUp();
    void makeCards();
    // Draws the species' own name, picture, abilities, types and base stats again, leaving
    // number, category and flavour text as they are.
    void drawSpeciesLook(const PokemonData& species);
    void refreshForms(const PokemonData& species);
    void drawStatView(StatView view);
    void turnCarousel();
    // The list container went with its scene (another scene replaced the list).
    bool listGone() const;
    void forgetList();

    std::unordered_map<int, int> pokemonById_;
    std::unordered_map<int, int> formById_;
    engine::Handle<engine::Object> list_;  // DexList, watched: it goes with its scene
    bool watchingList_ = false;
    bool pageOpening_ = false;              // a card was tapped; the page scene is not up yet
    std::string chosenVersion_;             // the flavour version last chosen on the page
    int shownForm_ = 0;                   // variety drawn by the form switch; 0 is the species itself
    StatView statView_ = StatView::Base;  // the view the bars show, for the page's tabs
};

}  // namespace app
