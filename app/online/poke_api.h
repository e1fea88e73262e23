#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/online/records.h"
#include "app/stats/stat_views.h"
#include "engine/core/object.h"

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

namespace app {

// The online dex: fetches the monster list from the web service, then per monster shown
// its record, front picture and species entry, and draws them on its page.
class PokeApi : public engine::ComponentOf<PokeApi> {
public:
    PokeApi();

    static PokeApi* api;  // the single client; set when the component is created

    std::vector<Pokemon> pokemon;
    int currentPoke = 0;
    bool imageReady = false;
    bool descReady = false;
    const std::string apiLink;   // base address + "api/v2/pokemon/"
    const std::string infoLink;  // base address + "api/v2/pokemon-species/"

    // The page, set in the scene.
    engine::ui::Text* pokeName = nullptr;
    engine::ui::Text* pokeNumber = nullptr;
    engine::ui::Text* PokeDescription = nullptr;
    engine::ui::Image* pokeSprite = nullptr;
    std::vector<engine::ui::Image*> typeImages;
    std::vector<engine::ui::Image*> statsBars;  // each bar's first child carries its label
    engine::Object* abilityPanel = nullptr;     // one row per child: an image, a label as first child
    std::vector<engine::ui::Button*> moveButtons;
    engine::Object* loadingSpinner = nullptr;   // shown while a monster loads
    std::string titleScene;                     // the scene the way back leads to

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    engine::Task GetAllPokemon();
    void DrawDex(Pokemon& poke);
    engine::Task GetPokemon(Pokemon& poke);
    engine::Task URLtoTexture(Pokemon& poke);
    engine::Task GetDescription(Pokemon& poke);

    static std::string ShowPokeNumber(int id);
    void ShowType(const Pokemon& poke);
    void HideTypeIcon();
    void DrawBaseStats();
    void DrawMinStats();
    void DrawMaxStats();
    static float StatsFormula(float basestat, float level, float iv, float ev, float nature, bool isHP);
    void StatToText(engine::ui::Image* bar, float stat);
    void DrawAbilities();
    void NextPokemon();
    void BackPokemon();
    void OnOffButton(bool state);
    void QuitApp();
    void ReturnToTitle();

    // The description shown for a species entry: entry 7, else the first English one, else "".
    static std::string descriptionOf(const Info& info);
    bool loading() const { return loading_; }
    // The stat view the labels show: 0 base, 1 minimum, 2 maximum.
    int statView() const { return statView_; }

    const char* typeName() const override { return "PokeApi"; }
    template <class F>
    void fields(F& f) {
        f.show("currentPoke", currentPoke);
        f.state("count", [this] { return static_cast<int>(pokemon.size()); });
        f.show("loading", loading_);
        f.show("imageReady", imageReady);
        f.show("descReady", descReady);
        f.state("shownId", [this] { return shown() ? std::optional(shown()->id) : std::nullopt; });
        f.state("shownName", [this] { return shown() ? std::optional(shown()->name) : std::nullopt; });
        f.ref("pokeName", pokeName);
        f.ref("pokeNumber", pokeNumber);
        f.ref("PokeDescription", PokeDescription);
        f.ref("pokeSprite", pokeSprite);
        f.ref("typeImages", typeImages);
        f.ref("statsBars", statsBars);
        f.ref("abilityPanel", abilityPanel);
        f.ref("moveButtons", moveButtons);
        f.ref("loadingSpinner", loadingSpinner);
    }

private:
    void drawLoaded(Pokemon& poke);
    void drawStatView(stats::View view);
    void setLoading(bool on);
    Pokemon* shown();

    bool loading_ = false;
    int statView_ = 0;
    bool imageDone_ = false;  // the picture request has ended, however it went
    bool descDone_ = false;
};

// Turns the loading spinner's dots round its centre.
class Spinner : public engine::ComponentOf<Spinner> {
public:
    float radius = 24;
    float turnsPerSecond = 1;
    void update() override;
    const char* typeName() const override { return "Spinner"; }
    template <class F>
    void fields(F&) {}

private:
    float angle_ = 0;
};

}  // namespace app
